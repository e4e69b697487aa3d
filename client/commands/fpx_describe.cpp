// Describing one asset of a download-service archive: its status line and validation, the
// information lines the service reads back (each naming the asset through the log's
// context), and the asset's own archive and thumbnail written beside the service's
// archive. Nothing here changes the command's result.
#include <cstdio>
#include <string>

#include "client/commands/asset_commands.h"
#include "client/commands/fpx_commands.h"
#include "foundation/results/kodrin_property.h"
#include "foundation/results/results_log.h"
#include "link/kav/kav_client.h"

namespace KodrinUtil {

namespace {

// Request 29's value that asks for the asset's thumbnail file.
constexpr int32_t kThumbnailFile = 240;
// Request 20's argument.
constexpr int32_t kConfigArgument = 1;

void AddLine(ResultsLog& log, const std::string& line) {
    log.AddEntry(ResultsLogKind::Information, nullptr, Kiv::String(line));
}

std::string Escaped(const Kiv::String& text) {
    return EscapeText(text.c_str()).Std();
}

std::string BuildText(float build) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(build));
    return text;
}

std::string KUIDTags(bool (*list)(const KUID&, KUIDList&), const KUID& kuid) {
    KUIDList kuids;
    list(kuid, kuids);
    return std::string(JoinKUIDTags(kuids).View());
}

void AddRecordLines(const KUID& kuid, ResultsLog& log) {
    KAVAssetInfo info;
    KAVClient::GetAssetInfo(kuid, info, kAssetDetailAll);
    AddLine(log, "Name: " + Escaped(KAVClient::GetAssetName(kuid)));
    AddLine(log, "Description: " + Escaped(KAVClient::GetAssetDescription(kuid)));
    AddLine(log, "Kodrin-build: " + BuildText(info.build));
    AddLine(log, "Dependencies: " + KUIDTags(KAVClient::GetDependencyListOf, kuid));
    AddLine(log, "Obsoletes: " + KUIDTags(KAVClient::GetAssetDependencies, kuid));
}

void AddConfigLines(const KUID& kuid, ResultsLog& log) {
    const ACSChunkRef config = KAVClient::GetAssetConfig(kuid, kConfigArgument);
    const KUID alias = config.GetNamedTagAsKUID(Kiv::PString("alias"), KUID::Null());
    AddLine(log, "kind: " + config.GetNamedTag(Kiv::PString("kind")).Std());
    AddLine(log, "alias-kuid: " + std::string(alias.ToTag().View()));
    AddLine(log, "category-region: " + Escaped(KAVClient::GetAssetRegionCategory(kuid)));
    AddLine(log, "category-era: " + Escaped(KAVClient::GetAssetEraCategory(kuid)));
    AddLine(log, "category-class: " + Escaped(config.GetNamedTag(Kiv::PString("category-class"))));
}

// The daemon's thumbnail file when it is a JPEG, else the archive's picture when it has one;
// neither replaces the archive delivered nor the daemon's file. A thumbnail that cannot be
// written is a warning, with its cause on the next line.
void WriteAssetThumbnail(const KUID& kuid, const Kiv::File::Path& target,
                         const ACSRawDataRef& archiveThumbnail, const char* delivered,
                         ResultsLog& log) {
    Kiv::PString location;
    Kiv::File::Path file;
    KAVClient::LocateAssetFile(kuid, kThumbnailFile, location, file);
    std::string error;
    bool written = true;
    if (file.IsExt("jpg")) {
        std::string bytes;
        const UserFileInputs inputs = {delivered, file.c_str()};
        written = ReadThumbnailFile(file, bytes, error) &&
                  WriteThumbnail(bytes, target.c_str(), inputs, error);
    } else if (!archiveThumbnail.IsNull()) {
        const std::string_view bytes(reinterpret_cast<const char*>(archiveThumbnail.Data()),
                                     archiveThumbnail.Size());
        written = WriteThumbnail(bytes, target.c_str(), {delivered}, error);
    }
    if (written) return;
    log.AddEntry(ResultsLogKind::Warning, nullptr,
                 Kiv::String("Unable to write the thumbnail " + std::string(target.View())));
    AddCause(log, error.c_str());
}

} // namespace

void DescribeFPXAsset(const KUID& kuid, const Kiv::File::Path& folder,
                      const ACSRawDataRef& archiveThumbnail, const char* delivered,
                      ResultsLog& log) {
    auto* asset = new KodrinPropertyAssetID(Kiv::PString("AssetID"), kuid);
    log.PushContext(asset);
    asset->Release();
    PrintAssetStatus(kuid, log);
    ValidateAsset(kuid, log);
    AddRecordLines(kuid, log);
    const std::string base = std::string(folder.View()) + kuid.ToConfigString().Std();
    WriteAssetToCDP(kuid, (base + ".cdp").c_str(), delivered, log);
    WriteAssetThumbnail(kuid, Kiv::File::Path((base + ".jpg").c_str()), archiveThumbnail, delivered,
                        log);
    AddConfigLines(kuid, log);
    log.PopContext();
}

} // namespace KodrinUtil
