// compile end to end: the installed tool compiles a script, with relative paths taken from
// the folder it was started in, and writes the library beside it; a failing compile prints
// the compiler's log, an error line with the compiler's error count, and ends with 255; a
// missing script is named as it was given, and a library that cannot be written with its
// path and the reason. The "-b" log is a file the user names: appended
// to when plain, written to a FIFO's reader, and refused at once, before anything is
// compiled, when it is a FIFO no process reads or a file the user may not write.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "support/other_user.h"
#include "tool_process.h"

namespace {

namespace fs = std::filesystem;
using e2e::FileText;

TEST(CompileE2E, WritesTheLibraryBesideTheScript) {
    e2e::Installation install;
    const std::filesystem::path folder = install.FilesFolder() / "src";
    std::filesystem::create_directories(folder / "lib");
    std::ofstream(folder / "lib" / "base.gs", std::ios::binary)
        << "class Base { public int One() { return 1; } };\n";
    std::ofstream(folder / "Top.gs", std::ios::binary)
        << "include \"base.gs\"\nclass Top isclass Base { int Two() { return One() + 1; } };\n";

    const e2e::ToolResult result =
        install.Run({"compile", "src/Top.gs", "-isrc/lib"}, install.FilesFolder());
    EXPECT_EQ(result.out, "OK (0 Errors, 0 Warnings)\n");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_GT(std::filesystem::file_size(folder / "Top.gsl"), 0u);
}

TEST(CompileE2E, AFailedCompilePrintsItsLogAndEndsWith255) {
    e2e::Installation install;
    std::ofstream(install.FilesFolder() / "bad.gs", std::ios::binary)
        << "class Bad {\n  int x\n};\n";
    const e2e::ToolResult result = install.Run({"compile", "bad.gs"}, install.FilesFolder());
    EXPECT_EQ(result.out,
              "bad.gs(3) : parse error, line 3\n"
              "- <NULL> : The script did not compile: 1 errors.\nOK (1 Errors, 0 Warnings)\n");
    EXPECT_EQ(result.exitCode, 255);
    EXPECT_FALSE(std::filesystem::exists(install.FilesFolder() / "bad.gsl"));

    const e2e::ToolResult missing = install.Run(
        {"compile", (install.FilesFolder() / "None.gs").string()}, install.FilesFolder());
    const std::string none = (install.FilesFolder() / "None.gs").string();
    EXPECT_EQ(missing.out,
              "Could not read file None.gs.\ncannot read " + none +
                  ": No such file or directory\n"
                  "- <NULL> : The script did not compile: 1 errors.\nOK (1 Errors, 0 Warnings)\n");
    EXPECT_EQ(missing.exitCode, 255);

    const e2e::ToolResult usage = install.Run({"compile", "-s"}, install.FilesFolder());
    EXPECT_EQ(
        usage.out.rfind(
            "PELMO VizaVozado Compiler V1.02\n\nKodrinUtil returns number of compile errors\n", 0),
        0u);
    EXPECT_NE(
        usage.out.find("\n- <NULL> : No script file to compile.\nOK (1 Errors, 0 Warnings)\n"),
        std::string::npos);
    EXPECT_EQ(usage.exitCode, 255);
}

const char kParseError[] = "bad.gs(3) : parse error, line 3\n";
const char kDidNotCompile[] =
    "- <NULL> : The script did not compile: 1 errors.\nOK (1 Errors, 0 Warnings)\n";

// A plain log is appended to and a FIFO's reader gets the log; a FIFO that no process reads
// ends the run at once with the reason, the script not compiled and the FIFO left as it was
// (the run's time limit only guards against a hang).
TEST(CompileE2E, TheLogIsAppendedToOrWrittenToAFifoAndNeverWaitedOn) {
    e2e::Installation install;
    const fs::path folder = install.FilesFolder();
    std::ofstream(folder / "bad.gs", std::ios::binary) << "class Bad {\n  int x\n};\n";
    std::ofstream(folder / "good.gs", std::ios::binary) << "class Good { };\n";
    std::ofstream(folder / "build.log", std::ios::binary) << "earlier\n";

    e2e::ToolResult result = install.Run({"compile", "-s", "bad.gs", "-bbuild.log"}, folder);
    EXPECT_EQ(result.out, kDidNotCompile);
    EXPECT_EQ(FileText(folder / "build.log"), std::string("earlier\n") + kParseError);

    const fs::path fifo = folder / "build.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    result = install.Run({"compile", "-s", "bad.gs", "-bbuild.fifo"}, folder);
    EXPECT_EQ(result.out, kDidNotCompile);
    char got[256] = {};
    EXPECT_GT(read(reader, got, sizeof got - 1), 0);
    EXPECT_EQ(std::string(got), kParseError);
    close(reader);

    result = install.Run({"compile", "good.gs", "-b" + fifo.string()}, folder);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.out, "Unable to write the compile log: cannot write " + fifo.string() +
                              ": it is a FIFO that no process has open for reading\n" +
                              kDidNotCompile);
    EXPECT_EQ(result.exitCode, 255);
    EXPECT_FALSE(fs::exists(folder / "good.gsl"));
    EXPECT_EQ(fs::symlink_status(fifo).type(), fs::file_type::fifo);
}

// A library that cannot be written (here its "-p" folder is a file) is said with the file
// the compiler meant and the system's reason, on the console and in the "-b" log alike.
TEST(CompileE2E, ALibraryThatCannotBeWrittenIsNamedWithItsCause) {
    e2e::Installation install;
    const fs::path folder = install.FilesFolder();
    std::ofstream(folder / "good.gs", std::ios::binary) << "class Good { };\n";
    std::ofstream(folder / "taken", std::ios::binary) << "a file\n";
    const e2e::ToolResult result =
        install.Run({"compile", "good.gs", "-ptaken/out/", "-bbuild.log"}, folder);
    const std::string said = "Unable to open output file.\ncannot write taken/out/good.gsl: " +
                             std::string(std::strerror(ENOTDIR)) + "\n";
    EXPECT_EQ(result.out, said + "\n" + kDidNotCompile);
    EXPECT_EQ(result.exitCode, 255);
    EXPECT_EQ(FileText(folder / "build.log"), said + "\n");
    EXPECT_EQ(FileText(folder / "taken"), "a file\n");
}

// A log the user made read-only is refused and keeps its bytes. Root may write it, so when
// the test runs as root the tool runs as another user, in an installation made its own.
TEST(CompileE2E, AReadOnlyLogIsRefused) {
    const std::optional<test_support::OtherUser> user = test_support::FindOtherUser();
    if (!user) GTEST_SKIP() << "the test runs as root and the machine has no user \"nobody\"";
    e2e::Installation install;
    const fs::path folder = install.FilesFolder();
    std::ofstream(folder / "good.gs", std::ios::binary) << "class Good { };\n";
    std::ofstream(folder / "build.log", std::ios::binary) << "earlier\n";
    fs::permissions(folder / "build.log", fs::perms::owner_read);
    test_support::GiveToOtherUser(*user, install.Root().parent_path());
    std::string why;
    const std::optional<std::string> out = test_support::RunAsOtherUser(
        *user,
        [&] {
            return install.Run({"compile", "good.gs", "-bbuild.log"}, folder).out;
        },
        why);
    if (!out) GTEST_SKIP() << why;
    EXPECT_EQ(*out, "Unable to write the compile log: cannot write build.log: " +
                        std::string(std::strerror(EACCES)) + "\n" + kDidNotCompile);
    EXPECT_EQ(FileText(folder / "build.log"), "earlier\n");
    EXPECT_FALSE(fs::exists(folder / "good.gsl"));
}

} // namespace
