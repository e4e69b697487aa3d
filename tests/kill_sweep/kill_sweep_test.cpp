// The kill sweep: the installed daemon is killed at each of its file-changing system calls
// in turn (every unlink, rename, creating open, write and flush) while it serves a commit, a
// revert, a deletion over a copy in the trash, an install over the installed asset, an edit,
// a first install or an archive's install, which creates the asset, and again a deletion, an
// install over the asset and a repair's put-back with the trash on another file system (the
// script's "cross-device"), so that their moves into and out of it are copies, from outside,
// by strace's fault injection attached to the running daemon. After each kill the next start
// and a repair must leave nothing partial under a copy's name and lose nothing: the asset
// installed whole, as it was or as the change made it, or deleted as the change said,
// repairdatabase finds nothing to mend, and the copies the trash kept that the change does
// not replace are still there after the repair. The asset lies under the folder name the
// daemon gives it, the name of its copies in the trash, so a folder left by a change would
// meet those copies.
//
// A first run of the change under strace lists its calls; each one is then the Nth call of
// its kind by the thread serving the change (strace counts per thread, and that thread is
// new, so its count starts with the change) and is killed in a run of its own. The runs of
// one change share a pool of installations, each with its daemon, so that their waits (a
// repair waits a second before it asks for its progress) overlap; each change is a test of
// its own, run by ctest beside the others.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/asset_copies.h"
#include "e2e/hand_started_daemon.h"
#include "e2e/tool_process.h"

namespace {

namespace fs = std::filesystem;
using e2e::AssetContent;
using e2e::Entries;
using e2e::kAssetKuid;
using e2e::kAssetSeed;
using e2e::kCleanRun;
using e2e::kRepairingLine;
using e2e::ToolResult;

// Installations that kill and check side by side.
constexpr int kWorkers = 6;

// A content of files in a few folders, each file telling the content apart.
AssetContent Content(const std::string& label, const std::string& username, int files) {
    AssetContent content{label, username, {}};
    for (int i = 0; i < files; ++i) {
        const char* folder = i % 3 == 0 ? "" : i % 3 == 1 ? "art/" : "art/lod/";
        content.files[folder + std::string("part") + std::to_string(i) + ".txt"] =
            label + " " + std::to_string(i);
    }
    return content;
}

// The asset, tens of files, in the three contents a change leaves; and the copies an
// earlier deletion left in the trash, smaller to keep the sweep short (a trimming that
// removes them is still killed at each of their files).
const AssetContent kOld = Content("old", "Old shed", 24);
const AssetContent kNew = Content("new", "New shed", 24);
const AssetContent kEdited = Content("edited", "Edited shed", 24);
const AssetContent kOlder = Content("older", "Older shed", 6);
const AssetContent kOlderEdits = Content("older edits", "Older edits", 6);
// The edit copy of an asset just created from an archive: the stub config the daemon wrote.
const AssetContent kCreated = {"created", "Old shed", {}};

std::string LabelOf(const fs::path& folder) {
    return e2e::LabelOf(folder, {&kOld, &kNew, &kEdited, &kOlder, &kOlderEdits, &kCreated});
}

// A state the asset may be left in: its installed content (none: deleted), its edit copy
// (none: not open for editing), and contents that must be kept in the trash.
struct EndState {
    const AssetContent* installed;
    const AssetContent* edits;
    std::vector<const AssetContent*> kept;
};

// The database a change starts from: the old content installed and open for editing with
// the edited content, installed only, deleted (after an archive of the old content was
// made), or installed with its folder missing (removed by hand); the trash holds the copies
// an earlier deletion kept (kOlder, kOlderEdits) under the asset's names in every case.
enum class Start { kOpenForEdit, kInstalled, kDeleted, kFolderMissing };

// A change, the command that makes it, the database it starts from, and the states a kill
// may leave: as before the change, as after it, or one the command passes between two of
// its requests (an archive's install creates the asset, the tool writes its files into the
// edit copy, then commits it).
struct Change {
    const char* name;
    std::vector<std::string> command; // "<source>", "<archive>": the new content's folder,
                                      // the old content's archive
    Start start;
    EndState before;
    EndState after;
    std::vector<EndState> between;
    const char* crossDevice = nullptr; // the folder of UserData on another file system
};

const Change kChanges[] = {
    {"commit",
     {"commit", kAssetKuid},
     Start::kOpenForEdit,
     {&kOld, &kEdited, {&kOlder, &kOlderEdits}},
     {&kEdited, nullptr, {&kOlder, &kOlderEdits}},
     {}},
    {"revert",
     {"revert", kAssetKuid},
     Start::kOpenForEdit,
     {&kOld, &kEdited, {&kOlder, &kOlderEdits}},
     {&kOld, nullptr, {&kOlder, &kOlderEdits}},
     {}},
    {"delete",
     {"delete", kAssetKuid},
     Start::kOpenForEdit,
     {&kOld, &kEdited, {&kOlder, &kOlderEdits}},
     {nullptr, nullptr, {&kOld, &kEdited}},
     {}},
    {"install_over",
     {"installfrompath", "<source>"},
     Start::kOpenForEdit,
     {&kOld, &kEdited, {&kOlder, &kOlderEdits}},
     {&kNew, nullptr, {&kOld, &kEdited}},
     {}},
    {"edit",
     {"edit", kAssetKuid},
     Start::kInstalled,
     {&kOld, nullptr, {&kOlder, &kOlderEdits}},
     {&kOld, &kOld, {&kOlder, &kOlderEdits}},
     {}},
    {"first_install",
     {"installfrompath", "<source>"},
     Start::kDeleted,
     {nullptr, nullptr, {&kOlder, &kOlderEdits}},
     {&kNew, nullptr, {&kOlder, &kOlderEdits}},
     {}},
    {"creation",
     {"installcdp", "<archive>"},
     Start::kDeleted,
     {nullptr, nullptr, {&kOlder, &kOlderEdits}},
     {&kOld, nullptr, {&kOlder, &kOlderEdits}},
     {{nullptr, &kCreated, {&kOlder, &kOlderEdits}}, {nullptr, &kOld, {&kOlder, &kOlderEdits}}}},
    // The repair takes the trash's copy back; the check's own repair finishes what a kill
    // before the save left to do, so the folder is back either way.
    {"repair_put_back",
     {"repairdatabase"},
     Start::kFolderMissing,
     {&kOlder, nullptr, {&kOlderEdits}},
     {&kOlder, nullptr, {&kOlderEdits}},
     {}},
    // The asset's folder and its edits go into the trash, or its copy out of it, by copies.
    {"delete_across_file_systems",
     {"delete", kAssetKuid},
     Start::kOpenForEdit,
     {&kOld, &kEdited, {&kOlder, &kOlderEdits}},
     {nullptr, nullptr, {&kOld, &kEdited}},
     {},
     "trash"},
    {"install_over_across_file_systems",
     {"installfrompath", "<source>"},
     Start::kOpenForEdit,
     {&kOld, &kEdited, {&kOlder, &kOlderEdits}},
     {&kNew, nullptr, {&kOld, &kEdited}},
     {},
     "trash"},
    {"repair_put_back_across_file_systems",
     {"repairdatabase"},
     Start::kFolderMissing,
     {&kOlder, nullptr, {&kOlderEdits}},
     {&kOlder, nullptr, {&kOlderEdits}},
     {},
     "trash"},
};

// What repairdatabase may say after a kill: nothing to mend, or, after a kill of a repair
// before its save, that it took the asset's copy back from the trash.
bool RepairSaidWhatItMay(const Change& change, const std::string& said) {
    if (said == std::string(kRepairingLine) + kCleanRun) return true;
    const std::string mended =
        std::string(kRepairingLine) + "! " + kAssetKuid + " : The asset's folder ";
    const std::string end = "OK (0 Errors, 1 Warnings)\n";
    return change.start == Start::kFolderMissing && said.rfind(mended, 0) == 0 &&
           said.find("was missing: an earlier copy of the asset came back from ") !=
               std::string::npos &&
           said.size() > mended.size() + end.size() &&
           said.compare(said.size() - end.size(), end.size(), end) == 0;
}

// The system calls that change files, as strace names them; an open changes files when it
// opens for writing or creates, a write when it writes to a file.
const char kFileCalls[] = "unlink,unlinkat,rmdir,rename,renameat,renameat2,mkdir,mkdirat,open,"
                          "openat,creat,write,pwrite64,writev,pwritev,copy_file_range,sendfile,"
                          "fsync,fdatasync";

// One call of the change: the Nth of its name by its thread, and strace's line of it.
struct Call {
    std::string name;
    int n = 0;
    std::string line;
};

bool ChangesFiles(const std::string& name, const std::string& arguments) {
    if (name == "open" || name == "openat") {
        for (const char* flag : {"O_WRONLY", "O_RDWR", "O_CREAT", "O_TRUNC"}) {
            if (arguments.find(flag) != std::string::npos) return true;
        }
        return false;
    }
    if (name == "write" || name == "pwrite64" || name == "writev" || name == "pwritev") {
        // With -y the descriptor shows what it is: "11</path/of/the/file>".
        const size_t open = arguments.find("</");
        return open != std::string::npos && open < arguments.find(',') &&
               arguments.compare(open, 11, "</dev/null>") != 0;
    }
    return true;
}

// The file-changing calls of a trace written by strace -f -y, in their order.
std::vector<Call> FileChangingCalls(const std::string& trace) {
    std::vector<Call> calls;
    std::map<std::pair<std::string, std::string>, int> counts; // thread, name -> calls
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        // "<thread id>, spaces, <name>(<arguments>) = <result>"
        const size_t space = line.find(' ');
        const size_t start = line.find_first_not_of(' ', space);
        const size_t open = line.find('(');
        if (start == std::string::npos || open == std::string::npos || open < start) continue;
        if (line.compare(start, 4, "<...") == 0) continue; // a call resumed
        const std::string thread = line.substr(0, space);
        const std::string name = line.substr(start, open - start);
        const int n = ++counts[{thread, name}];
        if (ChangesFiles(name, line.substr(open))) calls.push_back({name, n, line});
    }
    return calls;
}

// strace attached to a running process: tracing the file calls into a file, or killing
// the process at one of them. Its messages come through a pipe that stays open while it
// runs, so that no message of a thread attached later can end it.
class Tracer {
  public:
    Tracer(pid_t traced, const std::vector<std::string>& options,
           const std::vector<std::string>& environment) {
        int errors[2];
        if (pipe2(errors, O_CLOEXEC) != 0) {
            failure_ = "no pipe for strace";
            return;
        }
        errors_ = errors[0];
        std::vector<std::string> args = {"strace", "-f", "-p", std::to_string(traced)};
        args.insert(args.end(), options.begin(), options.end());
        pid_ = e2e::SpawnQuietly(args, environment, {}, errors[1], false);
        close(errors[1]);
        if (pid_ < 0) {
            failure_ = "strace cannot be run; scripts/setup installs it";
        } else {
            WaitForAttach();
        }
    }
    ~Tracer() { Detach(SIGKILL); }
    Tracer(const Tracer&) = delete;
    Tracer& operator=(const Tracer&) = delete;

    // Why the process is not traced; empty once it is.
    const std::string& Failure() const { return failure_; }

    // Ends strace: asked to (SIGTERM), it detaches and writes out its trace; killed
    // (SIGKILL), its tracees are set free by the kernel. A strace whose tracee was killed
    // may wait for it for ever, so that one is killed.
    void Detach(int signal = SIGTERM) {
        if (pid_ > 0) {
            kill(pid_, signal);
            int status = 0;
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
        if (errors_ >= 0) close(errors_);
        errors_ = -1;
    }

  private:
    // strace says "Process <pid> attached" once every thread is traced, or why it could not
    // attach, and ends.
    void WaitForAttach() {
        std::string said;
        char buffer[512];
        for (;;) {
            const ssize_t got = read(errors_, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            said.append(buffer, static_cast<size_t>(got));
            if (said.find(" attached") != std::string::npos) return;
        }
        Detach(SIGKILL);
        failure_ = "strace could not attach to the daemon (ptrace is not allowed here?): " + said;
    }

    pid_t pid_ = -1;
    int errors_ = -1;
    std::string failure_;
};

// One installation of the pool: its daemon started by hand (e2e/hand_started_daemon.h) and
// its checks. Problems are texts, gathered for the
// test's thread to report.
class Worker {
  public:
    Worker(const fs::path& start, const fs::path& source, const fs::path& archive)
        : start_(start), source_(source), archive_(archive) {
        install_.SetEnv("KAVDAEMON_IDLE_MS", "600000");
    }
    ~Worker() { StopDaemon(); }

    e2e::Installation& Install() { return install_; }
    fs::path UserData(const std::string& relative = "") const {
        return install_.Root() / "UserData" / relative;
    }

    std::vector<std::string> Command(const Change& change) const {
        std::vector<std::string> command = change.command;
        for (std::string& arg : command) {
            if (arg == "<source>") arg = source_.string();
            if (arg == "<archive>") arg = archive_.string();
        }
        return command;
    }

    // The start database in place and its daemon serving; false when it does not start.
    bool StartFresh() {
        StopDaemon();
        fs::remove_all(UserData());
        fs::copy(start_, UserData(), fs::copy_options::recursive);
        return StartDaemon();
    }

    bool StartDaemon() {
        daemon_ = std::make_unique<e2e::HandStartedDaemon>(install_);
        return daemon_->Ready();
    }

    pid_t Daemon() const { return daemon_ ? daemon_->Pid() : -1; }

    // Ends the daemon (unless it was killed); whether SIGKILL ended it.
    bool EndDaemon() {
        const bool killed = daemon_ && daemon_->End();
        daemon_.reset();
        return killed;
    }
    void StopDaemon() { EndDaemon(); }

    // Runs the change killed at the call; its problems.
    std::vector<std::string> KillAt(const Change& change, const Call& call) {
        if (!StartFresh()) return {"the daemon did not start"};
        Tracer tracer(Daemon(),
                      {"-e", "trace=" + call.name, "-e",
                       "inject=" + call.name + ":signal=KILL:when=" + std::to_string(call.n), "-o",
                       "/dev/null"},
                      install_.ChildEnvironment());
        if (!tracer.Failure().empty()) return {tracer.Failure()};
        const ToolResult changed = install_.Run(Command(change));
        tracer.Detach(SIGKILL);
        if (changed.exitCode == 0 || !EndDaemon()) {
            return {"the daemon was not killed at this call; the change said: " + changed.out};
        }
        return CheckAfterKill(change);
    }

    // The next start and a repair leave every folder under local, editing and trash a
    // whole copy under a copy's name, nothing staged, and the asset in one of the change's
    // states.
    std::vector<std::string> CheckAfterKill(const Change& change) {
        if (!StartDaemon()) return {"the daemon did not start again"};
        std::vector<std::string> problems;
        const ToolResult repaired = install_.Run({"repairdatabase"});
        if (!RepairSaidWhatItMay(change, repaired.out))
            problems.push_back("repairdatabase said: " + repaired.out);
        for (const char* place : {"local", "editing", "trash"}) {
            for (const fs::path& entry : Entries(UserData(place))) {
                if (LabelOf(entry).empty())
                    problems.push_back(entry.string() + " is no whole copy");
                if (e2e::IsSetAsideName(entry.filename().string()))
                    problems.push_back(entry.string() + " is left set aside");
            }
        }
        if (!Entries(UserData("installing")).empty()) problems.push_back("a staged copy is left");
        const std::string state = StateProblem(change);
        if (!state.empty()) problems.push_back(state);
        StopDaemon();
        return problems;
    }

    // What status says and the folders hold, when it is none of the change's states.
    std::string StateProblem(const Change& change) {
        const ToolResult status = install_.Run({"status", kAssetKuid});
        const std::vector<fs::path> local = Entries(UserData("local"));
        const std::vector<fs::path> editing = Entries(UserData("editing"));
        const bool known = status.out.rfind("+ ", 0) == 0;
        if (local.size() != (known ? 1u : 0u))
            return "status: " + status.out + "with local folders";
        const std::string installed = known ? LabelOf(local[0]) : "";
        if (known && status.out.find(" : " + NameOf(installed) + "\n") == std::string::npos)
            return "status: " + status.out + "with " + installed + " installed";
        const bool open = status.out.rfind(std::string("+ ") + kAssetKuid + " : E", 0) == 0;
        if (editing.size() != (open ? 1u : 0u)) return "status: " + status.out + "with edit copies";
        const std::string edits = open ? LabelOf(editing[0]) : "";
        std::vector<std::string> trash;
        for (const fs::path& entry : Entries(UserData("trash")))
            trash.push_back(LabelOf(entry));
        std::vector<const EndState*> ends = {&change.before, &change.after};
        for (const EndState& between : change.between)
            ends.push_back(&between);
        for (const EndState* end : ends) {
            if (installed != (end->installed ? end->installed->label : "") ||
                edits != (end->edits ? end->edits->label : ""))
                continue;
            for (const AssetContent* kept : end->kept) {
                if (std::find(trash.begin(), trash.end(), kept->label) == trash.end())
                    return "the " + kept->label + " copy is lost";
            }
            return {};
        }
        return "installed: \"" + installed + "\", edit copy: \"" + edits + "\"";
    }

  private:
    static std::string NameOf(const std::string& label) {
        for (const AssetContent* content : {&kOld, &kNew, &kEdited, &kOlder}) {
            if (content->label == label) return content->username;
        }
        return "?";
    }

    e2e::Installation install_;
    fs::path start_;
    fs::path source_;
    fs::path archive_;
    std::unique_ptr<e2e::HandStartedDaemon> daemon_;
};

class KillSweep : public testing::TestWithParam<int> {
  protected:
    const Change& TheChange() const { return kChanges[GetParam()]; }

    // The database every kill starts from, kept aside (Start), with the copies an earlier
    // deletion left in the trash; before a deletion, an archive of the old content.
    void MakeStart(e2e::Installation& install) {
        const Start start = TheChange().start;
        install.SetDaemonScript(kAssetSeed);
        ASSERT_EQ(
            install.Run({start == Start::kOpenForEdit ? "edit" : "status", kAssetKuid}).exitCode,
            0);
        ASSERT_TRUE(install.StopDaemon());
        install.SetEnv("KAVDAEMON_SCRIPT", "");
        const fs::path userData = install.Root() / "UserData";
        e2e::WriteContent(userData / "local/kuid_12_1_0", kAssetKuid, kOld);
        if (start == Start::kDeleted) {
            const ToolResult archived = install.Run({"createcdp", archive_.string(), kAssetKuid});
            ASSERT_EQ(archived.exitCode, 0) << archived.out;
            ASSERT_EQ(install.Run({"delete", kAssetKuid}).exitCode, 0);
            ASSERT_TRUE(install.StopDaemon());
        }
        if (start == Start::kOpenForEdit)
            e2e::WriteContent(userData / "editing/kuid_12_1_0", kAssetKuid, kEdited);
        if (start == Start::kFolderMissing) fs::remove_all(userData / "local/kuid_12_1_0");
        e2e::WriteContent(userData / "trash/kuid_12_1_0", kAssetKuid, kOlder);
        e2e::WriteContent(userData / "trash/kuid_12_1_0-edited", kAssetKuid, kOlderEdits);
        fs::copy(userData, start_, fs::copy_options::recursive);
        e2e::WriteContent(source_, kAssetKuid, kNew);
    }

    // The change once, traced: its file-changing calls.
    std::vector<Call> TraceChange(Worker& worker) {
        const fs::path trace = files_.Path() + "/trace.txt";
        if (!worker.StartFresh()) {
            ADD_FAILURE() << "the daemon did not start";
            return {};
        }
        Tracer tracer(worker.Daemon(),
                      {"-y", "-e", std::string("trace=") + kFileCalls, "-o", trace.string()},
                      worker.Install().ChildEnvironment());
        if (!tracer.Failure().empty()) {
            ADD_FAILURE() << tracer.Failure();
            return {};
        }
        const ToolResult changed = worker.Install().Run(worker.Command(TheChange()));
        tracer.Detach();
        EXPECT_EQ(changed.exitCode, 0) << changed.out;
        const std::string problem = worker.StateProblem(TheChange());
        EXPECT_EQ(problem, "");
        worker.StopDaemon();
        return FileChangingCalls(e2e::ReadText(trace));
    }

    test_support::TempFolder files_{"kodrin-kill-sweep"};
    const fs::path start_ = fs::path(files_.Path()) / "start";
    const fs::path source_ = fs::path(files_.Path()) / "NewShed";
    const fs::path archive_ = fs::path(files_.Path()) / "OldShed.cdp";
};

TEST_P(KillSweep, AKillAtEveryFileCallLeavesTheAssetWholeAndLosesNothing) {
    // Every installation is copied before any process starts: a program being copied while
    // another thread starts a process stays open for writing in that process, and cannot
    // be run.
    std::vector<std::unique_ptr<Worker>> workers(kWorkers);
    {
        std::vector<std::thread> copies;
        for (std::unique_ptr<Worker>& worker : workers) {
            copies.emplace_back(
                [&] { worker = std::make_unique<Worker>(start_, source_, archive_); });
        }
        for (std::thread& copy : copies)
            copy.join();
    }
    MakeStart(workers[0]->Install());
    if (HasFatalFailure()) return;
    if (TheChange().crossDevice) {
        for (std::unique_ptr<Worker>& worker : workers)
            worker->Install().SetDaemonScript(std::string("cross-device \"") +
                                              TheChange().crossDevice + "\"\n");
    }
    const std::vector<Call> calls = TraceChange(*workers[0]);
    if (HasFailure()) return;
    // Every change renames, writes its record and flushes it, at least.
    ASSERT_GE(calls.size(), 3u);

    std::atomic<size_t> next{0};
    std::mutex lock;
    std::vector<std::string> failures;
    std::vector<std::thread> threads;
    for (std::unique_ptr<Worker>& worker : workers) {
        threads.emplace_back([&, pool = worker.get()] {
            for (size_t i = next++; i < calls.size(); i = next++) {
                for (const std::string& problem : pool->KillAt(TheChange(), calls[i])) {
                    std::lock_guard<std::mutex> hold(lock);
                    failures.push_back("killed at " + calls[i].line + ": " + problem);
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (const std::string& failure : failures)
        ADD_FAILURE() << failure;
}

std::string ChangeName(const testing::TestParamInfo<int>& info) {
    return kChanges[info.param].name;
}

INSTANTIATE_TEST_SUITE_P(EveryChange, KillSweep,
                         testing::Range(0, static_cast<int>(std::size(kChanges))), ChangeName);

} // namespace
