// The machine: registration of library files, lazy loading with cycles, the native list.
#include "script_runtime/gs_machine.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/ascii.h"
#include "engine/file.h"
#include "engine/file_find.h"
#include "engine/file_path.h"
#include "foundation/streams/little_endian.h"
#include "script_runtime/gs_builtin_natives.h"
#include "script_runtime/gs_library.h"
#include "script_runtime/gs_log.h"
#include "script_runtime/gs_math_natives.h"
#include "script_runtime/gs_native_function.h"
#include "script_runtime/gs_str_natives.h"
#include "script_runtime/gs_thread.h"

namespace {

// Bucket count passed to the name map on each Init.
constexpr uint32_t kNameBuckets = 251;
// The header holds the magic at offset 4 and the identity pair at offsets 12 and 16, all read
// little-endian.
constexpr size_t kHeaderBytes = 20;

// An empty archive opens the path on the plain file system; otherwise the path is opened inside
// the archive.
Kiv::File::Result OpenLibraryFile(Kiv::File& file, const Kiv::PString& archive, const char* path) {
    if (archive.IsEmpty()) return file.Open(path, Kiv::File::kOpenRead);
    return file.Open(archive.c_str(), path, Kiv::File::kOpenRead);
}

// The identity pair of a registered file's first 20 bytes; false for a file that does not
// open, is shorter or has another magic.
bool ReadLibraryId(const Kiv::PString& archive, const char* path, GSLibraryId& id) {
    Kiv::File file;
    if (!OpenLibraryFile(file, archive, path)) return false;
    uint8_t header[kHeaderBytes];
    if (file.Read(header, 1, sizeof header) != sizeof header) return false;
    if (LoadLittleEndian(header + 4, 4) != kGSLibraryMagic) return false;
    id.id1 = static_cast<uint32_t>(LoadLittleEndian(header + 12, 4));
    id.id2 = static_cast<uint32_t>(LoadLittleEndian(header + 16, 4));
    return true;
}

// A null name becomes the empty string; lowering here and in GetLibraryByName makes name-map
// lookups ignore ASCII case.
std::string Lowered(const char* text) {
    std::string lowered(text ? text : "");
    for (char& c : lowered)
        c = Kiv::Ascii::ToLower(c);
    return lowered;
}

} // namespace

GSMachine& GSMachine::Get() {
    static GSMachine machine;
    // Init runs on first use and again after a Shutdown, because Shutdown clears initialised_.
    if (!machine.initialised_) machine.Init();
    return machine;
}

GSMachine::GSMachine() {
    // The frame is ready from construction; Init releases and re-initialises it, discarding the
    // keys of any earlier name map.
    frame_.Init(kNameChunkSize);
}

GSMachine::~GSMachine() {
    Shutdown();
}

void GSMachine::Init() {
    linkTable_.Clear();
    nameMap_.Init(kNameBuckets);
    nameTargets_.clear();
    frame_.Release();
    frame_.Init(kNameChunkSize);
    staticThread_ = std::make_unique<GSThread>(nullptr, GSThread::kStaticThread);
    RegisterGSBuiltinNatives(*this);
    Str::RegisterNatives(*this);
    Math::RegisterNatives(*this);
    initialised_ = true;
}

void GSMachine::Shutdown() {
    linkTable_.Clear();
    nameMap_.Release();
    nameTargets_.clear();
    frame_.Release();
    // Each library is unlinked from the list before it is deleted, so the machine owns and frees
    // every loaded library.
    for (Utils::IDoubleLinkListNode* at = libraries_.Begin(); at != libraries_.End();)
        delete static_cast<GSLibrary*>(libraries_.PopNode(at));
    for (Utils::IDoubleLinkListNode* at = natives_.Begin(); at != natives_.End();)
        delete static_cast<GSNativeFunction*>(natives_.PopNode(at));
    staticThread_.reset();
    initialised_ = false;
}

bool GSMachine::InsertLinkEntry(std::unique_ptr<GSLinkEntry> entry) {
    const uint32_t id1 = entry->id1;
    const uint32_t id2 = entry->id2;
    return linkTable_.Insert(id1, id2, std::move(entry));
}

void GSMachine::AddName(const char* path, GSLinkEntry* entry) {
    const std::string key = Lowered(path);
    // A key must be shorter than one frame chunk: a lowered path of 256 characters gives size 256,
    // not below 256, so it is logged and left out of the name map.
    char* copy = key.size() < kNameChunkSize ? frame_.StrDup(key.c_str()) : nullptr;
    if (!copy) {
        GSLog("GSMachine::AddLibrary> name too long for the name map: %s", path);
        return;
    }
    Utils::StringMap::Iterator found;
    // The first registration of a name wins; registering the same path again keeps its earlier
    // target.
    if (nameMap_.Find(copy, found)) return;
    // The value is the next position in nameTargets_, and the entry is pushed only when the insert
    // succeeds, so stored indices always match positions.
    if (nameMap_.Insert(copy, static_cast<int32_t>(nameTargets_.size())))
        nameTargets_.push_back(entry);
}

bool GSMachine::AddLibrary(const Kiv::PString& archive, const char* folder, const char* file,
                           GSLibraryId* id) {
    Kiv::File::Path joined(folder ? folder : "");
    joined.AddPath(file ? file : "");
    GSLibraryId read;
    // A file that cannot be read or has the wrong magic is not registered, and *id is left
    // untouched.
    if (!ReadLibraryId(archive, joined.c_str(), read)) return false;
    if (id) *id = read;
    // A second file with an identity pair already registered reuses the first entry, so its name
    // resolves to the first file's path.
    GSLinkEntry* entry = FindLinkEntry(read.id1, read.id2);
    if (!entry) {
        auto made = std::make_unique<GSLinkEntry>();
        made->id1 = read.id1;
        made->id2 = read.id2;
        made->archive = archive;
        made->path = Kiv::String(joined.c_str());
        entry = made.get();
        InsertLinkEntry(std::move(made));
    }
    AddName(joined.c_str(), entry);
    return true;
}

bool GSMachine::AddLibraryFolder(const Kiv::PString& folder) {
    Kiv::File::Path pattern(folder.c_str());
    pattern.AddPath("*.gsl");
    Kiv::File::Find find;
    if (!find.Open(pattern.c_str())) return false;
    while (find.Next()) {
        if (find.IsFolder()) continue;
        GSLibraryId read;
        // The folder is passed as the archive argument, and the entry records it the same way, so
        // a later load opens the file just as it was read here.
        if (!ReadLibraryId(folder, find.GetName(), read)) continue;
        auto made = std::make_unique<GSLinkEntry>();
        made->id1 = read.id1;
        made->id2 = read.id2;
        made->archive = folder;
        made->path = Kiv::String(find.GetName());
        GSLinkEntry* entry = made.get();
        // Unlike AddLibrary, a repeated identity pair here is logged and the file is skipped
        // without a name.
        if (!InsertLinkEntry(std::move(made))) {
            GSLog("Could not add game script library %s to GSMachine", find.GetName());
            continue;
        }
        AddName(find.GetName(), entry);
    }
    // True whenever the search opens, even if no file was registered.
    return true;
}

GSLibrary* GSMachine::GetLibraryByName(const char* name) {
    const std::string key = Lowered(name);
    Utils::StringMap::Iterator found;
    if (!nameMap_.Find(key.c_str(), found)) return nullptr;
    const int32_t index = found.Current()->value;
    // The stored index is bounds-checked against nameTargets_ before use.
    if (index < 0 || static_cast<size_t>(index) >= nameTargets_.size()) return nullptr;
    const GSLinkEntry* entry = nameTargets_[static_cast<size_t>(index)];
    return GetLibrary(entry->id1, entry->id2);
}

void GSMachine::LogMissing(uint32_t id1, uint32_t id2) const {
    GSLog("GSMachine::GetLibrary> library '0x%X 0x%X' not found in link table", id1, id2);
    for (auto* at = libraries_.Begin(); at != libraries_.End(); at = at->Next()) {
        const auto* library = static_cast<const GSLibrary*>(at);
        // A match on id2 alone points to a file with the same name hash but a different id1.
        if (library->Id2() == id2)
            GSLog("  Similar library found with matching filename hash but built from different "
                  "source: %s",
                  library->GetSourceName().c_str());
    }
}

GSLibrary* GSMachine::GetLibrary(uint32_t id1, uint32_t id2, int* loadResult) {
    int result = GS_LOAD_FORMAT_ERROR;
    GSLibrary* library = nullptr;
    GSLinkEntry* entry = FindLinkEntry(id1, id2);
    if (!entry) {
        LogMissing(id1, id2);
    } else if (entry->library) {
        library = entry->library;
        result = GS_LOAD_OK;
    } else {
        library = LoadEntry(*entry, result);
    }
    if (loadResult) *loadResult = result;
    return library;
}

GSLibrary* GSMachine::LoadEntry(GSLinkEntry& entry, int& result) {
    result = GS_LOAD_FORMAT_ERROR;
    Kiv::File file;
    if (!OpenLibraryFile(file, entry.archive, entry.path.c_str())) return nullptr;
    const int64_t size = file.Size();
    std::vector<uint8_t> image;
    // Sizes that are negative or beyond 32 bits are rejected as a read error before any buffer is
    // allocated.
    bool read = size >= 0 && size <= int64_t{UINT32_MAX};
    if (read) {
        image.resize(static_cast<size_t>(size));
        read = file.Seek(0, 0) == 0 && file.Read(image.data(), 1, image.size()) == image.size();
    }
    if (!read) {
        GSLog("GSMachine: Error loading library file %s", entry.path.c_str());
        return nullptr;
    }
    file.Close();

    auto* library = new GSLibrary();
    // Published before Load so that cyclic requests from its dependencies find this library
    // instead of loading the file a second time.
    entry.library = library;
    // If the depth limit is reached, Load is skipped and the result stays a dependency error: with
    // kMaxLoadDepth at 512, the 513th nested load fails.
    result = GS_LOAD_DEPENDENCY_ERROR;
    if (loadDepth_ < kMaxLoadDepth) {
        ++loadDepth_;
        result = library->Load(this, image);
        --loadDepth_;
    }
    if (result != GS_LOAD_OK) {
        GSLog("GSMachine: Error %d loading library %s (%s)", result, entry.path.c_str(),
              library->GetSourceName().c_str());
        // The entry is cleared and every library that resolved into this one is unloaded before it
        // is deleted, so a later GetLibrary retries from the file.
        entry.library = nullptr;
        UnloadDependents(library);
        delete library;
        return nullptr;
    }
    // Only libraries that loaded fully are linked into libraries_.
    libraries_.PushBack(library);
    return library;
}

void GSMachine::UnloadDependents(GSLibrary* gone) {
    // A worklist: each library that is unloaded becomes a new target, so libraries that depend on
    // it indirectly are unloaded too; deletion waits until the walk ends.
    std::vector<GSLibrary*> targets{gone};
    std::vector<GSLibrary*> unloaded;
    while (!targets.empty()) {
        GSLibrary* target = targets.back();
        targets.pop_back();
        for (Utils::IDoubleLinkListNode* at = libraries_.Begin(); at != libraries_.End();) {
            auto* library = static_cast<GSLibrary*>(at);
            if (!library->DependsOn(target)) {
                at = at->Next();
                continue;
            }
            libraries_.PopNode(at);
            // Clearing the entry makes the next request load the file again.
            if (GSLinkEntry* entry = FindLinkEntry(library->Id1(), library->Id2()))
                entry->library = nullptr;
            targets.push_back(library);
            unloaded.push_back(library);
        }
    }
    for (GSLibrary* library : unloaded)
        delete library;
}

void GSMachine::RegisterNative(GSNativeFunction* binding) {
    // Pushing to the front makes FindNative return the newest binding when two bindings share a
    // class name and signature.
    natives_.PushFront(binding);
}

GSNativeFunction* GSMachine::FindNative(const Kiv::PString& signature,
                                        const Kiv::PString& className) const {
    for (auto* at = natives_.Begin(); at != natives_.End(); at = at->Next()) {
        auto* binding = static_cast<GSNativeFunction*>(at);
        if (binding->Signature() == signature && binding->ClassName() == className) return binding;
    }
    return nullptr;
}
