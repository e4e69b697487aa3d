// The staging folder's life and the guarded copy of an asset folder. Every file-system call
// takes an error code: a failure becomes an entry naming the system's cause, never an
// exception.
#include "daemon/assets/asset_install_staging.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "foundation/cdp/cdp_archive.h"

namespace fs = std::filesystem;

namespace {

// Counts the staging objects made in this process, so two of them in one daemon get different
// roots: a second one in process 4121 gets "4121_2".
std::atomic<uint64_t> gStagingInstances{0};

// The pid a staging folder's name begins with; 0 when there is none.
pid_t OwnerOf(const std::string& name) {
    char* end = nullptr;
    // strtol reads the leading digits and stops at the first other character. "4121_2" gives 4121
    // with end on '_'. "abc" leaves end at the start, "4121x" ends on 'x', and "0_1" gives 0, so
    // all three answer 0.
    const long pid = std::strtol(name.c_str(), &end, 10);
    if (end == name.c_str() || *end != '_' || pid <= 0 || pid > INT32_MAX) return 0;
    return static_cast<pid_t>(pid);
}

// Declared ahead because CopyEntry and CopyEntries call each other, one level of folders per
// round.
bool CopyEntries(const fs::path& from, const fs::path& to, const std::vector<std::string>& skipped,
                 int depth, const KUID& kuid, InstallRun& run);

// One entry of a folder being copied; false when the copy has failed.
bool CopyEntry(const fs::directory_entry& entry, const fs::path& to, int depth, const KUID& kuid,
               InstallRun& run) {
    std::error_code error;
    // symlink_status looks at the entry itself, not at what a link points to. A link to a folder
    // is therefore neither a directory nor a regular file here and falls through to the warning.
    // When the status cannot be read, both branches are passed over and the entry is skipped the
    // same way.
    const fs::file_status status = entry.symlink_status(error);
    const fs::path target = to / entry.path().filename();
    if (!error && fs::is_directory(status)) {
        // create_directory answers false with no error when the folder already exists, so only a
        // real error ends the copy.
        if (!fs::create_directory(target, error) && error) {
            run.Error(kuid,
                      "Cannot make the folder " + target.string() + ": " + error.message() + ".");
            return false;
        }
        // Nested folders get an empty skip list: names in skipped are only left out at the top
        // level.
        return CopyEntries(entry.path(), target, {}, depth + 1, kuid, run);
    }
    if (!error && fs::is_regular_file(status)) {
        // copy_file is called without options, so it fails when the target already exists instead
        // of overwriting it.
        if (fs::copy_file(entry.path(), target, error)) return true;
        run.Error(kuid, "Cannot copy " + entry.path().string() + ": " + error.message() + ".");
        return false;
    }
    run.Add(ResultsLogKind::Warning, kuid,
            "Skipped " + entry.path().string() + ": only folders and plain files are copied.");
    return true;
}

bool CopyEntries(const fs::path& from, const fs::path& to, const std::vector<std::string>& skipped,
                 int depth, const KUID& kuid, InstallRun& run) {
    // The top level is depth 0, so a folder nested deeper than kMaxAssetFolderDepth levels is
    // refused before it is read.
    if (depth > kMaxAssetFolderDepth) {
        run.Error(kuid, "The folders below " + from.string() + " are nested too deeply.");
        return false;
    }
    std::error_code error;
    fs::directory_iterator entries(from, error);
    // increment(error) ends the loop on a read failure partway through a folder, and the check
    // after the loop reports that failure.
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        const std::string name = entries->path().filename().string();
        // The skip list is matched by exact file name.
        if (std::find(skipped.begin(), skipped.end(), name) != skipped.end()) continue;
        if (!CopyEntry(*entries, to, depth, kuid, run)) return false;
    }
    if (!error) return true;
    run.Error(kuid, "Cannot read the folder " + from.string() + ": " + error.message() + ".");
    return false;
}

} // namespace

InstallStaging::InstallStaging(const fs::path& userData) {
    const fs::path parent = userData / kStagingFolderName;
    // Only the path is set here; NewFolder makes the folders when one is first needed.
    root_ = parent / (std::to_string(getpid()) + "_" + std::to_string(++gStagingInstances));
}

InstallStaging::~InstallStaging() {
    // Errors are ignored, so whatever is still staged or held under this root is removed on a
    // best-effort basis when the object ends.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

fs::path InstallStaging::NewFolder() {
    // The number comes from the atomic counter before the lock is taken; the lock only orders
    // making the folder against RemoveRootWhenEmpty.
    const fs::path folder = root_ / std::to_string(next_++);
    std::lock_guard<std::mutex> hold(rootLock_);
    std::error_code error;
    // A leftover folder with the same number is cleared first, so the folder handed out is always
    // empty.
    fs::remove_all(folder, error);
    fs::create_directories(folder, error);
    // The error of create_directories decides: when the folder cannot be made, callers get an
    // empty path.
    return error ? fs::path() : folder;
}

void InstallStaging::RemoveRootWhenEmpty() {
    // rmdir removes only an empty folder, and its failure is ignored. A root that still holds a
    // staged or held asset therefore stays.
    std::lock_guard<std::mutex> hold(rootLock_);
    ::rmdir(root_.c_str());
}

void InstallStaging::Discard(const fs::path& folder) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

// When the "installing" folder cannot be read, the loop does not run and the answer is empty.
std::vector<fs::path> InstallStaging::RemoveLeftovers() {
    std::vector<fs::path> removed;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(root_.parent_path(), error)) {
        const pid_t owner = OwnerOf(entry.path().filename().string());
        // Names that do not start with a pid, and the folders of this process (its other instances
        // too), are left alone.
        if (owner == 0 || owner == getpid()) continue;
        std::error_code failure;
        fs::remove_all(entry.path(), failure);
        // Only folders that were removed completely are reported.
        if (!failure) removed.push_back(entry.path());
    }
    return removed;
}

bool CopyAssetTree(const fs::path& from, const fs::path& to,
                   const std::vector<std::string>& skipped, const KUID& kuid, InstallRun& run) {
    return CopyEntries(from, to, skipped, 0, kuid, run);
}
