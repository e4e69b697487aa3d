// The recovering load of text soup files. The clean-ups after a load (dropping an empty file
// or a companion no longer needed, moving a loaded companion into place) may fail without
// harm: the data is loaded already, and the next load meets the same files and repeats
// the same choice.
#include "foundation/soup/soup_file_recovery.h"

#include "foundation/files/file_paths.h"

namespace {

// Loads a file that exists; deletes it when it proved damaged. True when it loaded.
bool LoadOrDropDamaged(const Kiv::PString& base, const Kiv::File::Path& path,
                       const SoupFileLoader& load) {
    const SoupFileStatus status = load(path);
    if (status == SoupFileStatus::Loaded) return true;
    if (status == SoupFileStatus::Empty) static_cast<void>(DeleteTreeUnder(base, path));
    return false;
}

} // namespace

bool RecoverSoupFile(const Kiv::PString& base, const Kiv::File::Path& path,
                     const SoupFileLoader& load) {
    // A path that is itself a companion has none: loading it must not delete it.
    if (path.IsExt("tmp"))
        return FileExistsUnder(base, path) && LoadOrDropDamaged(base, path, load);
    Kiv::File::Path companion = path;
    companion.SetExt("tmp");
    if (FileExistsUnder(base, path) && LoadOrDropDamaged(base, path, load)) {
        static_cast<void>(DeleteTreeUnder(base, companion));
        return true;
    }
    if (FileExistsUnder(base, companion) && LoadOrDropDamaged(base, companion, load)) {
        static_cast<void>(RenameFileUnder(base, companion, path));
        return true;
    }
    return false;
}

bool ACSChunkRef::LoadFromFileWithRecovery(const Kiv::PString& base, const Kiv::File::Path& path) {
    const bool loaded = RecoverSoupFile(base, path, [this, &base](const Kiv::File::Path& file) {
        return LoadSoupFile(*this, base.c_str(), file.c_str(), "txt", false);
    });
    if (!loaded) Release();
    return loaded;
}
