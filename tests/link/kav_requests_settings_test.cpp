// Settings, downloads and the online profile against the in-process stand-in daemon: the
// payload bytes written by hand, replies read back, answers with the link down, and the
// changes the daemon's note says were not stored.
#include "kav_requests_test_support.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "engine/log.h"
#include "foundation/results/results_log.h"
#include "foundation/soup/binary_file.h"
#include "support/temp_folder.h"

namespace {

// A single setting is sent as two PStrings, section then key. A write appends the value as a third
// PString.
TEST_F(KAVRequestsTest, SingleSettingsTravelAsPStrings) {
    Answer(102, PStr("de"));
    Answer(103, {});
    EXPECT_EQ(KAVClient::ReadSetting("internet", "language"), Kiv::PString("de"));
    EXPECT_EQ(OnlyPayload(102), Concat({PStr("internet"), PStr("language")}));
    EXPECT_TRUE(KAVClient::WriteSetting("internet", "language", "fr"));
    EXPECT_EQ(OnlyPayload(103), Concat({PStr("internet"), PStr("language"), PStr("fr")}));
    // An empty value travels as a lone zero word, and it reads back as empty text.
    Answer(102, PStr(""));
    EXPECT_TRUE(KAVClient::ReadSetting("internet", "missing").IsEmpty());
    TakeLinkDown();
    EXPECT_TRUE(KAVClient::ReadSetting("internet", "language").IsEmpty());
    EXPECT_FALSE(KAVClient::WriteSetting("internet", "language", "fr"));
}

TEST_F(KAVRequestsTest, SettingsSectionsTravelAsBinarySoups) {
    ACSChunkRef stored;
    stored.SetNamedTagString("username", "alice");
    Answer(100, SoupBytes(stored));
    Answer(101, {});
    ACSChunkRef read;
    EXPECT_TRUE(KAVClient::ReadSettings(read, "internet"));
    EXPECT_EQ(OnlyPayload(100), PStr("internet"));
    EXPECT_EQ(read.GetNamedTag("username"), "alice");

    // The soup is handed over by unique_ptr.
    auto held = std::make_unique<ACSChunkRef>();
    held->SetNamedTagString("password", "x");
    EXPECT_TRUE(KAVClient::WriteSettingsSoup("internet", std::move(held)));
    EXPECT_TRUE(KAVClient::WriteSettingsSoup("internet", std::make_unique<ACSChunkRef>()));
    // A null soup and an empty soup both send an empty soup, as the expected payloads below show.
    EXPECT_TRUE(KAVClient::WriteSettingsSoup("internet", nullptr));
    ACSChunkRef expected;
    expected.SetNamedTagString("password", "x");
    const Bytes none = Concat({PStr("internet"), SoupBytes(ACSChunkRef())});
    EXPECT_EQ(Payloads(101),
              (std::vector<Bytes>{Concat({PStr("internet"), SoupBytes(expected)}), none, none}));
}

TEST_F(KAVRequestsTest, SettingsSectionsFailWithTheLinkDown) {
    TakeLinkDown();
    ACSChunkRef read;
    EXPECT_FALSE(KAVClient::ReadSettings(read, "internet"));
    // A failed read leaves the output soup null.
    EXPECT_TRUE(read.IsNull());
    EXPECT_FALSE(KAVClient::WriteSettings("internet"));
    auto held = std::make_unique<ACSChunkRef>();
    held->SetNamedTagString("password", "x");
    EXPECT_FALSE(KAVClient::WriteSettingsSoup("internet", std::move(held)));
}

// The changes whose replies carry nothing are judged by the daemon's note: one that holds an
// error (a change the daemon did not store) answers false, also when the caller gives no log,
// and reaches the caller's log; a note of a warning alone, or none, answers true.
TEST_F(KAVRequestsTest, ChangesTheDaemonDidNotStoreAnswerFalse) {
    // The hooks below record no payloads. Only the reply value and the note matter here.
    const struct {
        int32_t id;
        std::function<bool(ResultsLog*)> write;
    } writes[] = {
        {101,
         [](ResultsLog* log) {
             auto held = std::make_unique<ACSChunkRef>();
             held->SetNamedTagString("username", "ann");
             return KAVClient::WriteSettingsSoup("internet", std::move(held), log);
         }},
        {101, [](ResultsLog* log) { return KAVClient::WriteSettings("internet", log); }},
        {103,
         [](ResultsLog* log) {
             return KAVClient::WriteSetting("internet", "language", "de", log);
         }},
        {54,
         [](ResultsLog* log) { return KAVClient::SetAssetKeywords(KUID(5, 7, 0), "coal", log); }},
    };
    // Each write is run against each note in this table. A write counts as stored unless the note
    // holds an error.
    const struct {
        int32_t kind; // of the note's one entry; 0: no note
        bool stored;
    } notes[] = {{0, true}, {ResultsLogKind::Warning, true}, {ResultsLogKind::Error, false}};
    for (const auto& write : writes) {
        for (const auto& note : notes) {
            // The kind is cast to an unsigned word for Le32 and captured by value, since the hook
            // outlives this loop pass.
            const auto kind = static_cast<uint32_t>(note.kind);
            server_->SetHook(write.id, [kind](const DaemonRequest& request,
                                              DaemonResponse& response) {
                // With kind 0 there is no note and no reply set.
                if (kind == 0) return;
                // A results log: version 0, one entry: kind, text, no subject.
                const Bytes entries = Concat({Le32(0), Le32(1), Le32(kind), Str("held"), Le32(0)});
                // The note starts with the request's transaction id, so the client ties it to this
                // write.
                response.notes.push_back({3, Concat({Le32(request.transactionId), entries}), {}});
            });
            ResultsLog log;
            EXPECT_EQ(write.write(&log), note.stored) << write.id << " " << note.kind;
            // The note's one entry reaches the caller's log.
            EXPECT_EQ(log.EntryCount(), note.kind == 0 ? 0 : 1) << write.id << " " << note.kind;
            // The same answer must come back when the caller gives no log.
            EXPECT_EQ(write.write(nullptr), note.stored) << write.id << " " << note.kind;
        }
    }
}

// As an example, Le64 writes the low word first, so this handle goes out as the bytes 01 00 00 00
// 02 00 00 00.
const Bytes kFetchHandle = Le64(0x0000000200000001ull);

// Request 230 starts the fetch and returns the handle, 232 polls it, and 231 closes it.
TEST_F(KAVRequestsTest, DownloadIsPolledUntilDoneThenAnsweredFromTheRecord) {
    UrlRecord url;
    ASSERT_TRUE(UrlRecord::Parse("http://example.test/page", url));
    Answer(230, kFetchHandle);
    Answer(231, {});
    // The first poll reply begins with a zero byte, so the fetch reads as not done.
    Answer(232, Concat({Byte(0), Le32(1), Le32(0), Le32(3), Str(""), PStr("")}));
    KAVUrlFetch* fetch = KAVClient::StartUrlFetch(url, 2);
    EXPECT_EQ(OnlyPayload(230), Concat({Byte(0), PStr(std::string(UrlRecord::ToString(url).View())),
                                        Le32(2), Le32(0xFFFFFFFF), SoupBytes(ACSChunkRef())}));
    EXPECT_FALSE(fetch->IsDone());
    // Answer replaces the hook, but payloads_ keeps the earlier poll, so both polls are counted
    // below.
    Answer(232, Concat({Byte(1), Le32(1), Le32(200), Le32(3), Str("/tmp/page"), PStr("OK")}));
    EXPECT_TRUE(fetch->IsDone());
    EXPECT_EQ(fetch->GetStatus(), 200);
    Kiv::File::Path path;
    Kiv::PString text;
    EXPECT_TRUE(fetch->GetResult(path, text));
    EXPECT_EQ(path, Kiv::File::Path("/tmp/page"));
    EXPECT_EQ(text, Kiv::PString("OK"));
    // There are exactly two polls, one for each IsDone call. GetStatus and GetResult send nothing
    // and read what the last poll stored.
    EXPECT_EQ(Payloads(232), (std::vector<Bytes>{kFetchHandle, kFetchHandle}));
    KAVUrlFetch::Close(fetch);
    EXPECT_EQ(OnlyPayload(231), kFetchHandle);
    // Close is also called with null.
    KAVUrlFetch::Close(nullptr);
}

// A short poll reply reads as done, so a broken daemon cannot keep the caller polling.
TEST_F(KAVRequestsTest, ShortPollReplyReadsAsDone) {
    Answer(230, kFetchHandle);
    Answer(231, {});
    // An empty reply is too short for a poll record.
    Answer(232, {});
    KAVUrlFetch* fetch = KAVClient::StartUrlFetch(UrlRecord(), 2);
    EXPECT_TRUE(fetch->IsDone());
    KAVUrlFetch::Close(fetch);
}

TEST_F(KAVRequestsTest, DownloadStartedWithTheLinkDownCarriesNoHandle) {
    TakeLinkDown();
    KAVUrlFetch* fetch = KAVClient::StartUrlFetch(UrlRecord(), 2);
    // With no link, the fetch holds handle -1, reads as not done, and has status 0.
    EXPECT_EQ(fetch->Handle(), -1);
    EXPECT_FALSE(fetch->IsDone());
    EXPECT_EQ(fetch->GetStatus(), 0);
    KAVUrlFetch::Close(fetch);
}

TEST_F(KAVRequestsTest, OnlineProfileAndCredential) {
    // Only the first String of the profile reply is checked.
    Answer(240, Concat({Str("main"), Str("a"), Str("b"), Le16(7), Str("c"), Le16(9)}));
    Answer(241, {});
    Answer(242, Str("s3cret"));
    EXPECT_EQ(KAVClient::GetOnlineProfile(), "main");
    KAVClient::NotifyLoginFailed();
    EXPECT_EQ(KAVClient::GetLoginCredential(), "s3cret");
    // All three requests send an empty payload.
    EXPECT_EQ(OnlyPayload(240), Bytes{});
    EXPECT_EQ(OnlyPayload(241), Bytes{});
    EXPECT_EQ(OnlyPayload(242), Bytes{});
    TakeLinkDown();
    EXPECT_EQ(KAVClient::GetOnlineProfile(), "");
    EXPECT_EQ(KAVClient::GetLoginCredential(), "");
}

// The credential is the user's secret: asking for it, and a refused login, log nothing of it.
TEST_F(KAVRequestsTest, CredentialIsNeverLogged) {
    // The log is sent to a file in a temporary folder so its text can be searched afterward.
    const test_support::TempFolder folder("kav_requests_credential");
    ASSERT_TRUE(folder.Ok());
    const std::string logPath = folder.Path("log.txt");
    Kiv::Options options;
    options.ProcessRaw(("-LogFile=" + logPath).c_str());
    ASSERT_TRUE(Kiv::Log::Init(options));
    Answer(241, {});
    Answer(242, Str("s3cret-Word"));
    EXPECT_EQ(KAVClient::GetLoginCredential(), "s3cret-Word");
    KAVClient::NotifyLoginFailed();
    // The log is shut down before the file is read, so whatever it wrote is in the file when it is
    // searched.
    Kiv::Log::Shutdown();
    std::ifstream in(logPath);
    std::stringstream text;
    text << in.rdbuf();
    // The search is for the prefix "s3cret", so even part of the credential appearing in the log
    // fails the test.
    EXPECT_EQ(text.str().find("s3cret"), std::string::npos);
}

} // namespace
