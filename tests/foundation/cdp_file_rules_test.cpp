// The name, path and file-type rules of extraction.
#include <gtest/gtest.h>

#include "foundation/cdp/cdp_archive.h"

namespace {

// The cases show which single names pass and which are refused. Refused: empty names, "." and
// "..", a leading dot, space or tilde, a trailing space, either slash, a colon, a wildcard, a tab,
// a non-ASCII byte and an embedded NUL. Passing: a single letter, a trailing tilde, and
// punctuation such as parentheses, plus, comma, dollar, ampersand and apostrophe.
TEST(CDPFileRules, FileNames) {
    const struct {
        std::string_view name;
        bool valid;
    } cases[] = {
        {"config.txt", true},
        {"Body-Mesh_2 (old)+x,y$&'~.pm", true},
        {"a", true},
        {"a~", true},
        {"", false},
        {".", false},
        {"..", false},
        {".hidden", false},
        {" lead.txt", false},
        {"trail.txt ", false},
        {"~tilde.txt", false},
        {"a/b.txt", false},
        {"a\\b.txt", false},
        {"c:x.txt", false},
        {"star*.txt", false},
        {"tab\t.txt", false},
        {"caf\xC3\xA9.txt", false},
        {std::string_view("nul\0.txt", 8), false},
    };
    // The NUL case is built as an eight-byte string_view so the zero byte stays inside the name.
    // On failure, quoting the name makes a leading or trailing space visible.
    for (const auto& c : cases)
        EXPECT_EQ(CDPArchive::IsValidFileName(c.name), c.valid) << "\"" << c.name << "\"";
}

// An empty path passes, and so do components joined by either separator. A leading separator, a
// doubled separator and any inner component made only of dots ("." or ".." or "...") are refused,
// while dots inside a component, as in "a..b", pass.
TEST(CDPFileRules, Paths) {
    const struct {
        std::string_view path;
        bool valid;
    } cases[] = {
        {"", true},         {"a", true},       {"a\\b", true},       {"a/b/c", true},
        {"a\\..", true}, // a final dots component is left to the name rule
        {"a\\...", true},   {"a..b\\c", true}, {"\\a", false},       {"/a", false},
        {"a\\\\b", false},  {"a//b", false},   {"..\\a", false},     {"../a", false},
        {"a\\.\\b", false}, {"a/../b", false}, {"a\\...\\b", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CDPArchive::IsValidPath(c.path), c.valid) << "\"" << c.path << "\"";
}

// Each allowed type is checked at the end of a folder path. The refused cases show that only the
// last extension of the last component counts: "a.txt.exe" fails, "dir.txt\\file" fails, and
// "a.txt " fails because the space is part of the type.
TEST(CDPFileRules, FileTypes) {
    const char* allowed[] = {
        "txt", "bmp", "tga", "chump", "pm",      "im",  "kin", "wav", "jpg", "jpeg", "gnd",
        "ref", "tso", "obs", "trk",   "texture", "bmk", "dat", "gs",  "gse", "html", "htm",
        "evt", "lm",  "mp3", "lst",   "pfx",     "tfx", "avi", "wmv", "lyr", "trc",  "srt",
    };
    for (const char* type : allowed) {
        const std::string name = std::string("folder\\file.") + type;
        EXPECT_TRUE(CDPArchive::IsAllowedFileType(name.c_str())) << name;
    }
    const char* refused[] = {"a.exe", "a.dll",     "a.zip", "a.cdp",         "a.bat",
                             "a",     "a.txt.exe", "a.tx",  "dir.txt\\file", "a.txt "};
    for (const char* path : refused)
        EXPECT_FALSE(CDPArchive::IsAllowedFileType(path)) << path;
    // Matching ignores case, so upper-case and mixed-case types pass.
    EXPECT_TRUE(CDPArchive::IsAllowedFileType("A.TXT"));
    EXPECT_TRUE(CDPArchive::IsAllowedFileType("Mesh.Texture"));
}

} // namespace
