// `backupkeywords [file]` and `importkeywords`: every asset's keywords to and from a text
// soup whose tags are named by the assets' KUID tags. The backup goes to the working folder
// (the program folder) under the name given, else "KeywordsBackup.dat"; the import reads
// "KeywordsDump.dat" in the installation folder. The backup is written as every file the
// user names (foundation/files/user_file.h): an old file is replaced only once the new one
// is complete, so a full disk keeps the old backup, a link stays a link and a FIFO or device
// is written to as it stands; a failure of either command is an error entry saying why (the
// file and the system's error text). Each asset whose keywords the daemon did not
// take is named by an error of its own, after the daemon's note saying why; an asset the
// daemon does not know is passed over in silence.
#include "client/commands/database_commands.h"

#include <string>

#include "foundation/files/file_paths.h"
#include "foundation/files/read_failure.h"
#include "foundation/results/results_log.h"
#include "foundation/soup/chunk_ref.h"
#include "foundation/soup/soup_file.h"
#include "link/kav/kav_client.h"
#include "link/kav/kav_filter.h"
#include "link/kav/kav_user_data.h"

namespace KodrinUtil {

namespace {

constexpr const char* kBackupName = "KeywordsBackup.dat";
constexpr const char* kImportName = "KeywordsDump.dat";
constexpr const char* kKeywordFileExtension = "txt";

} // namespace

bool BackupKeywords(const char* folder, const char* name, const char* extension,
                    std::string& error) {
    const KAVFilterElementGroup everyAsset;
    KUIDList assets;
    const uint64_t lost = KAVClient::LostRequests();
    KAVClient::QueryAssets(&everyAsset, assets);
    ACSChunkRef soup;
    soup.EnsureContainer();
    for (const KUID& kuid : assets) {
        const Kiv::String keywords = KAVClient::GetAssetKeywords(kuid);
        soup.SetNamedTagString(kuid.ToTag(), keywords.c_str());
    }
    // A backup cut short by a lost link would replace a whole one.
    if (KAVClient::LostRequests() != lost) {
        error = "the connection to the asset database was lost before every asset was read";
        return false;
    }
    Kiv::File::Path path(folder);
    path.AddPath(name);
    return SaveUserSoupFile(soup, path.c_str(), extension, {}, error);
}

bool ImportKeywords(const char* folder, const char* name, const char* extension, ResultsLog& log) {
    ACSChunkRef soup;
    if (!soup.LoadFromFile(folder, name, extension, false)) {
        Kiv::File::Path path(folder);
        path.AddPath(name);
        const std::string why = WhyUnreadable(path.c_str());
        const ResultsLogParameters parameters = {{"FILE_NAME", WithForwardSlashes(path.View())},
                                                 {"ERROR", why}};
        log.AddEntry(ResultsLogKind::Error, nullptr,
                     why.empty() ? "Unable to read the keyword file '$(FILE_NAME)'"
                                 : "Unable to read the keyword file '$(FILE_NAME)': $(ERROR)",
                     &parameters);
        return false;
    }
    bool allSet = true;
    for (int32_t i = 0; i < soup.CountTags(); ++i) {
        const Kiv::PString tagName = soup.GetIndexedTagName(i);
        const KUID kuid = KUID::Parse(tagName.c_str(), false);
        if (KAVClient::SetAssetKeywords(kuid, soup.GetNamedTag(tagName), &log)) continue;
        AddAssetError(log, kuid, "Unable to set the asset's keywords.");
        allSet = false;
    }
    return allSet;
}

int CommandBackupKeywords(CommandContext& context) {
    const char* name = context.ArgumentMissing() ? kBackupName : context.Element(2);
    std::string error;
    const uint64_t lost = KAVClient::LostRequests();
    if (BackupKeywords("", name, kKeywordFileExtension, error)) return 0;
    const ResultsLogParameters parameters = {{"FILE_NAME", name}, {"ERROR", error}};
    context.log.AddEntry(ResultsLogKind::Error, nullptr,
                         "Unable to write the keyword backup '$(FILE_NAME)': $(ERROR)",
                         &parameters);
    // A backup cut short by the link says so in its error.
    if (KAVClient::LostRequests() != lost) context.log.MarkLinkLossTold();
    return -1;
}

int CommandImportKeywords(CommandContext& context) {
    const Kiv::File::Path folder = KAVUserData::GetInstallFolder();
    return ImportKeywords(folder.c_str(), kImportName, kKeywordFileExtension, context.log) ? 0 : -1;
}

} // namespace KodrinUtil
