// Copying findings into the log.
#include "validation/darodi/finding_copy.h"

#include "foundation/results/kodrin_property.h"
#include "foundation/results/results_log.h"
#include "validation/darodi/error_handler.h"
#include "validation/darodi/keywords.h"

namespace DAROdi {

void AddAssetEntry(ResultsLog& log, int32_t kind, const ACSChunkRef& config,
                   const Kiv::PString& text) {
    const KUID kuid = config.GetNamedTagAsKUID(Words().kuid, KUID::Null());
    if (kuid.IsNull()) {
        // A config that names no asset: the entry is about the asset being validated,
        // which the log's context (here or where the log is read) names.
        log.AddEntry(kind, nullptr, Kiv::String(text));
        return;
    }
    auto* subject = new KodrinPropertyAssetID(Kiv::PString(), kuid);
    log.AddEntry(kind, subject, Kiv::String(text));
    subject->Release();
}

bool CopyFindings(ResultsLog& log, const ACSChunkRef& config, int32_t lowest) {
    const ErrorHandler* handler = ErrorHandler::Instance();
    if (!handler) return false;
    bool copied = false;
    for (const ErrorEntry& entry : handler->GetEntries()) {
        const bool reported =
            entry.severity == Severity::kWarning || entry.severity == Severity::kError;
        if (!reported || entry.severity < lowest) continue;
        AddAssetEntry(log, entry.severity, config, entry.text);
        copied = true;
    }
    return copied;
}

} // namespace DAROdi
