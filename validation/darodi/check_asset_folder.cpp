// CheckAssetFolder: the file checks, the export and the container rules of a matched
// config. Every warning and error they raised reaches the log, whether or not the three
// passed (a tag check may find an error and still pass its tag, and a dependency that is
// not installed is only a warning); the stage fails when one of the three failed or an
// error was raised.
#include "foundation/results/results_log.h"
#include "validation/darodi/asset_files.h"
#include "validation/darodi/container.h"
#include "validation/darodi/data_manager.h"
#include "validation/darodi/error_handler.h"
#include "validation/darodi/finding_copy.h"
#include "validation/darodi/texture_checks.h"
#include "validation/darodi/validate_asset.h"

namespace {

bool HoldsAnError() {
    const DAROdi::ErrorHandler* handler = DAROdi::ErrorHandler::Instance();
    if (!handler) return false;
    for (const DAROdi::ErrorEntry& entry : handler->GetEntries())
        if (entry.severity == DAROdi::Severity::kError) return true;
    return false;
}

} // namespace

bool CheckAssetFolder(DAROdi::Container& container, ResultsLog& log) {
    const ACSChunkRef config = container.GetConfig();
    if (config.IsNull() || config.CountTags() == 0) return true;
    if (DAROdi::ErrorHandler* handler = DAROdi::ErrorHandler::Instance()) handler->Clear();
    const Kiv::File::Path folder = DAROdi::AssetFolderOnDisk();
    const bool textures = DAROdi::CheckAssetTextures(folder, folder);
    ACSChunkRef exported;
    const bool exportedWell = container.Export(exported);
    const bool rules = exportedWell && container.RunContainerRules();
    const bool failed = HoldsAnError();
    DAROdi::CopyFindings(log, config);
    return textures && exportedWell && rules && !failed;
}
