// installfrompath and the folder walk behind it. Each folder is read once (the engine's
// search): its listing tells whether it holds a config, and which sub-folders to search.
// The walk goes down at most 512 levels, and symbolic links to folders are never searched,
// so a link that points back up the tree cannot make the walk endless; a linked folder left
// unsearched is named in a warning. A folder that cannot be read is named in an error with
// the system's reason and fails the command, and so does a folder whose request the link
// did not carry (the daemon gone); the walk goes on, so every folder left out is named, and
// what it found elsewhere stays installed. A request that went out whole and lost its answer
// may have been carried out: its error says that `status` tells, never that the folder was
// not installed. So does a folder the daemon did not install (it answers the null KUID, its
// own entries saying why): the command fails unless every asset folder found was installed,
// and a tree without any says so.
#include <string>
#include <string_view>
#include <vector>

#include "client/commands/install_commands.h"
#include "engine/ascii.h"
#include "engine/file_find.h"
#include "foundation/files/file_paths.h"
#include "foundation/files/read_failure.h"
#include "foundation/results/results_log.h"
#include "foundation/soup/asset_config_file.h"
#include "link/kav/kav_client.h"

namespace KodrinUtil {

namespace {

constexpr int kMaxSearchDepth = 512;
// A folder holding either (names compared ignoring case) is an asset folder.
const char* const kConfigNames[] = {kAssetConfigText, kAssetConfigBinary};

struct Walk {
    ResultsLog& log;
    int32_t option;
    bool& result;
    ConflictQuestionHandler* handler;
    InstallFromPathCounts counts = {};
    bool reportedDepth = false;
};

struct Listing {
    bool holdsConfig = false;
    std::vector<std::string> folders;
};

Kiv::File::Path Below(const Kiv::File::Path& folder, const char* name) {
    Kiv::File::Path path = folder;
    path.AddPath(name);
    return path;
}

bool IsConfigName(std::string_view name) {
    for (const char* config : kConfigNames) {
        if (Kiv::Ascii::EqualsIgnoreCase(name, config)) return true;
    }
    return false;
}

// Fails when the path is no folder that can be read.
Kiv::File::Result ReadListing(const Kiv::File::Path& folder, Listing& listing) {
    Kiv::File::Find find;
    const Kiv::File::Result opened = find.Open(Below(folder, "*").c_str());
    while (find.Next()) {
        if (IsConfigName(find.GetName())) listing.holdsConfig = true;
        if (find.IsFolder()) listing.folders.emplace_back(find.GetName());
    }
    return opened;
}

bool Cancelled(const Walk& walk) {
    return walk.handler && walk.handler->IsCancelled();
}

void ReportTooDeep(const Kiv::File::Path& folder, Walk& walk) {
    if (walk.reportedDepth) return;
    walk.reportedDepth = true;
    const std::string text =
        "The folders below " + std::string(folder.View()) + " are nested too deeply to search.";
    AddError(walk.log, text.c_str());
}

void ReportUnread(const Kiv::File::Path& folder, const Kiv::File::Result& failed, Walk& walk) {
    ++walk.counts.unread;
    const std::string text = "The folder " + std::string(folder.View()) +
                             " cannot be read: " + FailureReason(failed) + ".";
    AddError(walk.log, text.c_str());
}

void ReportLinkNotSearched(const Kiv::File::Path& folder, Walk& walk) {
    const std::string text = "The folder " + std::string(folder.View()) +
                             " was not searched: it is a symbolic link, which the search does "
                             "not follow.";
    walk.log.AddEntry(ResultsLogKind::Warning, nullptr, Kiv::String(text));
}

// sent: the request went out whole, so the daemon may have installed the folder.
std::string LinkLostText(const std::string& folder, bool sent) {
    if (!sent) return "The asset folder " + folder + " was not installed: " + kLinkLost;
    return "The connection to the asset database was lost before the daemon answered the "
           "install of the asset folder " +
           folder + ": it may or may not be installed; \"status\" of its KUID tells.";
}

void ReportLinkLost(const Kiv::File::Path& folder, bool sent, Walk& walk) {
    ++walk.counts.lost;
    AddLinkLostError(walk.log, KUID(), LinkLostText(std::string(folder.View()), sent).c_str());
}

int32_t Visit(const Kiv::File::Path& path, Walk& walk, int depth, bool searchable) {
    if (path.IsEmpty()) return 0;
    Listing listing;
    const Kiv::File::Result listed = ReadListing(path, listing);
    if (!listed) {
        ReportUnread(path, listed, walk);
        return 0;
    }
    if (listing.holdsConfig) {
        bool answered = false;
        const uint64_t unanswered = KAVClient::UnansweredRequests();
        const KUID installed = KAVClient::InstallFromFolder(
            Kiv::String(path.View()), walk.option, &walk.log, walk.result, walk.handler, &answered);
        const bool sent = KAVClient::UnansweredRequests() != unanswered;
        if (!answered) {
            ReportLinkLost(path, sent, walk);
        } else if (installed.IsNull()) {
            ++walk.counts.refused;
        }
        return 1;
    }
    if (!searchable) {
        ReportLinkNotSearched(path, walk);
        return 0;
    }
    if (listing.folders.empty()) return 0;
    if (depth >= kMaxSearchDepth) {
        ReportTooDeep(path, walk);
        return 0;
    }
    int32_t count = 0;
    for (const std::string& name : listing.folders) {
        const Kiv::File::Path entry = Below(path, name.c_str());
        count += Visit(entry, walk, depth + 1, !IsSymbolicLink(entry));
        if (Cancelled(walk)) break;
    }
    return count;
}

} // namespace

int32_t InstallFromPath(const Kiv::File::Path& path, ResultsLog& log, int32_t option, bool& result,
                        ConflictQuestionHandler* handler, InstallFromPathCounts* counts) {
    Walk walk{log, option, result, handler};
    const int32_t sent = Visit(path, walk, 0, true);
    if (counts) *counts = walk.counts;
    return sent;
}

int CommandInstallFromPath(CommandContext& context) {
    const Kiv::File::Path path = AbsoluteArgumentPath(context.Element(2));
    if (!Kiv::File::Exists(path.c_str())) {
        AddError(context.log, "Invalid input path.");
        AddReadCause(context.log, path.c_str());
        return -1;
    }
    bool result = false;
    InstallFromPathCounts counts;
    const int32_t errorsBefore = context.log.ErrorCount();
    const int32_t sent = InstallFromPath(path, context.log, 0, result, nullptr, &counts);
    if (sent == 0) {
        // A folder that could not be read has its own error: what it holds is unknown.
        if (counts.unread != 0) return -1;
        const std::string text =
            "No asset folder (one holding config.txt or config.chump) was found at "
            "or below " +
            std::string(path.View()) + ".";
        AddError(context.log, text.c_str());
        return -1;
    }
    if (counts.refused != 0 && context.log.ErrorCount() == errorsBefore + counts.unread) {
        const std::string text = std::to_string(counts.refused) + " of the " +
                                 std::to_string(sent) + " asset folders found were not installed.";
        AddError(context.log, text.c_str());
    }
    return counts.lost == 0 && counts.refused == 0 && counts.unread == 0 ? 0 : -1;
}

} // namespace KodrinUtil
