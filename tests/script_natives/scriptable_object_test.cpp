// Scriptable objects (through library objects): the custom-script template, what setting a
// text does, a custom text that compiles and one that does not, a compile without a
// user-data folder, and an instance of another class at stage 2.
#include <gtest/gtest.h>

#include <filesystem>

#include "library_support.h"
#include "script_natives/custom_script_text.h"
#include "world_list_support.h"

namespace {

using librarytest::LibraryTest;
using librarytest::TestContext;

// A script library with two classes. ScriptedLibrary counts its Init calls in inits, and
// OtherLibrary is the unrelated class used at stage 2.
constexpr const char* kSource = R"(include "library.gs"
class ScriptedLibrary isclass Library {
  int inits;
  public void Init(Asset asset) { inits = inits + 1; }
  public int Inits() { return inits; }
};
class OtherLibrary isclass Library {
};
)";

// A custom text deriving from ScriptedLibrary. Its Init calls inherited, so a compile that runs
// Init once leaves inits at 1.
constexpr const char* kGoodText = R"(include "Kodrin.gs"
include "customlib.gs"
class CustomObject isclass ScriptedLibrary
{
  public void Init(Asset self) { inherited(self); }
};
)";

// The KUID under which the fixture registers its library spec.
const KUID kLibraryKUID(414100, 70, 0);

// With an empty class and file, the template includes gs.gs and derives from GameObject. A file
// ending in ".gsl" is included with ".gs" instead.
TEST(CustomScriptTextTest, TheTemplateIsThirteenLines) {
    EXPECT_EQ(
        CustomScriptTemplate("", ""),
        "include \"Kodrin.gs\"\n\ninclude \"gs.gs\"\n\nclass CustomObject isclass GameObject\n{\n"
        "  public void Init(Asset self)\n  {\n    inherited(self);\n    //...\n  }\n};\n\n");
    EXPECT_EQ(CustomScriptTemplate("Vehicle", "scripts/loco.gsl"),
              "include \"Kodrin.gs\"\n\ninclude \"scripts/loco.gs\"\n\nclass CustomObject isclass "
              "Vehicle\n{\n"
              "  public void Init(Asset self)\n  {\n    inherited(self);\n    //...\n  }\n};\n\n");
    // Spaces, tabs, carriage returns and newlines count as blank.
    for (const char* blank : {"", " \t\r\n", "\n\n"})
        EXPECT_TRUE(IsBlankScriptText(blank)) << blank;
    // A vertical tab or a form feed makes the text non-blank, as does any visible character.
    for (const char* text : {"x", " \v", "\f"})
        EXPECT_FALSE(IsBlankScriptText(text)) << text;
}

class ScriptableObjectTest : public LibraryTest {
  protected:
    // The library is compiled, a spec naming ScriptedLibrary is registered, and the object is
    // fetched through a new context. Its Init has then run once.
    void SetUp() override {
        SetUpLibrary("customlib", kSource);
        Spec(kLibraryKUID, "ScriptedLibrary");
        library_ = NewContext().GetScriptLibrary(kLibraryKUID);
        ASSERT_NE(library_, nullptr);
    }
    // The temporary files of the custom compile left in the cache folder.
    static int TemporaryFiles() {
        // Normalize() puts the cache path into a form std::filesystem can check.
        Kiv::File::Path folder = KAVUserData::GetCacheFolder();
        folder.Normalize();
        const std::filesystem::path cache(folder.c_str());
        EXPECT_TRUE(std::filesystem::is_directory(cache)) << cache;
        // The two bools add up to a count from 0 to 2.
        return std::filesystem::exists(cache / "temp_object.gs") +
               std::filesystem::exists(cache / "temp_object.gsl");
    }

    GSOLibrary* library_ = nullptr;
};

TEST_F(ScriptableObjectTest, SettingBlankTextOrTheTemplateKeepsTheAssetsClass) {
    // The template for this asset, built from its script class and file.
    const std::string asTemplate = CustomScriptTemplate("ScriptedLibrary", "customlib.gsl");
    // Without custom text, the script text reported is the template.
    EXPECT_EQ(library_->GetScriptText(), asTemplate);
    // Setting exactly the template stores no custom text.
    library_->SetScriptText(asTemplate);
    EXPECT_EQ(library_->GetCustomText(), "");
    library_->SetScriptText(" \t\r\n");
    EXPECT_EQ(library_->GetCustomText(), "");
    // Inits stays at 1 from the load, which shows that neither setting recompiled the script.
    EXPECT_EQ(CallInt(library_, "$int@ScriptedLibrary::Inits()"), 1) << "nothing was recompiled";
    library_->SetScriptText(kGoodText);
    EXPECT_EQ(library_->GetScriptText(), kGoodText);
    // Blank text after a custom text clears it, and the template returns.
    library_->SetScriptText("\n \n");
    EXPECT_EQ(library_->GetCustomText(), "") << "blank text clears";
    EXPECT_EQ(library_->GetScriptText(), asTemplate);
}

// A spec that names no script class or file offers the template on GameObject and gs.gs.
TEST_F(ScriptableObjectTest, WithoutAScriptTheTemplateDerivesFromGameObject) {
    ACSChunkRef config;
    // The config names no script class or file, only the kind.
    config.SetNamedTagString("kind", "library");
    const SpecRef spec = SpecRef::Adopt(manager_.CreateSpec(Kiv::PString(), folder_.Path().c_str(),
                                                            "bare", config, KUID(414100, 71, 0)));
    // The object is built straight from the spec with no script context, only to read its text.
    GSOLibrary* bare = GSOLibrary::Create(static_cast<GSOLibrarySpec&>(*spec.Get()), nullptr);
    EXPECT_EQ(
        bare->GetScriptText(),
        "include \"Kodrin.gs\"\n\ninclude \"gs.gs\"\n\nclass CustomObject isclass GameObject\n{\n"
        "  public void Init(Asset self)\n  {\n    inherited(self);\n    //...\n  }\n};\n\n");
    // The object made by Create is deleted by the test.
    delete bare;
}

TEST_F(ScriptableObjectTest, AGoodCustomTextRunsInitOnceAndLeavesNoTemporaryFile) {
    library_->SetScriptText(kGoodText);
    // On failure, the log text shows the compiler's messages.
    ASSERT_FALSE(library_->HasFailed()) << LogText();
    const GSScriptInstance* instance = GSInstanceOf(library_->GetInstance());
    ASSERT_NE(instance, nullptr);
    EXPECT_STREQ(instance->Class()->Name(), "CustomObject");
    // Init ran once, through CustomObject's inherited call into ScriptedLibrary.
    EXPECT_EQ(CallInt(library_, "$int@ScriptedLibrary::Inits()"), 1);
    EXPECT_NE(library_->GetRouter(), nullptr);
    // The compile's temporary source and library files are removed once it succeeds.
    EXPECT_EQ(TemporaryFiles(), 0);
}

TEST_F(ScriptableObjectTest, AFailingCustomTextLeavesTheObjectFailedDetachedAndOffTheRouter) {
    // The base class does not exist, so the compile fails.
    library_->SetScriptText("class CustomObject isclass NoSuchClass {};\n");
    EXPECT_TRUE(library_->HasFailed());
    EXPECT_EQ(library_->GetInstance(), nullptr);
    EXPECT_EQ(library_->GetRouter(), nullptr);
    // The temporary files are removed on failure too.
    EXPECT_EQ(TemporaryFiles(), 0);
}

// Without a user-data folder nothing is written below the working folder and the compile
// fails cleanly.
TEST_F(ScriptableObjectTest, WithoutAUserDataFolderACustomTextFails) {
    gstest::ScratchFolder working;
    const std::filesystem::path before = std::filesystem::current_path();
    // With the working folder changed, any file the compile wrongly wrote relative to it would
    // land in the scratch folder.
    std::filesystem::current_path(working.Path());
    // Clearing the user data leaves no cache folder to compile into.
    KAVUserData::Clear();
    library_->SetScriptText(kGoodText);
    EXPECT_TRUE(library_->HasFailed());
    EXPECT_TRUE(std::filesystem::is_empty(working.Path()));
    // The working folder is restored so that later tests are not affected.
    std::filesystem::current_path(before);
}

// The custom text travels as an int32 length and its bytes; a stream cut short changes
// nothing, where taking its empty text would throw the custom script away.
TEST_F(ScriptableObjectTest, TheCustomTextTravelsAsLengthAndBytesAndACutStreamKeepsIt) {
    library_->SetScriptText(kGoodText);
    worldtest::MemoryStream written;
    library_->WriteScriptText(written.Stream());
    const std::string text(kGoodText);
    // The expected stream is one 32-bit word holding the text's length, followed by the text's
    // bytes with no terminator.
    EXPECT_EQ(written.Contents(),
              worldtest::Join({worldtest::Words({static_cast<uint32_t>(text.size())}),
                               worldtest::Bytes(text.begin(), text.end())}));

    // A second object for the same KUID from a new context, which has no custom text yet.
    GSOLibrary* copy = NewContext().GetScriptLibrary(kLibraryKUID);
    ASSERT_NE(copy, nullptr);
    worldtest::MemoryStream read(written.Contents());
    // Reading the text makes the copy recompile with it.
    copy->ReadScriptText(read.Stream());
    ASSERT_FALSE(copy->HasFailed()) << LogText();
    EXPECT_STREQ(GSInstanceOf(copy->GetInstance())->Class()->Name(), "CustomObject")
        << "recompiled";

    // The stream claims 100 bytes but holds only two.
    worldtest::MemoryStream cut(worldtest::Join({worldtest::Words({100}), {'a', 'b'}}));
    copy->ReadScriptText(cut.Stream());
    // The cut read leaves the earlier custom text in place, and the object stays working.
    EXPECT_EQ(copy->GetCustomText(), text);
    EXPECT_FALSE(copy->HasFailed());
}

TEST_F(ScriptableObjectTest, AnInstanceOfAnotherClassIsDetachedByStage2) {
    GSLibrary* library = GSMachine::Get().GetLibraryByName("customlib.gsl");
    ASSERT_NE(library, nullptr);
    // The spec registered in SetUp, reused for an object of a different class.
    auto& spec = static_cast<GSOLibrarySpec&>(*specs_.front().Get());
    GSOLibrary* other = GSOLibrary::Create(spec, library_->GetScriptContext());
    // Attaching to OtherLibrary succeeds; the mismatch with the spec's class is only found later.
    ASSERT_TRUE(other->Attach(library->FindClass("OtherLibrary"), library_->GetScriptContext()));
    // Initialising reaches stage 2, which detaches the instance because its class is not the
    // spec's.
    other->EnsureInitialised();
    EXPECT_TRUE(other->HasFailed());
    EXPECT_EQ(other->GetInstance(), nullptr);
    // The object made by Create is deleted by the test.
    delete other;
}

} // namespace
