// The initialiser run: the reference held for `me` around the run, and the runner on the
// static thread.
#include "script_runtime/gs_initialiser_run.h"

#include "script_runtime/gs_function.h"
#include "script_runtime/gs_library.h"
#include "script_runtime/gs_machine.h"
#include "script_runtime/gs_runtime_call.h"
#include "script_runtime/gs_script_instance.h"

namespace {

// The runner in use. SetGSInitialiserRunner can replace it, and passing null puts this default
// back.
GSInitialiserRunner g_runner = RunInitialiserOnStaticThread;

} // namespace

int RunInitialiserOnStaticThread(const GSFunction& initialiser, GSSlot* me) {
    GSMachine* machine = initialiser.library ? initialiser.library->Machine() : nullptr;
    GSThread* thread = machine ? machine->StaticThread() : nullptr;
    // ER_ThreadError when the initialiser has no library, the library no machine, or the machine
    // no static thread.
    if (!thread) return ER_ThreadError;
    // Runs nested on the static thread with me and no further arguments.
    return GSRuntime::RunNested(*thread, initialiser, me, {}, nullptr);
}

void SetGSInitialiserRunner(GSInitialiserRunner runner) {
    g_runner = runner ? runner : RunInitialiserOnStaticThread;
}

int RunGSInitialiser(const GSFunction& initialiser, GSSlot* me) {
    // me is held for the whole run and released after the runner returns, whatever its result.
    GSAddReference(me);
    const int result = g_runner(initialiser, me);
    GSReleaseReference(me);
    return result;
}
