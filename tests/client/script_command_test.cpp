// `encrypt` through a script file the test controls: the source must end in ".gs" and
// load, the ".gse" beside it must be written (else the save's cause follows the error), and
// the work happens in the working folder the process started in.
#include <unistd.h>

#include "client/commands/script_commands.h"
#include "client/startup_state.h"
#include "command_test_support.h"

namespace {

// Stands in for the script file: records each call, with the current folder at load time, and
// fails Load or Save as the case sets.
class RecordingScriptFile final : public KodrinUtil::EncryptScriptFile {
  public:
    bool loads = true;
    bool saves = true;
    std::vector<std::string> calls;

    bool Load(const Kiv::File::Path& source) override {
        // Recording the folder here shows the load runs in the start-up working folder, not the
        // test's own folder.
        calls.push_back("load " + std::string(source.View()) + " in " + CurrentFolder());
        return loads;
    }
    bool Save(const Kiv::File::Path& target, std::string& error) override {
        calls.push_back("save " + std::string(target.View()));
        // On a failed save the error text is filled in; EncryptScript logs it after its own error
        // line.
        if (!saves) error = "cannot write " + std::string(target.View()) + ": it is a folder";
        return saves;
    }
    void Close() override { calls.push_back("close"); }
};

struct EncryptCase {
    const char* name;
    const char* source;
    bool loads;
    bool saves;
    int result;
    std::vector<std::string> log;
    // The expected calls in order, with <start> replaced by the temporary folder's path at run
    // time.
    std::vector<std::string> calls; // "<start>" stands for the start-up folder
};

class EncryptTest : public testing::Test {
  protected:
    // Points the start-up working folder at a temporary folder and notes the current folder, so
    // TearDown can check EncryptScript moved back.
    void SetUp() override {
        saved_ = KodrinUtil::GetStartupState().startupWorkingFolder;
        KodrinUtil::GetStartupState().startupWorkingFolder = start_.Path();
        before_ = CurrentFolder();
    }
    void TearDown() override {
        // The start-up state is shared by the process, so it is restored for later tests.
        KodrinUtil::GetStartupState().startupWorkingFolder = saved_;
        EXPECT_EQ(CurrentFolder(), before_);
    }

    TemporaryFolder start_;
    std::string saved_;
    std::string before_;
};

TEST_F(EncryptTest, LoadsTheSourceAndWritesTheEncryptedFormBesideIt) {
    // The extension check ignores case (".GS" is accepted) and the target swaps it for ".gse"
    // beside the source; a ".gse" source or a bare "gs" fails without any load, yet Close is still
    // called.
    const EncryptCase cases[] = {
        {"written",
         "Scripts/Loco.GS",
         true,
         true,
         0,
         {},
         {"load Scripts/Loco.GS in <start>", "save Scripts/Loco.gse", "close"}},
        {"save fails",
         "loco.gs",
         true,
         false,
         -1,
         {"- <NULL> : Failed to write output file.",
          "; <NULL> : cannot write loco.gse: it is a folder"},
         {"load loco.gs in <start>", "save loco.gse", "close"}},
        {"load fails",
         "loco.gs",
         false,
         true,
         -1,
         {"- <NULL> : Invalid file path.",
          "; <NULL> : cannot read loco.gs: No such file or directory"},
         {"load loco.gs in <start>", "close"}},
        {"not a script", "loco.gse", true, true, -1, {"- <NULL> : Invalid file path."}, {"close"}},
        {"no extension", "gs", true, true, -1, {"- <NULL> : Invalid file path."}, {"close"}},
    };
    for (const EncryptCase& c : cases) {
        std::string word = "encrypt";
        std::string source = c.source;
        std::string program = "KodrinUtil";
        // A command line ending in a null pointer; the strings are locals so data() gives writable
        // char pointers.
        char* argv[] = {program.data(), word.data(), source.data(), nullptr};
        ResultsLog log;
        KodrinUtil::StartupRecord record;
        // argc is 3; the last field holds the source in lower case, while argv and the saved name
        // keep the source's own case.
        KodrinUtil::CommandContext context{
            log, record, 3, argv, Kiv::PString("encrypt"), Kiv::PString(c.source).ToLower()};
        RecordingScriptFile script;
        script.loads = c.loads;
        script.saves = c.saves;
        EXPECT_EQ(KodrinUtil::EncryptScript(context, script), c.result) << c.name;
        std::vector<std::string> calls;
        for (std::string call : c.calls) {
            const size_t at = call.find("<start>");
            // 7 is the length of "<start>".
            if (at != std::string::npos) call.replace(at, 7, start_.Path());
            calls.push_back(call);
        }
        EXPECT_EQ(script.calls, calls) << c.name;
        std::vector<std::string> lines;
        for (const ResultsLogEntry& entry : log.Entries()) {
            // Rebuilds each entry in the results-log text form, errors marked "- " and others ";
            // ", with a fixed "<NULL>" subject.
            const char* mark = entry.kind == ResultsLogKind::Error ? "- " : "; ";
            lines.push_back(mark + std::string("<NULL> : ") + entry.text.Std());
        }
        EXPECT_EQ(lines, c.log) << c.name;
        // Checked per case, so a case that leaves the process in another folder is named.
        EXPECT_EQ(CurrentFolder(), before_) << c.name;
    }
}

} // namespace
