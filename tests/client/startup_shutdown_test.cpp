// Start-up and shut-down inside one process, against the stand-in daemon run in-process:
// a start-up stopped after any of its steps, or failing on its own (render kernel, no
// daemon), is followed by a shut-down that leaves nothing behind. Start-up changes the
// working folder and shut-down stops the process's job queue for good, so each case runs
// in a child process of its own; the child prints what it found wrong and exits with 1.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "client/kodrin_util.h"
#include "client/startup_objects.h"
#include "client/startup_state.h"
#include "client/startup_steps.h"
#include "content3d/resource_database.h"
#include "daemon/server/daemon_server.h"
#include "engine/builtin_plugins.h"
#include "foundation/jobs/worker_job_queue.h"
#include "foundation/text/interface_text.h"
#include "link/kav/kav_client.h"
#include "link/net/net_startup.h"
#include "support/temp_folder.h"
#include "validation/darodi/data_manager.h"
#include "validation/darodi/error_handler.h"

namespace {

namespace fs = std::filesystem;
using namespace KodrinUtil;

// Where the child's program pretends to be.
std::string g_programPath;

// Start-up calls this through run.ownPath instead of finding the real executable, so it takes the
// temporary folder as the program folder. It never fails, and g_programPath must be set before
// RunStartupSteps runs.
bool FakeOwnPath(Kiv::File::Path& out) {
    out = Kiv::File::Path(g_programPath.c_str());
    return true;
}

// Collects every failed check instead of stopping at the first, so one child run reports all
// leftovers. The parent sees only the exit code and the printed lines.
class Problems {
  public:
    void Check(bool ok, const std::string& what) {
        if (!ok) found_.push_back(what);
    }
    // std::exit skips the destructors of locals still in scope, so callers end every scoped
    // resource before calling this. Code 0 means no check failed and 1 means at least one did.
    [[noreturn]] void Exit() const {
        for (const std::string& problem : found_)
            std::fprintf(stderr, "problem: %s\n", problem.c_str());
        std::exit(found_.empty() ? 0 : 1);
    }

  private:
    std::vector<std::string> found_;
};

struct Scenario {
    // Compared against StartupSteps().size(): a value at or above it runs the whole start-up and
    // enables the checks of a finished start-up.
    size_t steps;              // steps run; all of them when more
    const char* renderFailure; // the render kernel's failure switch
    bool daemonReachable;
    const char* language; // the daemon's "language" setting; null: none
};

// The in-process daemon behind the client's port lookup; its request 102 answers language.
class InProcessDaemon {
  public:
    explicit InProcessDaemon(const Scenario& scenario) : server_(Options()) {
        const std::string language = scenario.language ? scenario.language : "";
        // The reply is a four-byte header whose first byte is the text length plus one, then the
        // text and a closing zero. For example, "de" gives {3, 0, 0, 0, 'd', 'e', 0}, and a null
        // language gives {1, 0, 0, 0, 0}.
        server_.SetHook(102, [language](const DaemonRequest&, DaemonResponse& response) {
            response.reply = {static_cast<uint8_t>(language.size() + 1), 0, 0, 0};
            response.reply.insert(response.reply.end(), language.begin(), language.end());
            response.reply.push_back(0);
        });
        // The server starts even when the daemon is meant to be unreachable; only the looked-up
        // port, 0 in that case, makes the client miss it.
        server_.Start();
        const int32_t port = scenario.daemonReachable ? server_.Port() : 0;
        KAVClientEnvironment environment = KAVClientEnvironment::Defaults();
        // Installed process-wide before start-up, so the client's port lookup, launch and waiting
        // all go through these lambdas. The launch reports 0 and the sleep returns at once, so a
        // missing daemon fails without delay.
        environment.lookUpPort = [port](const Kiv::File::Path&) { return port; };
        environment.launchDaemon = [] { return 0u; };
        environment.sleep = [](int64_t) {};
        KAVClient::SetEnvironment(environment);
    }
    // The server runs until the enclosing scope in StartStopAndCheck closes, which is after
    // Shutdown and the leftover checks.
    ~InProcessDaemon() { server_.Stop(); }

  private:
    static DaemonOptions Options() {
        DaemonOptions options;
        options.idleTime = std::chrono::milliseconds(0);
        return options;
    }
    DaemonServer server_;
};

// Returns how many references the bitmap codec plug-in holds apart from the one this lookup adds,
// or -1 when no such plug-in is registered. The lookup's reference is subtracted from the count
// and then released, so calling this leaves the count as it was.
int BitmapCodecReferences() {
    Kiv::PluginBase* codec = Kiv::PluginBase::LookupPluginType(Kiv::kResourceFamilyUId,
                                                               Kiv::PString(Kiv::kBitmapCodecName));
    if (!codec) return -1;
    const int references = codec->GetReferenceCount() - 1;
    codec->ReleaseReference();
    return references;
}

// Runs after Shutdown whether start-up finished, stopped early or failed, so each check must hold
// on every such path. The codec check expects exactly one reference, so a reference that start-up
// took and shut-down did not return shows up as 2.
void CheckNothingLeft(const StartupRecord& record, Problems& problems) {
    const StartupObjects& objects = GetStartupObjects();
    for (uintptr_t word : record.words)
        problems.Check(word == 0, "a record word is left");
    problems.Check(!objects.os && !objects.resourceSystem && !objects.renderKernel,
                   "an engine object is left");
    problems.Check(!objects.bitmapCodec, "the bitmap codec reference is left");
    problems.Check(BitmapCodecReferences() == 1, "the bitmap codec is still referenced");
    problems.Check(!DownloadServiceAvailable(), "the download-service marker is left");
    problems.Check(DAROdi::ErrorHandler::Instance() == nullptr, "the error handler is left");
    problems.Check(!DAROdi::DataManager::HasInstance(), "the data manager is left");
    problems.Check(!DAROdi::DataManager::IsKodrinBumpVertexTypeRegistered(),
                   "the bump vertex type is still registered");
    problems.Check(!KAVClient::IsStarted() && !KAVClient::IsConnected(), "the client still runs");
    problems.Check(NetStartCount() == 0, "the network layer still runs");
    problems.Check(KodrinResourceDatabase::GetEntryCount() == 0, "resource databases are left");
    problems.Check(WorkerJobQueue::Singleton().WorkerCount() == 0, "worker threads are left");
}

// What a whole start-up leaves for the commands.
void CheckStarted(const StartupRun& run, const std::string& base, Problems& problems) {
    const StartupObjects& objects = GetStartupObjects();
    // The trailing objects.os term keeps the check from passing when the OS object is missing,
    // since a null pointer and an empty word 4 would both be 0.
    problems.Check(
        run.record.words[0] == reinterpret_cast<uintptr_t>(objects.resourceSystem.get()) &&
            run.record.words[1] == reinterpret_cast<uintptr_t>(objects.renderKernel.get()) &&
            run.record.words[4] == reinterpret_cast<uintptr_t>(objects.os.get()) &&
            run.record.words[2] == 0 && run.record.words[3] == 0 && run.record.words[5] == 0 &&
            objects.os,
        "the record holds the engine objects in words 0, 1 and 4");
    problems.Check(objects.renderKernel->GetRenderer() == Kiv::RenderKernel::Renderer::kOpenGL,
                   "the OpenGL renderer runs");
    // Start-up moves the working folder to the folder of the faked program path, so the comparison
    // is with the temporary folder rather than the folder the test started in.
    problems.Check(Kiv::File::GetCwd().Std() == base, "the program folder is the working folder");
    problems.Check(DAROdi::DataManager::Instance().GetTemplateFolder() == base + "/VAVIrov/",
                   "the templates are in the program folder");
    problems.Check(DAROdi::DataManager::Instance().HasScene() &&
                       DAROdi::DataManager::IsKodrinBumpVertexTypeRegistered(),
                   "the validation scene is set up");
    problems.Check(fs::is_directory(base + "/UserData/cache/water"), "UserData is made");
    problems.Check(KAVClient::IsStarted(), "the client started");
    problems.Check(objects.bitmapCodec && objects.bitmapCodec->Get(), "the bitmap codec is held");
    problems.Check(DownloadServiceAvailable(), "the download service is marked");
    // The language was set to "FR" before start-up, so this file name shows that the daemon's "de"
    // answer took effect.
    problems.Check(InterfaceTextDB::FileName() == Kiv::PString("interfaceGerman.chump"),
                   "the daemon's language is chosen");
}

// Without a daemon the language, plug-in and marker steps still run, with the language
// falling back to "US".
void CheckLateStepsRan(Problems& problems) {
    const StartupObjects& objects = GetStartupObjects();
    problems.Check(InterfaceTextDB::FileName() == Kiv::PString("interfacetext.chump"),
                   "the default language is chosen");
    problems.Check(objects.bitmapCodec && objects.bitmapCodec->Get(), "the bitmap codec is held");
    problems.Check(DownloadServiceAvailable(), "the download service is marked");
}

// Runs in the death-test child: the start-up result and all checks are gathered in Problems and
// reported through the exit code, and the function never returns.
[[noreturn]] void StartStopAndCheck(const Scenario& scenario, int expectedResult) {
    Problems problems;
    {
        const test_support::TempFolder folder("kodrin-startup");
        // Exit code 2 separates a missing temporary folder from failed checks, which give 1.
        if (!folder.Ok()) std::exit(2);
        const std::string& base = folder.Path();
        g_programPath = base + "/KodrinUtil";
        const std::string startFolder = Kiv::File::GetCwd().Std();
        Kiv::RenderKernel::SetFailure(scenario.renderFailure);
        // A language other than the one the daemon sends, so the checks can tell whether start-up
        // chose one.
        InterfaceTextDB::SetLanguage("FR");
        InProcessDaemon daemon(scenario);
        StartupRecord record;
        // These are mutable arrays because argv needs char*. With the count of 2, the terminating
        // null is not counted.
        char program[] = "KodrinUtil";
        char command[] = "version";
        char* argv[] = {program, command, nullptr};
        StartupRun run{record, 2, argv};
        run.ownPath = FakeOwnPath;
        const int result = RunStartupSteps(run, scenario.steps);
        problems.Check(result == expectedResult, "start-up gave " + std::to_string(result));
        // A partial run returns 0 too (see the tests below), so only a whole run is checked for
        // what start-up leaves behind.
        const bool whole = scenario.steps >= StartupSteps().size();
        if (whole && result == 0) CheckStarted(run, base, problems);
        if (whole && !scenario.daemonReachable) CheckLateStepsRan(problems);
        // The kept start-up working folder is checked only once more than two steps have run, and
        // it must equal the folder the process was in before start-up.
        if (scenario.steps > 2)
            problems.Check(GetStartupState().startupWorkingFolder == startFolder,
                           "the start-up working folder is kept");
        // Shut-down gets the same record start-up filled, however far start-up got.
        Shutdown(record);
        CheckNothingLeft(record, problems);
    }
    problems.Exit();
}

class StartupShutdownTest : public ::testing::Test {
  protected:
    // The threadsafe style re-runs the test binary for each death test instead of forking the
    // current process, so each child starts from a fresh process rather than a copy of the
    // parent's state.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(StartupShutdownTest, AWholeStartUpAndItsShutDown) {
    EXPECT_EXIT(StartStopAndCheck({StartupSteps().size(), "", true, "de"}, 0),
                ::testing::ExitedWithCode(0), "");
}

TEST_F(StartupShutdownTest, AStartUpStoppedAfterAnyStepIsTakenDownCleanly) {
    // Each count runs from 0 up to one short of the whole start-up. Every partial run must return
    // 0 and leave nothing after shut-down.
    for (size_t steps = 0; steps < StartupSteps().size(); ++steps) {
        const char* last = steps == 0 ? "none" : StartupSteps()[steps - 1].name;
        EXPECT_EXIT(StartStopAndCheck({steps, "", true, "de"}, 0), ::testing::ExitedWithCode(0), "")
            << "stopped after step " << steps << " (" << last << ")";
    }
}

TEST_F(StartupShutdownTest, FailingStartUpsAreTakenDownCleanly) {
    const size_t all = StartupSteps().size();
    // With the failure switch at "all", the render kernel also fails on the retry the message
    // names, and start-up returns 255. EXPECT_EXIT matches the stderr text as a regular
    // expression, and the child still exits with 0 because 255 is the expected result.
    EXPECT_EXIT(StartStopAndCheck({all, "all", true, "de"}, 255), ::testing::ExitedWithCode(0),
                "Unable to load render kernel. Retrying with -NullRender.\n"
                "- Unable to initialize render system\n\n");
    // With no daemon and no language, start-up still returns 255. Because the run is whole and the
    // daemon unreachable, CheckLateStepsRan verifies the language fallback, the codec and the
    // marker.
    EXPECT_EXIT(StartStopAndCheck({all, "", false, nullptr}, 255), ::testing::ExitedWithCode(0),
                "");
}

} // namespace
