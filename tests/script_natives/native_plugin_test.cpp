// Native plug-ins through the loader: a plug-in from the installation's plug-in folder is
// initialised once without arguments and answers calls with the texts passed; names that
// are not plain file names, missing files and refusing entry points load nothing and are
// logged; every interface object is released again.
#include "script_natives/native_plugin_loader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gs_runtime_test_support.h"
#include "link/kav/kav_user_data.h"
#include "script_runtime/gs_log.h"
#include "support/test_paths.h"

namespace {

// Each test starts with an empty collected log, the installation path pointing at the test plug-in
// folder and a fresh context; the destructor then checks that the live interface-object count is
// back where it started.
class NativePluginTest : public ::testing::Test {
  protected:
    // The log is cleared and hooked before anything loads, so a test sees only the lines its own
    // calls produced.
    NativePluginTest() {
        gstest::LogLines().clear();
        SetGSLogHook(gstest::CollectLog);
        KAVUserData::SetInstallPath(Kiv::File::Path(test_support::PluginInstallation().c_str()));
        // The count is taken before the context is allocated, and the destructor releases the
        // context before comparing, so the context itself must also be freed for the counts to
        // match.
        liveBefore_ = ZRILiveObjectCount();
        context_ = ZRIAllocContext();
    }
    ~NativePluginTest() override {
        ZRIRelease(context_);
        EXPECT_EQ(ZRILiveObjectCount(), liveBefore_) << "every interface object is released";
        KAVUserData::Clear();
        SetGSLogHook(nullptr);
    }
    // Joins the collected lines so that a failed assertion shows what the loader logged.
    static std::string Logged() {
        std::string text;
        for (const std::string& line : gstest::LogLines())
            text += "\n  log: " + line;
        return text;
    }
    // Calls the plug-in's "Inits" function with no texts; the tests parse the answer with
    // std::stoi, so an answer that is not a number throws.
    std::string Inits(ZRIObject* plugin) { return CallNativePlugin(plugin, "Inits", {}); }

    ZRIObject* context_ = nullptr;
    int32_t liveBefore_ = 0;
};

TEST_F(NativePluginTest, APluginIsInitialisedOnceWithoutArguments) {
    ZRIObject* plugin = LoadNativePlugin(context_, "zri_test_plugin");
    ASSERT_NE(plugin, nullptr) << Logged();
    // Only a lower bound is checked on the first answer; the exact rule is checked by the second
    // load.
    const int inits = std::stoi(Inits(plugin));
    EXPECT_GE(inits, 1);
    ZRIObject* again = LoadNativePlugin(context_, "zri_test_plugin");
    ASSERT_NE(again, nullptr);
    // A second load of the same name gives a separate object, and its Inits answer is one higher,
    // so each object is released on its own below.
    EXPECT_EQ(std::stoi(Inits(again)), inits + 1) << "each load runs Init once";
    ZRIRelease(again);
    ZRIRelease(plugin);
}

TEST_F(NativePluginTest, CallsPassTheTextsAndBringBackOnlyStrings) {
    ZRIObject* plugin = LoadNativePlugin(context_, "zri_test_plugin");
    ASSERT_NE(plugin, nullptr) << Logged();
    struct Case {
        const char* function;
        std::vector<const char*> texts;
        std::string answer;
    };
    // "Describe" answers the count of texts, a colon, then the texts joined by commas, with a null
    // text shown as "null": {"a", nullptr, ""} gives "3:a,null,". An "Array" result and an unknown
    // function both come back as the empty string.
    const Case cases[] = {
        {"Describe", {}, "0:"},
        {"Describe", {"a", nullptr, ""}, "3:a,null,"},
        {"Array", {"a"}, ""},
        {"Missing", {}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CallNativePlugin(plugin, c.function, c.texts), c.answer) << c.function;
    ZRIRelease(plugin);
}

TEST_F(NativePluginTest, NamesThatAreNotPlainFileNamesLoadNothing) {
    for (const char* name :
         {"", "/", "../x", "a/b", "a\\b", "c:x", "..", "x..y", "/tmp/zri_test_plugin"}) {
        gstest::LogLines().clear();
        EXPECT_EQ(LoadNativePlugin(context_, name), nullptr) << name;
        ASSERT_EQ(gstest::LogLines().size(), 1u) << name;
        EXPECT_EQ(gstest::LogLines()[0],
                  std::string("LoadNativePlugin> refused the plug-in name '") + name + "'");
    }
    EXPECT_TRUE(IsNativePluginNameSafe("my.plugin"));
}

TEST_F(NativePluginTest, FilesThatGiveNoPluginLoadNothing) {
    // A plug-in whose entry point refuses and a file that does not exist both load nothing and
    // leave one log line each.
    for (const char* name : {"zri_refusing_plugin", "no_such_plugin"}) {
        gstest::LogLines().clear();
        EXPECT_EQ(LoadNativePlugin(context_, name), nullptr) << name;
        EXPECT_EQ(gstest::LogLines().size(), 1u) << name;
    }
    // Without an installation path, even the plug-in that loads above gives nothing.
    KAVUserData::Clear();
    EXPECT_EQ(LoadNativePlugin(context_, "zri_test_plugin"), nullptr) << "no installation";
}

TEST_F(NativePluginTest, PluginBlocksAreCountedUntilFreed) {
    const int64_t before = NativePluginAllocatedBytes();
    void* block = NativePluginAlloc(100);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(NativePluginAllocatedBytes(), before + 100);
    NativePluginFree(block);
    // Freeing a null block leaves the tally as it was, and logging a null string adds no line.
    NativePluginFree(nullptr);
    EXPECT_EQ(NativePluginAllocatedBytes(), before);

    ZRIObject* text = ZRIAllocString("said");
    gstest::LogLines().clear();
    NativePluginLogString(text);
    NativePluginLogString(nullptr);
    EXPECT_EQ(gstest::LogLines(), std::vector<std::string>{"said"});
    ZRIRelease(text);
}

} // namespace
