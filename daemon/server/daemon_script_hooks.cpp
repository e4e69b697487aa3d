// The entries of one id are shared by every client's thread, so their cursor is locked.
#include "daemon/server/daemon_script_hooks.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "daemon/assets/asset_install_staging.h"
#include "daemon/folders/asset_table_names.h"
#include "daemon/folders/folder_move.h"
#include "daemon/folders/kill_point.h"
#include "daemon/requests/asset_archive_entry.h"

namespace {

class ScriptedRequest {
  public:
    void Add(const ScriptAnswer& answer) { entries_.push_back(answer); }

    void Answer(const DaemonRequest& request, DaemonResponse& response) {
        const ScriptAnswer* entry = Next();
        if (!entry) {
            response.passOn = true;
            return;
        }
        for (const ScriptNote& note : entry->notes) {
            response.notes.push_back(note.ForTransaction(request.transactionId));
        }
        response.reply = entry->reply;
        response.fault = entry->fault;
        response.passOn = entry->daemonReply;
    }

  private:
    // The entry that answers this request, counting its use; null when all are used up.
    const ScriptAnswer* Next() {
        std::lock_guard<std::mutex> hold(lock_);
        if (current_ >= entries_.size()) return nullptr;
        const ScriptAnswer* entry = &entries_[current_];
        if (entry->times > 0 && ++used_ == entry->times) {
            ++current_;
            used_ = 0;
        }
        return entry;
    }

    std::mutex lock_;
    std::vector<ScriptAnswer> entries_;
    size_t current_ = 0;
    int32_t used_ = 0;
};

// Installs a copy of the folder over whatever asset it names, in the middle of an archive.
void RaceArchive(const std::filesystem::path& source, AssetTable& table) {
    const std::filesystem::path copy = table.UserData() / kStagingFolderName / "archive-race";
    std::string why;
    std::error_code ignored;
    std::filesystem::remove_all(copy, ignored);
    std::filesystem::create_directories(copy.parent_path(), ignored);
    const bool installed = CopyFolderDurably(source, copy, why) &&
                           table.Install(copy, "archive-race", true, nullptr, why);
    if (!installed) std::filesystem::remove_all(copy, ignored);
    std::fprintf(stderr, "kavdaemon: archive-race %s\n",
                 installed ? "installed" : ("refused: " + why).c_str());
}

// The folder of UserData the script puts on another file system; set before clients are
// served.
std::string& CrossDevicePlace() {
    static std::string place;
    return place;
}

// A rename of a folder into or out of that folder fails as across file systems.
int CrossDeviceRename(const char* from, const char* to) {
    const std::string& place = CrossDevicePlace();
    const bool fromThere = std::filesystem::path(from).parent_path().filename() == place;
    const bool toThere = std::filesystem::path(to).parent_path().filename() == place;
    if (fromThere == toThere) return std::rename(from, to);
    errno = EXDEV;
    return -1;
}

} // namespace

void InstallDaemonScript(const DaemonScript& script, DaemonServer& server) {
    std::map<int32_t, std::shared_ptr<ScriptedRequest>> requests;
    for (const ScriptAnswer& answer : script.answers) {
        auto& scripted = requests[answer.requestId];
        if (!scripted) scripted = std::make_shared<ScriptedRequest>();
        scripted->Add(answer);
    }
    // The pointer is copied by name: clang 14 cannot capture a structured binding.
    for (const auto& [id, entry] : requests) {
        const std::shared_ptr<ScriptedRequest> scripted = entry;
        server.SetHook(id, [scripted](const DaemonRequest& request, DaemonResponse& response) {
            scripted->Answer(request, response);
        });
    }
    server.SetHandshakeFaults(script.handshakeFaults);
    server.SetRepairPlan(script.repair);
    server.SetScriptedJobs(script.jobs);
    SetKillStep(script.killAfter);
    if (!script.crossDevice.empty()) {
        CrossDevicePlace() = script.crossDevice;
        SetFolderRenameForTesting(&CrossDeviceRename);
    }
    if (script.archiveRace.empty()) return;
    const std::filesystem::path source = script.archiveRace;
    SetArchiveWalkHook([source](AssetTable& table, const KUID&) { RaceArchive(source, table); });
}
