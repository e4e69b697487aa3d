// The template data manager: value lists, personal details, the template merge, the keyed
// lists and mesh objects, and the singleton's failure when used before it was made.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "validation/darodi/container.h"
#include "validation/darodi/data_manager.h"
#include "validation/darodi/mesh_object.h"
#include "validation/darodi/tag.h"
#include "validation_test_support.h"

namespace {

using DAROdi::DataManager;
using validation_test::TempFolder;

// A data manager on its own template folder for one test.
class DataManagerTest : public ::testing::Test {
  protected:
    // Destroying the singleton after every test means the next test's CreateInstance never meets a
    // leftover manager. As ReadsPersonalDetailsAndSavesThemAtShutdown shows, destroying also
    // writes the personal details.
    void TearDown() override { DataManager::DestroyInstance(); }
    // The temp root is passed with a trailing slash, the same form AMissingFolderLoadsNothing uses
    // for its own path.
    DataManager& Open() {
        DataManager::CreateInstance((folder.Root() + "/").c_str());
        return DataManager::Instance();
    }
    TempFolder folder;
};

// Copying the view into a std::string lets EXPECT_EQ compare contents with literals and print both
// sides when they differ.
std::string Text(const Kiv::PString& text) {
    return std::string(text.View());
}

// Each line splits at its first blank into key and value. "lonely" has no blank and gets an empty
// value. " leading blank" gets an empty key. "trailing \n" keeps the "\n" as its value, because
// the blank sits just before the line end. "UK ...\r\n" loses its line end.
TEST_F(DataManagerTest, SplitsEachValueLineAtItsFirstBlank) {
    folder.Write("lines.txt", "XC Coal wagons\n"
                              "UK United Kingdom of it\r\n"
                              "lonely\n"
                              " leading blank\n"
                              "trailing \n"
                              "last-without-end");
    const DAROdi::ValueList* list = Open().FindValueList(Kiv::PString("lines.txt"));
    ASSERT_NE(list, nullptr);
    struct Row {
        const char* key;
        const char* value;
    };
    const Row expected[] = {{"XC", "Coal wagons"}, {"UK", "United Kingdom of it"},
                            {"lonely", ""},        {"", "leading blank"},
                            {"trailing", "\n"},    {"last-without-end", ""}};
    ASSERT_EQ(list->size(), std::size(expected));
    for (size_t i = 0; i < list->size(); ++i) {
        EXPECT_EQ(Text((*list)[i].key), expected[i].key) << i;
        EXPECT_EQ(Text((*list)[i].value), expected[i].value) << i;
    }
}

// The first read stops after 255 bytes, all 'a' with no blank, so that entry is a key alone. The
// remaining 300 - 255 = 45 'a' plus " tail" form the second line, which splits into a 45-byte key
// and "tail".
TEST_F(DataManagerTest, ALongLineIsReadIn255ByteParts) {
    folder.Write("long.txt", std::string(300, 'a') + " tail\n");
    const DAROdi::ValueList* list = Open().FindValueList(Kiv::PString("long.txt"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0].key.Length(), 255u);
    EXPECT_EQ(Text((*list)[1].key), std::string(45, 'a'));
    EXPECT_EQ(Text((*list)[1].value), "tail");
}

// A folder entry ("middle") and a file that cannot be opened are skipped without ending the scan,
// so the readable files still load.
TEST_F(DataManagerTest, SkipsEntriesThatAreNoReadableFile) {
    folder.Write("first.txt", "a 1\n");
    folder.Write("middle/inner.txt", "b 2\n");
    folder.Write("secret.txt", "c 3\n");
    folder.Write("zlast.txt", "d 4\n");
    chmod(folder.Path("secret.txt").c_str(), 0);
    // Root can open a file of mode 0, so the expectation for secret.txt follows whether this
    // process really fails to read it.
    const bool unreadable = std::ifstream(folder.Path("secret.txt")).fail(); // not as root
    DataManager& manager = Open();
    EXPECT_NE(manager.FindValueList(Kiv::PString("first.txt")), nullptr);
    EXPECT_EQ(manager.FindValueList(Kiv::PString("middle")), nullptr);
    EXPECT_EQ(manager.FindValueList(Kiv::PString("secret.txt")) == nullptr, unreadable);
    EXPECT_NE(manager.FindValueList(Kiv::PString("zlast.txt")), nullptr);
    // Even with no newFormTemplate.txt in the folder, the template names still end in "bridge".
    EXPECT_EQ(Text(manager.NewFormTemplateNames().back()), "bridge");
}

// The file's two lines are lower-cased and lose both "\r\n" and "\n" endings. "bridge" is then
// appended after them, giving three names.
TEST_F(DataManagerTest, NewFormTemplatesAreLowerCasedWithBridgeLast) {
    folder.Write("newFormTemplate.txt", "Scenery\r\nTRAINCAR\n");
    const auto& names = Open().NewFormTemplateNames();
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(Text(names[0]), "scenery");
    EXPECT_EQ(Text(names[1]), "traincar");
    EXPECT_EQ(Text(names[2]), "bridge");
}

TEST_F(DataManagerTest, AMissingFolderLoadsNothing) {
    DataManager::CreateInstance(folder.Path("absent/").c_str());
    DataManager& manager = DataManager::Instance();
    EXPECT_TRUE(manager.ValueLists().empty());
    EXPECT_TRUE(manager.NewFormTemplateNames().empty());
    manager.MergeTemplates();
    EXPECT_TRUE(manager.GetMergedTemplates().IsNull());
}

// With no details file, isInputBoxOn defaults to true and is saved as the integer 1. The directory
// loop checks that only personalDetails.txt remains, so the companion file is gone after its
// rename.
TEST_F(DataManagerTest, WithoutPersonalDetailsTheInputBoxIsOnAndSavedAsOne) {
    DataManager& manager = Open();
    EXPECT_TRUE(manager.personalDetails.isInputBoxOn);
    EXPECT_TRUE(manager.personalDetails.author.IsEmpty());
    manager.personalDetails.author = Kiv::PString("Ann Author");
    ASSERT_TRUE(manager.SavePersonalDetails());
    ACSChunkRef saved;
    ASSERT_TRUE(saved.LoadFromFile(folder.Root().c_str(), "personalDetails.txt", "txt", true));
    EXPECT_EQ(saved.GetNamedTagAsInt(Kiv::PString("isinputboxon"), -1), 1);
    EXPECT_EQ(saved.GetNamedTag(Kiv::PString("author")), Kiv::String("Ann Author"));
    // Written through a companion file that is renamed into place.
    for (const auto& entry : std::filesystem::directory_iterator(folder.Root()))
        EXPECT_EQ(entry.path().filename(), "personalDetails.txt");
}

// Only website is changed in memory, and DestroyInstance alone writes it out. The false input-box
// flag read from the file is written back as 0.
TEST_F(DataManagerTest, ReadsPersonalDetailsAndSavesThemAtShutdown) {
    folder.Write("personalDetails.txt", "author \"Bo\"\nemail \"bo@example.org\"\n"
                                        "license \"free\"\nisinputboxon 0\n");
    DataManager& manager = Open();
    EXPECT_EQ(Text(manager.personalDetails.author), "Bo");
    EXPECT_EQ(Text(manager.personalDetails.email), "bo@example.org");
    EXPECT_EQ(Text(manager.personalDetails.license), "free");
    EXPECT_FALSE(manager.personalDetails.isInputBoxOn);
    manager.personalDetails.website = Kiv::PString("example.org");
    DataManager::DestroyInstance();
    ACSChunkRef saved;
    ASSERT_TRUE(saved.LoadFromFile(folder.Root().c_str(), "personalDetails.txt", "txt", true));
    EXPECT_EQ(saved.GetNamedTag(Kiv::PString("website")), Kiv::String("example.org"));
    EXPECT_EQ(saved.GetNamedTagAsInt(Kiv::PString("isinputboxon"), -1), 0);
}

TEST_F(DataManagerTest, SavingUnchangedDetailsLeavesTheFileInPlace) {
    DataManager& manager = Open();
    manager.personalDetails.author = Kiv::PString("Ann Author");
    ASSERT_TRUE(manager.SavePersonalDetails());
    // A rename into place gives the file a new inode. An unchanged inode therefore means the
    // second save wrote nothing, and a changed one means the edited author replaced the file.
    const auto inode = [&] {
        struct stat status {};
        stat(folder.Path("personalDetails.txt").c_str(), &status);
        return status.st_ino;
    };
    const ino_t first = inode();
    ASSERT_TRUE(manager.SavePersonalDetails());
    EXPECT_EQ(inode(), first); // nothing written: no companion file renamed into place
    manager.personalDetails.author = Kiv::PString("Bo");
    ASSERT_TRUE(manager.SavePersonalDetails());
    EXPECT_NE(inode(), first);
    ACSChunkRef saved;
    ASSERT_TRUE(saved.LoadFromFile(folder.Root().c_str(), "personalDetails.txt", "txt", true));
    EXPECT_EQ(saved.GetNamedTag(Kiv::PString("author")), Kiv::String("Bo"));
}

TEST_F(DataManagerTest, ALaterTemplateReplacesAnEarlierOneAndMovesToTheEnd) {
    folder.Write("inheritance.txt", "base\n{\n  top-level 0\n}\n");
    folder.Write("kind.txt", "scenery\n{\n  top-level 1\n}\ntraincar\n{\n  top-level 1\n}\n");
    folder.Write("container.txt", "scenery\n{\n  savingname \"from-container\"\n}\nplain 5\n");
    DataManager& manager = Open();
    manager.MergeTemplates();
    const ACSChunkRef merged = manager.GetMergedTemplates();
    ASSERT_EQ(merged.CountTags(), 4);
    const char* order[] = {"base", "traincar", "scenery", "plain"};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(Text(merged.GetIndexedTagName(i)), order[i]);
    const ACSChunkRef scenery = merged.GetNamedSoup(Kiv::PString("scenery"));
    EXPECT_EQ(scenery.GetNamedTag(Kiv::PString("savingname")), Kiv::String("from-container"));
    EXPECT_FALSE(scenery.HasTag(Kiv::PString("top-level")));
    // A value entry becomes an empty container.
    const ACSChunkRef plain = merged.GetNamedSoup(Kiv::PString("plain"));
    ASSERT_NE(plain.Get(), nullptr);
    EXPECT_EQ(plain.CountTags(), 0);
    // Merged once per process: a changed file is not read again.
    folder.Write("kind.txt", "other\n{\n}\n");
    manager.MergeTemplates();
    EXPECT_TRUE(manager.GetMergedTemplates().IsSameNode(merged));
}

// This mesh object reports one attachment name and an empty file path. That is all the manager's
// "mesh-table" lookup needs from it.
class NamedMesh : public DAROdi::MeshObject {
  public:
    explicit NamedMesh(const char* attachment) : attachment_(attachment) {}
    std::vector<Kiv::PString> GetAttachmentNames() const override { return {attachment_}; }
    Kiv::File::Path GetFilePath() const override { return Kiv::File::Path(); }

  private:
    Kiv::PString attachment_;
};

// A container's name is matched in the key lists it was registered under, and its mesh's
// attachment names under "mesh-table". Once the container is destroyed, it is gone from both keys
// and its mesh is destroyed too, so GetCurrentMesh turns null.
TEST_F(DataManagerTest, ListsFilesByContainerNameOrMeshAttachment) {
    DataManager& manager = Open();
    const Kiv::PString queues("queues");
    auto box = std::make_unique<DAROdi::Container>();
    box->name = Kiv::PString("queue0");
    manager.RegisterListItemA(queues, box.get());
    manager.RegisterListItemA(Kiv::PString("other"), box.get());
    manager.AddContainerMesh(box.get(), std::make_unique<NamedMesh>("a.door"));
    EXPECT_TRUE(manager.IsFileListed(Kiv::PString("queue0"), queues));
    EXPECT_FALSE(manager.IsFileListed(Kiv::PString("queue0"), Kiv::PString("mesh-table")));
    EXPECT_TRUE(manager.IsFileListed(Kiv::PString("a.door"), Kiv::PString("mesh-table")));
    EXPECT_NE(manager.GetCurrentMesh(), nullptr);
    // A deleted container leaves every key and its mesh goes.
    box.reset();
    EXPECT_TRUE(manager.ListItemsA(queues).empty());
    EXPECT_TRUE(manager.ListItemsA(Kiv::PString("other")).empty());
    EXPECT_FALSE(manager.IsFileListed(Kiv::PString("queue0"), Kiv::PString("other")));
    EXPECT_FALSE(manager.IsFileListed(Kiv::PString("a.door"), Kiv::PString("mesh-table")));
    EXPECT_EQ(manager.GetCurrentMesh(), nullptr);
}

// Registering one tag twice leaves a single entry in the attachment list but two in the unique
// list. Destroying the tag clears both lists.
TEST_F(DataManagerTest, ADeletedTagLeavesTheAttachmentLists) {
    DataManager& manager = Open();
    auto tag = std::make_unique<DAROdi::Tag>();
    manager.RegisterAttachmentTag(tag.get());
    manager.RegisterAttachmentTag(tag.get());
    manager.RegisterUniqueAttachmentTag(tag.get());
    manager.RegisterUniqueAttachmentTag(tag.get());
    EXPECT_EQ(manager.AttachmentTags().size(), 1u);
    EXPECT_EQ(manager.UniqueAttachmentTags().size(), 2u);
    tag.reset();
    EXPECT_TRUE(manager.AttachmentTags().empty());
    EXPECT_TRUE(manager.UniqueAttachmentTags().empty());
}

// The "threadsafe" style runs the death test in a freshly started copy of the test binary. The
// child therefore has no manager, and Instance exits with code 1 and this message.
TEST(DataManagerInstance, UseBeforeCreationEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(DataManager::Instance(), ::testing::ExitedWithCode(1),
                "DataManager::Instance> datamanger not initialised");
}

} // namespace
