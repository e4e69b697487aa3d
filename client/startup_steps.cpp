// The start-up order, as one table.
#include "client/startup_steps.h"

#include <algorithm>
#include <iterator>

#include "content3d/blocking_screen.h"

namespace KodrinUtil {

namespace {

// The code RunStartupSteps answers as soon as a step reports failure.
constexpr int kStartupFailed = 255;

// Wraps the hook installation, which gives no result, as a step that always succeeds.
bool HookBlockingScreen(StartupRun&) {
    BlockingScreen::InstallResourceLockHooks();
    return true;
}

// Row order is the start-up order, and later rows rely on earlier ones: CreateDataManager, for
// instance, builds its folder from programFolder, which the program-folder row sets just before
// it. Moving a row changes what state the rows after it find.
const StartupStep kStartupSteps[] = {
    {"blocking screen hooks", HookBlockingScreen},
    {"validation error handler", CreateErrorHandler},
    {"program folder", EnterProgramFolder},
    {"validation data manager", CreateDataManager},
    {"switches", ReadSwitches},
    {"engine OS", CreateOS},
    {"resource system", CreateResourceSystem},
    {"render kernel", CreateRenderKernel},
    {"engine OS initialisation", InitOS},
    {"log, resource system and random seed", StartLogAndResources},
    {"program plug-ins", RegisterContentPlugins},
    {"render kernel initialisation", InitRenderKernel},
    {"validation scene", InitValidationScene},
    {"network", StartNetwork},
    {"user data", PrepareUserData},
    {"daemon client", StartDaemonClient},
    {"main thread", RecordMainThread},
    {"interface language", ChooseLanguage},
    {"bitmap codec", CreateBitmapCodec},
    {"download-service marker", MarkDownloadService},
    {"daemon client started", RequireClientStarted},
};

} // namespace

std::span<const StartupStep> StartupSteps() {
    return kStartupSteps;
}

int RunStartupSteps(StartupRun& run, size_t count) {
    // The count is clamped to the 21 rows: a count of 100 runs them all, and 0 runs none and
    // answers 0.
    const size_t steps = std::min(count, std::size(kStartupSteps));
    for (size_t i = 0; i < steps; ++i) {
        // Stops at the first false; the rows after it never run, and nothing made so far is undone
        // here.
        if (!kStartupSteps[i].run(run)) return kStartupFailed;
    }
    return 0;
}

} // namespace KodrinUtil
