// The error entries of the commands.
#include "client/command_context.h"

#include <string>
#include <string_view>

#include "foundation/files/read_failure.h"
#include "foundation/results/kodrin_property.h"
#include "foundation/results/results_log.h"

namespace KodrinUtil {

void AddError(ResultsLog& log, const char* text) {
    log.AddEntry(ResultsLogKind::Error, nullptr, Kiv::String(text));
}

void AddAssetError(ResultsLog& log, const KUID& kuid, const char* text) {
    auto* asset = new KodrinPropertyAssetID(Kiv::PString("AssetID"), kuid);
    // The property is handed to the log before Release drops this function's own reference to it.
    log.AddEntry(ResultsLogKind::Error, asset, Kiv::String(text));
    asset->Release();
}

void AddLinkLostError(ResultsLog& log, const KUID& kuid, const char* text) {
    if (kuid.IsNull()) {
        AddError(log, text);
    } else {
        AddAssetError(log, kuid, text);
    }
    // The mark is set on both branches, so the log records the told link loss whether or not an
    // asset is named.
    log.MarkLinkLossTold();
}

void AddCause(ResultsLog& log, const char* text) {
    log.AddEntry(ResultsLogKind::Information, nullptr, Kiv::String(text));
}

void AddReadCause(ResultsLog& log, const char* path) {
    const std::string why = WhyUnreadable(path);
    // An empty reason means the file opens, so no cause is added.
    if (!why.empty()) AddCause(log, ("cannot read " + std::string(path) + ": " + why).c_str());
}

void AddErrorWithCause(ResultsLog& log, const char* text) {
    const std::string_view whole(text);
    // Only the first line feed splits: "write failed\ndisk full\nretry" gives the error "write
    // failed" and the cause "disk full\nretry"; a text without one gives only the error.
    const size_t lineEnd = whole.find('\n');
    AddError(log, std::string(whole.substr(0, lineEnd)).c_str());
    if (lineEnd != std::string_view::npos)
        AddCause(log, std::string(whole.substr(lineEnd + 1)).c_str());
}

} // namespace KodrinUtil
