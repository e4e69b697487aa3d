// KodrinScripts::CacheScripts (kodrin_scripts.h): every source of the asset folder is
// compiled into the library cache when its library is missing or stale, and registered
// with the script machine. The compiler's include search list is borrowed for the walk:
// the asset folder first, then the include-table assets' folders, then "scripts", each
// confined to its folder (a source or include that a link or ".." leads out of is not
// read). A cached library that does not register (empty, cut short, not a library), or
// that does not load when the primary library is loaded (its body damaged, or left by
// another build), is treated as a stale one: deleted and compiled once more; only a second
// failure is reported. Only a plain file is ever taken for a library: anything else in its
// place (a folder, a link, a FIFO) is removed, never followed or opened, and the library
// compiled anew; what cannot be removed is reported with its path and the reason, and a
// file where the cache folder or a folder above it must be is named as the one in the way.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/file.h"
#include "engine/file_find.h"
#include "engine/path_fence.h"
#include "engine/path_policy.h"
#include "engine/string.h"
#include "foundation/console/log_message.h"
#include "foundation/results/results_log.h"
#include "foundation/streams/little_endian.h"
#include "foundation/text/crc32.h"
#include "link/kav/kav_user_data.h"
#include "script_compiler/gs_compile_log.h"
#include "script_compiler/gs_compiler.h"
#include "script_compiler/gs_include_list.h"
#include "script_compiler/script_file.h"
#include "script_runtime/gs_library.h"
#include "script_runtime/gs_machine.h"
#include "validation/specs/kodrin_scripts.h"
#include "validation/specs/kodrin_scripts_include_text.h"

namespace {

constexpr int32_t kErrorEntry = 3;

void LogError(ResultsLog& log, const std::string& text) {
    log.AddEntry(kErrorEntry, nullptr, Kiv::String(text));
}

// A name less a final "e": "x.gse" and "x.gs" name the same library.
std::string WithoutFinalE(std::string_view name) {
    if (!name.empty() && (name.back() == 'e' || name.back() == 'E')) name.remove_suffix(1);
    return std::string(name);
}

bool IsSourceName(const Kiv::File::Path& name) {
    return name.IsExt("gs") || name.IsExt("gse");
}

// A library's first word is its whole length; a file of another size was cut short or
// added to, and would fail to load after it registered.
bool LibraryIsWhole(const Kiv::File::Path& library) {
    Kiv::File file;
    if (!file.Open(library.c_str(), Kiv::File::kOpenRead)) return false;
    uint8_t length[4];
    if (file.Read(length, 1, sizeof length) != sizeof length) return false;
    return static_cast<int64_t>(LoadLittleEndian(length, sizeof length)) == file.Size();
}

// Whether a plain file is at the path. A link, even to a library, is not: the cache holds
// only files it wrote itself.
bool IsPlainFile(const Kiv::File::Path& path) {
    struct stat status {};
    return lstat(Kiv::PathPolicy::Resolve(path.View()).c_str(), &status) == 0 &&
           S_ISREG(status.st_mode);
}

// The file that stands where a folder above the place must be (the cache folder or one of
// its parents, replaced by a file or a link to one); empty when there is none.
std::string FileInTheWay(const std::string& place) {
    for (size_t slash = place.rfind('/'); slash != std::string::npos && slash > 0;
         slash = place.rfind('/', slash - 1)) {
        const std::string above = place.substr(0, slash);
        struct stat status {};
        if (stat(above.c_str(), &status) == 0) return S_ISDIR(status.st_mode) ? "" : above;
    }
    return "";
}

// Removes whatever is at the library's place without following a link: a folder with all
// below it, anything else as an entry. An empty place is cleared already. Where it cannot
// be removed, the error names the path that stands in the way and the reason, as the user
// must delete it.
bool ClearLibraryPlace(const Kiv::File::Path& library, ResultsLog& log) {
    Kiv::File::Result removed = Kiv::File::Unlink(library.c_str());
    if (removed.GetCode() == Kiv::File::Result::kIsAFolder)
        removed = Kiv::File::Prune(library.c_str());
    if (removed || removed.GetCode() == Kiv::File::Result::kNotFound) return true;
    const std::string place = Kiv::PathPolicy::Resolve(library.View());
    const std::string blocker =
        removed.GetCode() == Kiv::File::Result::kNotAFolder ? FileInTheWay(place) : "";
    if (!blocker.empty()) {
        LogError(log, "The compiled script library cannot be written: '" + blocker +
                          "' stands in the way of its folder (not a folder); delete it by hand.");
        return false;
    }
    LogError(log, "The compiled script library cannot be written: '" + place +
                      "' stands in its place and cannot be removed (" + removed.Text() +
                      "); delete it by hand.");
    return false;
}

enum class Registration { kRegistered, kUnreadable, kStale };

// Registers the cached library with the script machine when it is whole; stale when its
// header names other sources than (crc1, crc2).
Registration RegisterLibrary(const Kiv::File::Path& cache, const char* libraryName, uint32_t crc1,
                             uint32_t crc2) {
    Kiv::File::Path library = cache;
    library.AddPath(libraryName);
    GSLibraryId id;
    if (!LibraryIsWhole(library) ||
        !GSMachine::Get().AddLibrary(Kiv::PString(), cache.c_str(), libraryName, &id))
        return Registration::kUnreadable;
    return id.id1 == crc1 && id.id2 == crc2 ? Registration::kRegistered : Registration::kStale;
}

// The cache file of the library of those two CRCs.
std::string LibraryFileName(uint32_t crc1, uint32_t crc2) {
    char name[32];
    std::snprintf(name, sizeof name, "%08x%08x.gsl", crc1, crc2);
    return name;
}

// Why a library did not load, as GSMachine::GetLibrary tells it.
const char* LoadFailure(int result) {
    switch (result) {
    case GS_LOAD_DEPENDENCY_ERROR:
        return "a library it uses does not load";
    case GS_LOAD_LINK_ERROR:
        return "it does not link with the script machine";
    default:
        return "it cannot be read or its code does not verify";
    }
}

std::string RegistrationFailure(Registration registration, const char* libraryName) {
    if (registration == Registration::kStale)
        return std::string("CRC Mismatch on '") + libraryName +
               "' after recompile. Do you have both .gs and .gse present?";
    return std::string("The compiled script library '") + libraryName +
           "' cannot be registered: it is empty, cut short or not a script library.";
}

} // namespace

bool KodrinScripts::CompileSource(const char* source, const Kiv::File::Path& library,
                                  ResultsLog& log) const {
    ScriptFile::SetPreamble(Kiv::PString(ScriptIncludeText().c_str()));
    GSCompileLog messages;
    const int errors = GSCompiler::CompileToPath(&messages, source, library.c_str());
    ScriptFile::SetPreamble(Kiv::PString());
    if (errors == 0) return true;
    LogMessage("KodrinBaseSpec::CacheScripts> Syntax error in script of asset '%s'",
               displayName_().c_str());
    std::string message;
    while (messages.Take(message)) {
        LogMessage("KodrinBaseSpec::CacheScripts> ** GSC> %s", message.c_str());
        LogError(log, message);
    }
    return false;
}

bool KodrinScripts::CacheSource(const Kiv::File::Path& diskFolder, const Kiv::File::Path& folder,
                                const char* name, const Kiv::File::Path& primary,
                                bool& primaryFound, std::vector<CachedLibrary>& cached,
                                ResultsLog& log) {
    Kiv::File::Path source = diskFolder;
    source.AddPath(name);
    if (!Kiv::PathFence::LiesInside(diskFolder.View(), source.View())) {
        LogError(log, std::string("The script source file '") + name +
                          "' lies outside the asset folder; it is not read.");
        return false;
    }
    ScriptFile script;
    const uint8_t* text = script.Load(nullptr, source) ? script.GetData() : nullptr;
    if (!text) {
        LogError(log, std::string("Unable to read script source file '") + name + "'");
        return false;
    }
    const uint32_t preamble = script.GetPreambleLength();
    const uint32_t crc1 = ComputeCrc32(text + preamble, script.GetLength() - preamble);
    // The compiler is handed the name the library is named by: lower case, ".gs" (it falls
    // back on the ".gse" form), so its file-name id always equals crc2.
    const std::string unit = Kiv::PString(WithoutFinalE(name)).ToLower().c_str();
    const uint32_t crc2 = ComputeCrc32LowerCase(unit.c_str());
    const std::string libraryFile = LibraryFileName(crc1, crc2);
    const char* libraryName = libraryFile.c_str();
    const Kiv::File::Path cache = GetCacheFolder();
    Kiv::File::Path library = cache;
    library.AddPath(libraryName);
    for (bool recompiled = false;; recompiled = true) {
        if (!IsPlainFile(library) &&
            (!ClearLibraryPlace(library, log) || !CompileSource(unit.c_str(), library, log)))
            return false;
        const Registration registration = RegisterLibrary(cache, libraryName, crc1, crc2);
        if (registration == Registration::kRegistered) break;
        if (recompiled) {
            LogError(log, RegistrationFailure(registration, libraryName));
            return false;
        }
        if (!ClearLibraryPlace(library, log)) return false;
    }
    cached.push_back(CachedLibrary{unit, library, crc1, crc2});
    Kiv::File::Path relative = folder;
    relative.AddPath(name);
    const std::string plain = WithoutFinalE(relative.View());
    if (!primaryFound && Kiv::PString(plain).EqualsIgnoreCase(Kiv::PString(primary.View()))) {
        primaryFound = true;
        id1_ = crc1;
        id2_ = crc2;
    }
    return true;
}

bool KodrinScripts::Recompile(const CachedLibrary& library, ResultsLog& log) const {
    if (!ClearLibraryPlace(library.file, log) ||
        !CompileSource(library.unit.c_str(), library.file, log))
        return false;
    const std::string name(library.file.GetFileName().View());
    Kiv::File::Path cache = library.file;
    cache.DelName(false);
    const Registration registration =
        RegisterLibrary(cache, name.c_str(), library.id1, library.id2);
    if (registration == Registration::kRegistered) return true;
    LogError(log, RegistrationFailure(registration, name.c_str()));
    return false;
}

bool KodrinScripts::LoadPrimaryLibrary(const std::vector<CachedLibrary>& cached,
                                       ResultsLog& log) const {
    GSMachine& machine = GSMachine::Get();
    if (machine.GetLibrary(id1_, id2_)) return true;
    for (const CachedLibrary& library : cached) {
        if (machine.GetLibrary(library.id1, library.id2)) continue;
        if (!Recompile(library, log)) return false;
    }
    int result = GS_LOAD_OK;
    if (machine.GetLibrary(id1_, id2_, &result)) return true;
    LogError(log, "The compiled script library '" + LibraryFileName(id1_, id2_) +
                      "' does not load: " + LoadFailure(result) + ".");
    return false;
}

bool KodrinScripts::CacheScripts(const Kiv::PString& location, const Kiv::File::Path& folder,
                                 const Kiv::File::Path& primary, ResultsLog& log) {
    if (flags_ & kSourcesCached) return true;
    flags_ |= kSourcesCached;
    bool primaryFound = primary.IsEmpty();
    const std::vector<GSIncludePath> saved = GSIncludeList::Take();
    ScriptIncludeText().clear();
    LoadScriptLibraries();
    Kiv::File::Path diskFolder = KAVUserData::GetLocationFolder(location);
    diskFolder.AddPath(folder.c_str());
    GSIncludeList::PushFront(GSIncludePath(diskFolder, Kiv::PString(), true));
    GSIncludeList::PushBack(GSIncludePath(Kiv::File::Path(), Kiv::PString("scripts"), true));
    // A cache folder that cannot be made fails each compile into it, which logs.
    static_cast<void>(Kiv::File::Md(GetCacheFolder().c_str()));
    bool result = true;
    Kiv::File::Path pattern = diskFolder;
    pattern.AddPath("*.*");
    std::vector<CachedLibrary> cached;
    Kiv::File::Find find;
    if (find.Open(pattern.c_str())) {
        while (find.Next()) {
            if (find.IsFolder() || !IsSourceName(Kiv::File::Path(find.GetName()))) continue;
            if (!CacheSource(diskFolder, folder, find.GetName(), primary, primaryFound, cached,
                             log))
                result = false;
        }
    }
    if (result && !primaryFound) {
        ACSChunkRef parameters;
        parameters.SetNamedTagString("filename", primary.c_str());
        log.AddEntry(kErrorEntry, nullptr,
                     Kiv::String("Unable to locate primary script source file '$(FILENAME)'"),
                     parameters);
        result = false;
    }
    if (result && !primary.IsEmpty()) result = LoadPrimaryLibrary(cached, log);
    GSIncludeList::Restore(saved);
    ScriptIncludeText().clear();
    ScriptFile::SetPreamble(Kiv::PString());
    return result;
}
