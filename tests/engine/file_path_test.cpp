// Kiv::File::Path text edits, table-driven with Windows-style and POSIX-style paths.
#include "engine/file_path.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Path = Kiv::File::Path;

struct EditCase {
    const char* given;
    const char* expected;
};

// Applies one edit to a fresh Path for each case and names the edit and its input when the result
// differs.
void ExpectEdits(const char* name, const std::function<void(Path&)>& edit,
                 std::initializer_list<EditCase> cases) {
    for (const EditCase& c : cases) {
        Path path(c.given);
        edit(path);
        EXPECT_STREQ(path.c_str(), c.expected) << name << " of \"" << c.given << "\"";
    }
}

TEST(FilePath, AddPathPutsOneSeparatorOfTheKindInUse) {
    // A trailing separator is not doubled. An empty base takes the added name alone, and a base
    // with no separator, such as "bin", gets a slash.
    ExpectEdits("AddPath UserData", [](Path& p) { p.AddPath("UserData"); },
                {{"", "UserData"},
                 {"c:\\kodrin", "c:\\kodrin\\UserData"},
                 {"c:\\kodrin\\", "c:\\kodrin\\UserData"},
                 {"/opt/kodrin", "/opt/kodrin/UserData"},
                 {"bin", "bin/UserData"}});
    // The separator kind of the base wins ("a/b" gives "a/b/x"). Only when the base has none does
    // the added part's leading backslash decide ("a" gives "a\\x"), and that leading separator is
    // never doubled.
    ExpectEdits("AddPath \\x", [](Path& p) { p.AddPath("\\x"); },
                {{"a\\", "a\\x"}, {"a", "a\\x"}, {"a/b", "a/b/x"}});
    Path path("a");
    // A null or empty addition leaves the path as it was, and AddPath returns the Path so calls
    // can be chained.
    path.AddPath(nullptr).AddPath("");
    EXPECT_STREQ(path.c_str(), "a");
}

TEST(FilePath, ExtensionsAreSetAndTestedIgnoringCase) {
    // Only the extension of the last component is replaced: the dot in "dir.x" is ignored, and
    // "name.tar.gz" keeps ".tar".
    ExpectEdits("SetExt gse", [](Path& p) { p.SetExt("gse"); },
                {{"a\\b.gs", "a\\b.gse"},
                 {"a/b", "a/b.gse"},
                 {"dir.x/name", "dir.x/name.gse"},
                 {"name.tar.gz", "name.tar.gse"}});
    // A leading dot in the argument is optional, and an empty argument removes the extension.
    ExpectEdits("SetExt .ka", [](Path& p) { p.SetExt(".ka"); }, {{"local", "local.ka"}});
    ExpectEdits("SetExt empty", [](Path& p) { p.SetExt(""); },
                {{"a/b.txt", "a/b"}, {"a/b", "a/b"}});

    // IsExt ignores case and an optional leading dot and looks only at the last component. A name
    // with no extension matches "", and GetExt returns the extension without its dot, in the
    // stored case.
    EXPECT_TRUE(Path("x\\Script.GS").IsExt("gs"));
    EXPECT_TRUE(Path("x\\Script.gs").IsExt(".GS"));
    EXPECT_FALSE(Path("x\\Script.gsl").IsExt("gs"));
    EXPECT_FALSE(Path("x.gs\\Script").IsExt("gs"));
    EXPECT_TRUE(Path("noext").IsExt(""));
    EXPECT_STREQ(Path("a/b.Texture.TXT").GetExt().c_str(), "TXT");
}

TEST(FilePath, NamesAndSlashesComeOff) {
    // By default DelName keeps the separator before the name. A bare name becomes empty, and a
    // path already ending in a separator is left unchanged.
    ExpectEdits(
        "DelName", [](Path& p) { p.DelName(); },
        {{"c:\\bin\\kavdaemon.exe", "c:\\bin\\"}, {"name", ""}, {"/name", "/"}, {"a/b/", "a/b/"}});
    // With false, the separator goes as well, except for a lone root "/".
    ExpectEdits("DelName(false)", [](Path& p) { p.DelName(false); },
                {{"c:\\bin\\kavdaemon.exe", "c:\\bin"}, {"/name", "/"}});
    // DelSlash removes every trailing separator but leaves a lone root "/".
    ExpectEdits("DelSlash", [](Path& p) { p.DelSlash(); },
                {{"a\\b\\", "a\\b"}, {"a/b//", "a/b"}, {"/", "/"}, {"a", "a"}, {"", ""}});
    // PrevDir drops the last component, with or without a trailing separator, and keeps the
    // separator before it. At the root, or with a single name that has no separator, nothing
    // changes.
    ExpectEdits("PrevDir", [](Path& p) { p.PrevDir(); },
                {{"a/b/c", "a/b/"}, {"a\\b\\c\\", "a\\b\\"}, {"/a", "/"}, {"/", "/"}, {"a", "a"}});
    Path top("/");
    EXPECT_FALSE(top.PrevDir());
    Path nested("a/b");
    EXPECT_TRUE(nested.PrevDir());
}

TEST(FilePath, NormalizeResolvesDotsAndFoldsSeparators) {
    // Normalize turns every separator into a slash, folds runs of separators, drops "." and
    // resolves ".." against the component before it. A ".." above the root is dropped
    // ("/a/../../b" gives "/b"), a leading ".." in a relative path stays, and a path that resolves
    // to nothing becomes ".".
    ExpectEdits("Normalize", [](Path& p) { p.Normalize(); },
                {{"C:\\Kodrin\\bin\\..\\UserData\\.\\x", "C:/Kodrin/UserData/x"},
                 {"\\a\\\\b\\", "/a/b/"},
                 {"/a/../../b", "/b"},
                 {"../a/./b/..", "../a"},
                 {"a/..", "."},
                 {"/..", "/"},
                 {"", ""}});
}

TEST(FilePath, CaseAndSlashConversions) {
    // Only ASCII letters are lowered, so "Ä" stays as it is while "B" becomes "b".
    ExpectEdits("ToLower", [](Path& p) { p.ToLower(); }, {{"C:\\Kodrin\\ÄB", "c:\\kodrin\\Äb"}});
    ExpectEdits("ReplaceForwardSlashes", [](Path& p) { p.ReplaceForwardSlashes(); },
                {{"/a/b\\c", "\\a\\b\\c"}});
    ExpectEdits("ReplaceBackSlashes", [](Path& p) { p.ReplaceBackSlashes(); },
                {{"\\a\\b/c", "/a/b/c"}});
}

TEST(FilePath, MakeRelativeToGivesThePartBelowTheBase) {
    // On success the base becomes the part of full below it. The comparison ignores case and
    // separator kind, and a trailing separator on the base is fine. "userdata2" fails because the
    // match must end at a component boundary, an absolute base fails against a relative path, and
    // an empty base fails. A failure leaves the base unchanged.
    struct Case {
        const char* base;
        const char* full;
        bool ok;
        const char* result;
    } cases[] = {
        {"c:\\kodrin\\userdata", "c:\\kodrin\\userdata\\local\\asset", true, "local\\asset"},
        {"c:\\kodrin\\userdata\\", "C:/Kodrin/UserData/local", true, "local"},
        {"c:\\kodrin\\userdata", "c:\\kodrin\\userdata", true, ""},
        {"c:\\kodrin\\userdata", "c:\\kodrin\\userdata2\\local", false, "c:\\kodrin\\userdata"},
        {"c:\\kodrin\\userdata", "c:\\kodrin", false, "c:\\kodrin\\userdata"},
        {"/opt/k", "opt/k/x", false, "/opt/k"},
        {"", "a", false, ""},
    };
    for (const Case& c : cases) {
        Path base(c.base);
        EXPECT_EQ(base.MakeRelativeTo(c.full), c.ok) << c.base << " / " << c.full;
        EXPECT_STREQ(base.c_str(), c.result) << c.base << " / " << c.full;
    }
}

TEST(FilePath, FileNameAndFirstComponent) {
    // GetFileName is the text after the last separator, which is empty when the path ends in one.
    EXPECT_STREQ(Path("a\\b\\c.txt").GetFileName().c_str(), "c.txt");
    EXPECT_STREQ(Path("c.txt").GetFileName().c_str(), "c.txt");
    EXPECT_STREQ(Path("a/b/").GetFileName().c_str(), "");

    // ExtractFirstPath moves the first component into first and removes it from the path along
    // with its separator. Spaces inside a component are kept.
    Path path("local\\kuid 1 2\\config.txt");
    Kiv::String first;
    ASSERT_TRUE(path.ExtractFirstPath(first));
    EXPECT_STREQ(first.c_str(), "local");
    EXPECT_STREQ(path.c_str(), "kuid 1 2\\config.txt");

    // A leading separator is skipped. Once the path is empty, the call returns false and leaves
    // first as it was.
    Path single("\\builtin");
    ASSERT_TRUE(single.ExtractFirstPath(first));
    EXPECT_STREQ(first.c_str(), "builtin");
    EXPECT_TRUE(single.IsEmpty());
    EXPECT_FALSE(single.ExtractFirstPath(first));
    EXPECT_STREQ(first.c_str(), "builtin");
}

TEST(FilePath, AbsolutePathsBeginWithASeparator) {
    // Only a leading separator of either kind makes a path absolute.
    EXPECT_TRUE(Path("/a").IsAbsolute());
    EXPECT_TRUE(Path("\\a").IsAbsolute());
    EXPECT_FALSE(Path("a/b").IsAbsolute());
    EXPECT_FALSE(Path("").IsAbsolute());
}

} // namespace
