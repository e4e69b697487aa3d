// The files a user names, written end to end by the installed tool: `backupkeywords`,
// `createcdp` and `encrypt` aimed at a link to a file, a dangling link, a FIFO and a link to
// a FIFO, all in a temporary folder. The link stays a link and the file it names gets what
// a plain path gets; the FIFO stays a FIFO and its reader gets those bytes; a FIFO that no
// process reads is refused at once, with its path and the reason. A FIFO stands in for a
// device: no test aims a writer at a device of the machine.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tool_process.h"

namespace {

namespace fs = std::filesystem;
using e2e::Installation;
using e2e::ToolResult;

const char kSeed[] = R"(assets
{
  0
  {
    folder "coal_shed"
    config
    {
      kuid <kuid:12:1>
      kind "scenery"
      username "Coal shed"
      category-keyword "coal,shed"
    }
  }
}
)";

std::string FileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Everything the FIFO's reader can take now, without waiting.
std::string Drain(int reader) {
    std::string got;
    char block[4096];
    for (ssize_t n; (n = read(reader, block, sizeof block)) > 0;)
        got.append(block, static_cast<size_t>(n));
    return got;
}

// A command that writes one file the user names: its arguments for an output at out.
struct Writer {
    const char* name;
    const char* extension;
    std::function<std::vector<std::string>(const fs::path& out)> args;
};

class UserFileWritesE2E : public testing::Test {
  protected:
    void SetUp() override { install_.SetDaemonScript(kSeed); }

    fs::path Folder(const std::string& name) {
        const fs::path folder = install_.FilesFolder() / name;
        fs::create_directories(folder);
        return folder;
    }
    ToolResult Run(const Writer& writer, const fs::path& out) {
        const ToolResult result = install_.Run(writer.args(out));
        EXPECT_FALSE(result.timedOut) << writer.name << " " << out;
        return result;
    }

    Installation install_;
};

TEST_F(UserFileWritesE2E, LinksAndFifosKeepWhatTheyAre) {
    const Writer writers[] = {
        {"backupkeywords", "dat",
         [](const fs::path& out) {
             return std::vector<std::string>{"backupkeywords", out.string()};
         }},
        {"createcdp", "cdp",
         [](const fs::path& out) {
             return std::vector<std::string>{"createcdp", out.string(), "<kuid:12:1>"};
         }},
        // encrypt names its output after the source: "<name>.gs" becomes "<name>.gse".
        {"encrypt", "gse",
         [](const fs::path& out) {
             fs::path script = out;
             script.replace_extension(".gs");
             e2e::WriteFile(script, "class Lamp { };\n");
             return std::vector<std::string>{"encrypt", script.string()};
         }},
    };
    for (const Writer& writer : writers) {
        const fs::path folder = Folder(writer.name);
        const std::string ext = std::string(".") + writer.extension;
        const fs::path plain = folder / ("plain" + ext);
        ASSERT_EQ(Run(writer, plain).exitCode, 0) << writer.name;
        const std::string expected = FileText(plain);
        ASSERT_FALSE(expected.empty()) << writer.name;

        // A link to a file and a dangling link: the file named gets the bytes.
        e2e::WriteFile(folder / "kept.bin", "old bytes");
        fs::create_symlink("kept.bin", folder / ("linked" + ext));
        fs::create_symlink("made.bin", folder / ("dangling" + ext));
        for (const char* name : {"linked", "dangling"}) {
            const fs::path out = folder / (name + ext);
            const ToolResult result = Run(writer, out);
            EXPECT_EQ(result.exitCode, 0) << writer.name << " " << name << ": " << result.out;
            EXPECT_TRUE(fs::is_symlink(out)) << writer.name << " " << name;
            EXPECT_EQ(FileText(out), expected) << writer.name << " " << name;
        }
        EXPECT_EQ(FileText(folder / "kept.bin"), expected) << writer.name;
        EXPECT_EQ(FileText(folder / "made.bin"), expected) << writer.name;

        // A FIFO, named or linked, is written to while a reader holds it.
        const fs::path fifo = folder / ("pipe" + ext);
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        fs::create_symlink(fifo.filename(), folder / ("to-pipe" + ext));
        for (const char* name : {"pipe", "to-pipe"}) {
            const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
            ASSERT_GE(reader, 0);
            const ToolResult result = Run(writer, folder / (name + ext));
            EXPECT_EQ(result.exitCode, 0) << writer.name << " " << name << ": " << result.out;
            EXPECT_EQ(Drain(reader), expected) << writer.name << " " << name;
            close(reader);
            EXPECT_EQ(fs::symlink_status(fifo).type(), fs::file_type::fifo)
                << writer.name << " " << name;
        }

        // Without a reader the FIFO is refused at once and stays.
        const ToolResult refused = Run(writer, fifo);
        EXPECT_EQ(refused.exitCode, 255) << writer.name;
        EXPECT_EQ(fs::symlink_status(fifo).type(), fs::file_type::fifo) << writer.name;
        if (std::string(writer.name) != "encrypt") {
            EXPECT_NE(refused.out.find("cannot write " + fifo.string() +
                                       ": it is a FIFO that no process has open for reading"),
                      std::string::npos)
                << writer.name << ": " << refused.out;
        }
    }
}

} // namespace
