// `setlanguage` and `registeraccount` against the in-process stand-in daemon: the
// settings requests and their payloads, and the failures of reading and writing, those the
// daemon's note tells among them.
#include "command_test_support.h"

#include "foundation/soup/binary_file.h"

namespace {

// The code is stored lower-cased whatever case it was typed in.
TEST_F(CommandTest, SetLanguageStoresTheLowerCasedCode) {
    const std::pair<const char*, const char*> cases[] = {
        {"FR", "fr"}, {"us", "us"}, {"Hu", "hu"}, {"uK", "uk"}};
    for (const auto& [typed, stored] : cases) {
        ForgetPayloads();
        Answer(103, {});
        EXPECT_EQ(Run({"setlanguage", typed}), 0) << typed;
        EXPECT_EQ(OnlyPayload(103), Concat({PStr("internet"), PStr("language"), PStr(stored)}));
        EXPECT_TRUE(LogLines().empty());
    }
    // The language was not stored: a lost link fails the command, which says why.
    TakeLinkDown();
    EXPECT_EQ(Run({"setlanguage", "DE"}), -1);
    EXPECT_EQ(LogLines(), (std::vector<std::string>{
                              "- <NULL> : Unable to store the language 'de'.",
                              "- <NULL> : The connection to the asset database was lost during "
                              "setlanguage, before the daemon answered."}));
}

// The daemon answers a change it did not store with a note of an error saying why: the
// command fails, the note first, then what was not stored.
TEST_F(CommandTest, SettingsTheDaemonDidNotStoreFailTheCommand) {
    Answer(100, SoupBytes(ACSChunkRef()));
    for (const int32_t id : {101, 103}) {
        AnswerEach(id, [](const DaemonRequest& request, DaemonResponse& response) {
            const Bytes entries = Concat({Le32(0), Le32(1), Le32(3), Str("Store held."), Le32(0)});
            response.notes.push_back({3, Concat({Le32(request.transactionId), entries}), {}});
        });
    }
    const struct {
        std::vector<const char*> words;
        const char* error;
    } cases[] = {
        {{"setlanguage", "DE"}, "- <NULL> : Unable to store the language 'de'."},
        {{"registeraccount", "cli user", "clipw"}, "- <NULL> : Unable to write internet settings."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.words), -1) << c.words[0];
        EXPECT_EQ(LogLines(), (std::vector<std::string>{"- <NULL> : Store held.", c.error}))
            << c.words[0];
    }
    EXPECT_EQ(Payloads(101).size(), 1u);
    EXPECT_EQ(Payloads(103).size(), 1u);
}

// The other tags of the section survive; name and password keep their case.
TEST_F(CommandTest, RegisterAccountWritesNameAndPasswordIntoTheSection) {
    ACSChunkRef stored;
    stored.SetNamedTagString("language", "de");
    stored.SetNamedTagString("password", "old");
    Answer(100, SoupBytes(stored));
    Answer(101, {});
    EXPECT_EQ(Run({"registeraccount", "Alice", "S3cret Word"}), 0);
    EXPECT_EQ(OnlyPayload(100), PStr("internet"));
    ACSChunkRef expected;
    expected.SetNamedTagString("language", "de");
    expected.SetNamedTagString("username", "Alice");
    expected.SetNamedTagString("password", "S3cret Word");
    EXPECT_EQ(OnlyPayload(101), Concat({PStr("internet"), SoupBytes(expected)}));
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(CommandTest, RegisterAccountReportsTheSettingsRequestThatFailed) {
    AnswerEach(100, [](const DaemonRequest&, DaemonResponse& response) {
        response.reply = SoupBytes(ACSChunkRef());
    });
    AnswerEach(101, [](const DaemonRequest&, DaemonResponse& response) {
        response.fault = DaemonFault::kDropLink;
    });
    const std::string lost = "- <NULL> : The connection to the asset database was lost during "
                             "registeraccount, before the daemon answered.";
    EXPECT_EQ(Run({"registeraccount", "alice", "secret"}), -1);
    EXPECT_EQ(LogLines(),
              (std::vector<std::string>{"- <NULL> : Unable to write internet settings.", lost}));
    ASSERT_TRUE(WaitUntilDisconnected());
    EXPECT_EQ(Run({"registeraccount", "alice", "secret"}), -1);
    EXPECT_EQ(LogLines(),
              (std::vector<std::string>{"- <NULL> : Unable to read internet settings.", lost}));
    EXPECT_EQ(Payloads(101).size(), 1u);
}

} // namespace
