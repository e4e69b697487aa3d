// Soup files: the extension rule, the load and save outcomes that do not depend on a soup
// form, and the recovering load (a damaged file is replaced from its ".tmp" companion; a
// file that cannot be opened or read is never deleted).
#include "foundation/soup/chunk_ref.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "foundation/soup/soup_file.h"
#include "foundation/soup/soup_file_recovery.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// A non-empty explicit extension wins, with one leading point dropped; "." alone resolves to empty
// and does not fall back to the name. An empty or null extension falls back to the text after the
// last point in the name, even across a slash ("dir.v2/config" gives "v2/config"). Case is kept.
TEST(SoupFileExtension, AnExplicitExtensionWinsElseTheTextAfterTheLastPoint) {
    struct Case {
        const char* extension;
        const char* name;
        const char* resolved;
    } cases[] = {
        {"chump", "config", "chump"},
        {".cdp", "a.txt", "cdp"},
        {"", "config.TXT", "TXT"},
        {nullptr, "dir.v2/config", "v2/config"},
        {nullptr, "a.b.cdp2", "cdp2"},
        {nullptr, "config", ""},
        {nullptr, "trailing.", ""},
        {nullptr, nullptr, ""},
        {".", "a.txt", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveFileExtension(c.extension, c.name), c.resolved)
            << (c.extension ? c.extension : "(null)") << " " << (c.name ? c.name : "(null)");
}

class SoupFileTest : public testing::Test {
  protected:
    // Each test gets its own scratch folder. base_ holds that folder's path in the form the
    // recovery calls take.
    void SetUp() override {
        ASSERT_TRUE(temp_.Ok());
        root_ = temp_.Path();
        base_ = Kiv::PString(root_.c_str());
    }

    std::string At(const std::string& name) const { return root_ + "/" + name; }
    void Write(const std::string& name, const std::string& content) {
        std::ofstream(At(name), std::ios::binary) << content;
    }
    std::optional<std::string> Content(const std::string& name) const {
        // A FIFO is checked for first because opening one for reading would block until some
        // writer appeared.
        if (!fs::is_regular_file(At(name))) return std::nullopt; // never open a pipe
        std::ifstream in(At(name), std::ios::binary);
        if (!in) return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    test_support::TempFolder temp_{"soup_file_test"};
    std::string root_;
    Kiv::PString base_;
};

TEST_F(SoupFileTest, LoadingFailsAndKeepsTheHandleWhenTheFileDoesNotOpen) {
    fs::create_directory(At("folder.txt"));
    ASSERT_EQ(mkfifo(At("pipe.txt").c_str(), 0600), 0);
    // A missing file, a directory and a FIFO all fail to open. Each is tried by folder plus name
    // and by full path with no folder. In every case the soup keeps its existing node.
    for (const char* name : {"missing.txt", "folder.txt", "pipe.txt"}) {
        ACSChunkRef soup;
        soup.SetNamedTagInt("kept", 1);
        ACSChunk* before = soup.Get();
        EXPECT_FALSE(soup.LoadFromFile(root_.c_str(), name, nullptr, false)) << name;
        EXPECT_FALSE(soup.LoadFromFile(nullptr, At(name).c_str(), nullptr, false)) << name;
        EXPECT_EQ(soup.Get(), before);
        EXPECT_EQ(LoadSoupFile(soup, root_.c_str(), name, nullptr, false),
                  SoupFileStatus::NotOpened);
    }
}

// Whatever the reader makes of the bytes, a file that opens under a soup extension loads.
TEST_F(SoupFileTest, EverySoupExtensionLoadsInAnyCaseByNameOrExplicitly) {
    struct Case {
        const char* name;
        const char* extension;
    } cases[] = {{"config.TXT", nullptr},
                 {"config", "chump"},
                 {"a.b.Cdp", nullptr},
                 {"x.cdp2", nullptr},
                 {"x.dat", ".txt"}};
    for (const Case& c : cases) {
        Write(c.name, "not a soup");
        ACSChunkRef soup;
        // The file content is not a soup, yet the load reports success. The extension is matched
        // in any case, and the explicit ".txt" overrides the ".dat" in the name.
        EXPECT_TRUE(soup.LoadFromFile(root_.c_str(), c.name, c.extension, false)) << c.name;
        EXPECT_TRUE(soup.LoadFromFile(nullptr, At(c.name).c_str(), c.extension, false)) << c.name;
    }
}

// A text file that starts with a UTF-16 byte-order mark, in either order, is not read as
// text and leaves no soup; the UTF-8 mark, a lone 0xFF and a binary form starting with the
// mark's bytes are read as before.
TEST_F(SoupFileTest, TextInUTF16IsToldApartAndNotRead) {
    const struct {
        const char* name;
        std::string bytes;
        bool utf16;
    } cases[] = {
        {"le.txt", std::string("\xFF\xFEk\0i\0n\0d\0 \0\"\0x\0\"\0", 18), true},
        {"be.txt", std::string("\xFE\xFF\0k\0i\0n\0d\0 \0\"\0x\0\"", 18), true},
        {"utf8.txt", "\xEF\xBB\xBFkind \"x\"\r\n", false},
        {"lone.txt", "\xFF", false},
        {"le.chump", "\xFF\xFE", false},
    };
    for (const auto& c : cases) {
        Write(c.name, c.bytes);
        ACSChunkRef soup;
        soup.SetNamedTagInt("old", 1);
        const SoupFileStatus status =
            LoadSoupFile(soup, root_.c_str(), c.name, nullptr, UnmarkedText::UTF8WhenValid);
        EXPECT_EQ(status == SoupFileStatus::UTF16, c.utf16) << c.name;
        if (c.utf16) {
            // A UTF-16 file does not just leave the soup alone: the soup that held "old" is left
            // null.
            EXPECT_TRUE(soup.IsNull()) << c.name;
        }
    }
    ACSChunkRef utf8;
    ASSERT_EQ(LoadSoupFile(utf8, root_.c_str(), "utf8.txt", nullptr, UnmarkedText::UTF8WhenValid),
              SoupFileStatus::Loaded);
    // The UTF-8 mark is skipped, and the text after it parses, so the tag kind reads "x".
    EXPECT_EQ(utf8.GetNamedTag("kind").Std(), "x");
}

TEST_F(SoupFileTest, AnUnknownExtensionIsRefused) {
    Write("config.dat", "a 1\r\n");
    ACSChunkRef soup;
    soup.SetNamedTagInt("kept", 1);
    ACSChunk* before = soup.Get();
    EXPECT_FALSE(soup.LoadFromFile(root_.c_str(), "config.dat", nullptr, false));
    // An empty explicit extension falls back to the name. The trailing point then resolves to
    // nothing, so the load is refused.
    EXPECT_FALSE(soup.LoadFromFile(root_.c_str(), "config.txt.", "", false));
    EXPECT_EQ(LoadSoupFile(soup, root_.c_str(), "config.dat", nullptr, false),
              SoupFileStatus::UnknownForm);
    EXPECT_EQ(soup.Get(), before);

    // Saving follows the same extension rule, and a refused save creates no file.
    EXPECT_FALSE(soup.SaveToFile(root_.c_str(), "out.dat", nullptr));
    EXPECT_FALSE(soup.SaveToFile(root_.c_str(), "out", nullptr));
    EXPECT_FALSE(fs::exists(At("out.dat")));
    EXPECT_FALSE(fs::exists(At("out")));
}

TEST_F(SoupFileTest, SavingReportsAFileThatDoesNotOpenOrAWriteThatFails) {
    ACSChunkRef soup;
    soup.SetNamedTagInt("a", 1);
    EXPECT_FALSE(soup.SaveToFile(At("no/such/folder").c_str(), "config.txt", nullptr));
    for (const char* extension : {"txt", "chump"})
        EXPECT_FALSE(soup.SaveToFile(nullptr, "/dev/full", extension)) << extension;
}

// A soup that cannot be written whole is refused with its reason, in both forms, and the
// file already at the path stays: one nested deeper than the nesting limit, one holding
// itself.
TEST_F(SoupFileTest, AnAtomicSaveOfASoupTooDeepToWriteSaysSoAndKeepsTheOldFile) {
    ACSChunkRef deep;
    deep.EnsureContainer();
    ACSChunkRef at = deep;
    // The chain is 600 levels deep, past the limit of 512 named in the expected message.
    for (int i = 0; i < 600; ++i) {
        ACSChunkRef next;
        next.SetNamedTagInt("v", i);
        at.SetNamedSoup("a", next);
        at = next;
    }
    ACSChunkRef looped;
    looped.SetNamedTagInt("v", 1);
    looped.SetNamedSoup("self", looped);
    for (const char* name : {"deep.txt", "deep.chump", "looped.txt", "looped.cdp"}) {
        Write(name, "old");
        std::string error;
        const ACSChunkRef& soup = name[0] == 'd' ? deep : looped;
        EXPECT_FALSE(SaveUserSoupFile(soup, At(name).c_str(), nullptr, {}, error)) << name;
        EXPECT_EQ(
            error,
            "the soup is nested more than 512 levels deep, holds itself, or is too large to write")
            << name;
        // The old content survives because the refused save never replaces the file at the path.
        EXPECT_EQ(Content(name), "old") << name;
    }
    // Removing the self entry ends the loop, so the same soup now saves.
    looped.RemoveNamedTag("self"); // the soup can go now
    std::string error;
    EXPECT_TRUE(SaveUserSoupFile(looped, At("looped.txt").c_str(), nullptr, {}, error)) << error;
}

// A loader over the scratch folder: a file that does not open is NotOpened, an empty one
// Empty, one holding "unreadable" Unread, any other Loaded (its content noted).
class RecoveryTest : public SoupFileTest {
  protected:
    // Maps each file to the status the recovery logic acts on: cannot open gives NotOpened, a
    // short read or the text "unreadable" gives Unread, no bytes gives Empty, anything else gives
    // Loaded with its content kept in loaded_.
    SoupFileStatus Load(const Kiv::File::Path& path) {
        Kiv::File file;
        if (!file.Open(root_.c_str(), path.c_str(), Kiv::File::kOpenRead)) {
            return SoupFileStatus::NotOpened;
        }
        std::string content(static_cast<size_t>(file.Size()), '\0');
        if (file.Read(content.data(), 1, content.size()) != content.size())
            return SoupFileStatus::Unread;
        if (content.empty()) return SoupFileStatus::Empty;
        if (content == "unreadable") return SoupFileStatus::Unread;
        loaded_ = content;
        return SoupFileStatus::Loaded;
    }
    // loaded_ is cleared first, so a case in which nothing loads leaves it empty.
    bool Recover(const char* path) {
        loaded_.reset();
        return RecoverSoupFile(base_, path, [this](const Kiv::File::Path& p) { return Load(p); });
    }

    std::optional<std::string> loaded_;
};

// Damaged files are written empty, so Load reports Empty. Unreadable files hold "unreadable", so
// Load reports Unread. Pipe stands for a path that exists but does not open.
enum class Kind { Missing, Good, Damaged, Unreadable, Pipe };

// As the table shows, an empty main file is deleted and, when possible, replaced by a companion
// that loads; a good main file makes its companion go. Unread files, and paths that do not open,
// are left where they are.
TEST_F(RecoveryTest, OnlyAFileThatWasReadAndHeldNoSoupIsDeleted) {
    struct Case {
        const char* what;
        Kind main;
        Kind companion;
        bool result;
        std::optional<std::string> loaded;
        std::optional<std::string> mainAfter; // nothing: no such regular file
        std::optional<std::string> companionAfter;
    } cases[] = {
        {"both good", Kind::Good, Kind::Good, true, "main", "main", std::nullopt},
        {"main alone", Kind::Good, Kind::Missing, true, "main", "main", std::nullopt},
        {"damaged main", Kind::Damaged, Kind::Good, true, "companion", "companion", std::nullopt},
        {"companion alone", Kind::Missing, Kind::Good, true, "companion", "companion",
         std::nullopt},
        {"damaged alone", Kind::Damaged, Kind::Missing, false, std::nullopt, std::nullopt,
         std::nullopt},
        {"both damaged", Kind::Damaged, Kind::Damaged, false, std::nullopt, std::nullopt,
         std::nullopt},
        {"unreadable main", Kind::Unreadable, Kind::Missing, false, std::nullopt, "unreadable",
         std::nullopt},
        {"unreadable companion", Kind::Damaged, Kind::Unreadable, false, std::nullopt, std::nullopt,
         "unreadable"},
        {"unreadable main, good companion", Kind::Unreadable, Kind::Good, true, "companion",
         "unreadable", "companion"},
        {"main not a file", Kind::Pipe, Kind::Good, true, "companion", std::nullopt, "companion"},
        {"nothing", Kind::Missing, Kind::Missing, false, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder is rebuilt for each case, since earlier cases leave files, renames and FIFOs
        // behind.
        fs::remove_all(root_);
        fs::create_directory(root_);
        const std::map<Kind, std::string> contents = {{Kind::Damaged, ""},
                                                      {Kind::Unreadable, "unreadable"}};
        auto make = [&](const char* name, Kind kind, const char* good) {
            if (kind == Kind::Missing) return;
            if (kind == Kind::Pipe) {
                ASSERT_EQ(mkfifo(At(name).c_str(), 0600), 0);
                return;
            }
            Write(name, kind == Kind::Good ? good : contents.at(kind));
        };
        make("config.txt", c.main, "main");
        make("config.tmp", c.companion, "companion");

        EXPECT_EQ(Recover("config.txt"), c.result);
        EXPECT_EQ(loaded_, c.loaded);
        EXPECT_EQ(Content("config.txt"), c.mainAfter);
        EXPECT_EQ(Content("config.tmp"), c.companionAfter);
        if (c.main == Kind::Pipe) {
            EXPECT_TRUE(fs::is_fifo(At("config.txt")));
        }
    }
}

TEST_F(RecoveryTest, AFileThatIsItselfACompanionIsNeverDeletedOnLoading) {
    Write("state.TMP", "content");
    // The ".TMP" name counts as a companion in any case, yet loading it directly neither deletes
    // it nor looks for a further companion.
    EXPECT_TRUE(Recover("state.TMP"));
    EXPECT_EQ(loaded_, "content");
    EXPECT_EQ(Content("state.TMP"), "content");
}

// Runs body in a child process, under the ids of "nobody" when the test runs as root so
// that file permissions apply; returns the child's exit code.
int RunUnprivileged(const std::function<int()>& body) {
    const pid_t child = fork();
    if (child == 0) {
        // Exit code 90 marks a failure to drop privileges, so the test fails instead of running as
        // root, which would ignore the file's mode.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(90);
        // _exit ends the child without running the test framework's exit handlers, which belong to
        // the parent.
        _exit(body());
    }
    int status = 0;
    // A failed fork, a failed wait or an abnormal exit all come back as -1, which no test expects.
    if (child < 0 || waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(SoupFileTest, AMainFileWithoutReadPermissionIsKept) {
    Write("config.txt", "name value\r\n");
    ASSERT_EQ(chmod(At("config.txt").c_str(), 0), 0);
    ASSERT_EQ(chmod(root_.c_str(), 0777), 0); // the unprivileged child may delete in it
    const int code = RunUnprivileged([this] {
        ACSChunkRef soup;
        const bool loaded = soup.LoadFromFileWithRecovery(base_, "config.txt");
        // 1 means the load succeeded and 2 means it failed but left a soup. 0, the expected code,
        // means it failed with no soup.
        return loaded ? 1 : soup.Get() ? 2 : 0;
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(fs::exists(At("config.txt")));
    // The mode is restored so the test can read the file back and the scratch folder can be
    // removed.
    ASSERT_EQ(chmod(At("config.txt").c_str(), 0644), 0);
    EXPECT_EQ(Content("config.txt"), "name value\r\n");
}

} // namespace
