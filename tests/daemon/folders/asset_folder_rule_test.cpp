// The rule of what an asset folder may hold, on folders made by hand: the first entry that
// is neither a folder nor a plain file is named by its path below the folder, in name order,
// however deep it lies; a folder reached through a link is checked as a folder (only what
// lies below it must keep the rule); a folder that is not there is left to the caller.
#include "daemon/folders/asset_folder_rule.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "engine/temp_folder.h"

namespace {

namespace fs = std::filesystem;

const std::string kLink = ": an asset folder holds only folders and plain files; put a copy of "
                          "what it names in its place, or remove it";

TEST(AssetFolderRule, TheFirstEntryThatIsNotAFolderOrAPlainFileIsNamed) {
    const struct {
        const char* what;
        std::function<void(const TempFolder& f)> make;
        std::string refusal; // after "F holds "; empty: none
    } cases[] = {
        {"folders and plain files", [](const TempFolder&) {}, ""},
        {"a link deep down",
         [](const TempFolder& f) { fs::create_symlink("../x", f.Path("a/art/sub/z.txt")); },
         "the link art/sub/z.txt" + kLink},
        {"links in name order",
         [](const TempFolder& f) {
             fs::create_directory_symlink(".", f.Path("a/zz"));
             fs::create_directory_symlink(".", f.Path("a/art/b"));
         },
         "the link art/b" + kLink},
        {"a FIFO",
         [](const TempFolder& f) { ASSERT_EQ(mkfifo(f.Path("a/art/p").c_str(), 0600), 0); },
         "the FIFO art/p: an asset folder holds only folders and plain files; remove it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        folder.MakeFolder("a/art/sub");
        folder.WriteFile("a/config.txt", "kuid <kuid:12:1>\n");
        folder.WriteFile("a/art/sub/y.txt", "y");
        c.make(folder);
        const std::string refusal = ForeignEntryRefusal(folder.Path("a"), "F");
        EXPECT_EQ(refusal, c.refusal.empty() ? "" : "F holds " + c.refusal);
    }
}

TEST(AssetFolderRule, TheFolderItselfMayBeALinkOrMissing) {
    TempFolder folder;
    folder.MakeFolder("real");
    folder.WriteFile("real/config.txt", "kuid <kuid:12:1>\n");
    fs::create_directory_symlink(folder.Path("real"), folder.Path("linked"));
    EXPECT_EQ(ForeignEntryRefusal(folder.Path("linked"), "F"), "");
    EXPECT_EQ(ForeignEntryRefusal(folder.Path("missing"), "F"), "");
}

} // namespace
