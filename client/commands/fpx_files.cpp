// The files written beside a download-service archive: one asset's own archive and its
// thumbnail, and the reading of the daemon's thumbnail file.
#include <filesystem>
#include <string>

#include "client/commands/asset_commands.h"
#include "client/commands/fpx_commands.h"
#include "engine/file.h"
#include "engine/path_policy.h"
#include "foundation/cdp/cdp_archive.h"
#include "foundation/files/read_failure.h"
#include "foundation/results/results_log.h"
#include "link/kav/kav_client.h"

namespace KodrinUtil {

namespace {

constexpr int32_t kArchiveEntryMode = 3;

} // namespace

// Saves the asset's checksummed archive entry as a one-asset CDP archive at path, letting the save
// read the delivered file and the asset's archived folder. A failed save is logged as an error
// with its cause, and true is returned on every path.
bool WriteAssetToCDP(const KUID& kuid, const char* path, const char* delivered, ResultsLog& log) {
    CDPAsset entry = KAVClient::GetArchivedAsset(kuid, &log, kArchiveEntryMode);
    entry.SetChecksum();
    const std::filesystem::path folder = ArchivedAssetFolder(kuid);
    UserFileInputs read = {delivered};
    // An empty folder is not offered as an input.
    if (!folder.empty()) read.push_back(folder);
    CDPArchive archive;
    archive.AddAsset(entry.GetConfig());
    const Kiv::PString error = archive.Save(path, read);
    if (!error.IsEmpty()) {
        const std::string text = std::string("Unable to write asset to CDP: ") + error.c_str();
        AddErrorWithCause(log, text.c_str());
    }
    return true;
}

// Fills bytes with the whole file, or returns false with error naming the file and why: it did not
// open, it exceeds kMaxThumbnailBytes, or it was read short.
bool ReadThumbnailFile(const Kiv::File::Path& file, std::string& bytes, std::string& error) {
    const std::string cause = "cannot read " + std::string(file.View()) + ": ";
    Kiv::File in;
    if (!in.Open(file.c_str(), Kiv::File::kOpenReadShared).IsOk()) {
        const std::string why = WhyUnreadable(file.c_str());
        error = cause + (why.empty() ? "it did not open" : why);
        return false;
    }
    const int64_t size = in.Size();
    if (size > kMaxThumbnailBytes) {
        error = cause + "it is longer than " + std::to_string(kMaxThumbnailBytes) + " bytes";
        return false;
    }
    bytes.resize(static_cast<size_t>(size));
    // Reads size items of one byte each, so any shorter count is a failure.
    if (in.Read(bytes.data(), 1, bytes.size()) == bytes.size()) return true;
    error = cause + "it could not be read whole";
    return false;
}

// Resolves the target and every input through the path policy before the write.
bool WriteThumbnail(std::string_view bytes, const char* path, const UserFileInputs& inputs,
                    std::string& error) {
    UserFileInputs resolved;
    for (const std::filesystem::path& input : inputs)
        resolved.emplace_back(Kiv::PathPolicy::Resolve(input.string()));
    return WriteUserFile(Kiv::PathPolicy::Resolve(path), bytes, resolved, error);
}

} // namespace KodrinUtil
