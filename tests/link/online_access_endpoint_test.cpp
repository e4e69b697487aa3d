// The online-access endpoint against a fake server (TME datagrams written byte by byte on
// loopback UDP) and the in-process stand-in daemon answering the profile, credential and
// login-address requests: logging in, the bandwidth limits, refused logins, the login
// address fetched when no credential is stored, direct messages stored and replayed, group
// traffic nobody follows, and the stored-message file.
#include "link/online/online_access_endpoint.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/options.h"
#include "online_access_fake_server.h"
#include "support/temp_folder.h"

using namespace onlinetest;

namespace {

// After a login with limit 40000, request 240 went out once with an empty payload and request 241
// never.
TEST_F(OnlineAccessEndpointTest, LogsInThroughHelloChallengeAndResult) {
    LogIn(40000);
    EXPECT_EQ(endpoint_->GetStatus(), OnlineAccessClientEndpoint::kLoggedIn);
    EXPECT_EQ(endpoint_->PerMessageLimit(), 40000.0f);
    EXPECT_EQ(OnlyPayload(240), Bytes{});
    EXPECT_EQ(Payloads(242).size(), 2u) << "once to connect, once to answer the challenge";
    EXPECT_TRUE(Payloads(241).empty());
}

// A login result that leaves a value out, or gives 0 or less, keeps the default: a limit of
// 0 would refuse every post, a keep-alive of 0 acknowledge on every tick.
struct LoginResultCase {
    // Names the instantiation; the generator below turns its spaces into underscores.
    const char* what;
    // The bytes placed after the error in the login result: a 32-bit limit, then a float
    // keep-alive, either of which may be left out.
    Bytes afterError;
    // The per-message limit expected after the login.
    float limit;
    // The keep-alive interval expected after the login.
    float keepAlive;
};

class OnlineLoginResultTest : public OnlineAccessEndpointTest,
                              public ::testing::WithParamInterface<LoginResultCase> {};

TEST_P(OnlineLoginResultTest, KeepsTheDefaultsForValuesItDoesNotGive) {
    LogInWithResult(GetParam().afterError);
    EXPECT_EQ(endpoint_->GetStatus(), OnlineAccessClientEndpoint::kLoggedIn);
    EXPECT_EQ(endpoint_->PerMessageLimit(), GetParam().limit);
    EXPECT_EQ(endpoint_->keepAliveInterval, GetParam().keepAlive);
}

// 0xFFFFFFFF read as a signed limit is -1 and, like 0, keeps the 32000 default; a limit given
// alone changes only the limit and leaves the keep-alive at 120.
INSTANTIATE_TEST_SUITE_P(
    Values, OnlineLoginResultTest,
    ::testing::Values(LoginResultCase{"nothing", {}, 32000.0f, 120.0f},
                      LoginResultCase{"zeros", Concat({Le32(0), Float32(0.0f)}), 32000.0f, 120.0f},
                      LoginResultCase{"negative", Concat({Le32(0xFFFFFFFFu), Float32(-5.0f)}),
                                      32000.0f, 120.0f},
                      LoginResultCase{"limit alone", Le32(1000), 1000.0f, 120.0f},
                      LoginResultCase{"both", Concat({Le32(500), Float32(30.0f)}), 500.0f, 30.0f}),
    [](const ::testing::TestParamInfo<LoginResultCase>& info) {
        // gtest test names allow no spaces, so "limit alone" becomes limit_alone.
        std::string name = info.param.what;
        for (char& c : name)
            if (c == ' ') c = '_';
        return name;
    });

// Posts made while the login runs answer 1 whatever their size, even the 40,000-byte one.
TEST_F(OnlineAccessEndpointTest, PostsAreMeasuredAgainstTheLimitsBeforeTheirSizeIsAdded) {
    LogIn(40000, [this] {
        EXPECT_EQ(endpoint_->PostMessage(KUID(1, 2, 0), Kiv::String("x"), ACSChunkRef(), 0), 1)
            << "not logged in yet";
        EXPECT_EQ(endpoint_->PostMessage(KUID(1, 2, 0), Kiv::String(std::string(40000, 'n')),
                                         ACSChunkRef(), 0),
                  1);
    });
    // A kind byte, the KUID, the name's length word and text, the empty body, the version and
    // the flag: 31,000 bytes with a name of this length.
    const size_t fixed = 1 + 8 + 4 + SoupBytes(ACSChunkRef()).size() + 4 + 1;
    // The name fills each post to exactly 31,000 bytes, under the 40,000 per-message limit.
    const Kiv::String name(std::string(31000 - fixed, 'n'));
    std::vector<int32_t> results;
    for (int i = 0; i < 4; ++i)
        results.push_back(endpoint_->PostMessage(KUID(1, 2, 0), name, ACSChunkRef(), 1));
    // The bucket after a minute shows a per-minute limit of 93,000 - 29,000 = 64,000. The third
    // post is checked at 62,000, below it, and accepted although it lifts the counter to 93,000;
    // the fourth is checked at 93,000 and refused with 4, its size not added.
    EXPECT_EQ(results, (std::vector<int32_t>{0, 0, 0, 4}));
    EXPECT_EQ(endpoint_->MinuteCounter(), 93000.0f);
    // The accepted posts go out on the tick; each datagram is two bytes longer than its
    // 31,000-byte message, and byte 2 carries the post's kind.
    TickAt(0.5f);
    const std::vector<Bytes> sent = server_udp_.Drain();
    ASSERT_EQ(sent.size(), 3u);
    for (const Bytes& datagram : sent) {
        EXPECT_EQ(datagram.size(), 2u + 31000u);
        EXPECT_EQ(datagram[2], 11);
    }
    // A minute later the bucket has drained by the per-minute limit.
    TickAt(60.5f);
    // 93,000 minus the 64,000 drained in a minute; at 29,000 the same post is accepted again.
    EXPECT_EQ(endpoint_->MinuteCounter(), 29000.0f);
    EXPECT_EQ(endpoint_->PostMessage(KUID(1, 2, 0), name, ACSChunkRef(), 1), 0);
}

// After 1001 accepted posts the next one answers 4, and MinuteCounter staying the same shows a
// refused post adds nothing to the bucket.
TEST_F(OnlineAccessEndpointTest, APostTheLinkRefusesCountsNothingAndAnswers4) {
    LogIn(40000);
    for (int i = 0; i < 1001; ++i)
        ASSERT_EQ(endpoint_->PostMessage(KUID(1, 2, 0), Kiv::String("m"), ACSChunkRef(), 0), 0);
    const float before = endpoint_->MinuteCounter();
    EXPECT_EQ(endpoint_->PostMessage(KUID(1, 2, 0), Kiv::String("m"), ACSChunkRef(), 0), 4);
    EXPECT_EQ(endpoint_->MinuteCounter(), before);
}

// Each case answers the three requests afresh, connects, waits for the first datagram and then
// sends a refusing message, after which status 3 has to follow. An error in the challenge refuses
// before request 241 goes out; an error in the result sends it once.
TEST_F(OnlineAccessEndpointTest, RefusedLogins) {
    struct Case {
        const char* what;
        Bytes message;
        size_t loginFailedRequests;
    };
    const Case cases[] = {
        {"challenge with an error", Concat({{1}, Str("no such user"), Str("")}), 0},
        {"result with an error", Concat({{3}, Str("bad credential")}), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Answer(240, kProfileReply);
        Answer(241, {});
        Answer(242, Str("s3cret"));
        // Cleared so that the count of request 241 covers only this case.
        payloads_.clear();
        ASSERT_TRUE(endpoint_->Connect(true));
        TickAt(0.5f);
        ASSERT_TRUE(server_udp_.Next().has_value());
        server_udp_.Send(c.message);
        EXPECT_TRUE(TickUntil([this] { return endpoint_->GetStatus() == 3; }));
        EXPECT_EQ(Payloads(241).size(), c.loginFailedRequests);
        // Disconnect, Drain and Restart reset the endpoint and the fake server for the next case.
        endpoint_->Disconnect();
        server_udp_.Drain();
        server_udp_.Restart();
    }
}

// The log goes to a file in a temporary folder so that the message Connect writes for an empty
// profile name can be read back after the log is shut down.
TEST_F(OnlineAccessEndpointTest, AnEmptyProfileSetsStatus0AndSaysSo) {
    const test_support::TempFolder folder("online_access_profile");
    ASSERT_TRUE(folder.Ok());
    const std::string logPath = folder.Path("log.txt");
    Kiv::Options options;
    options.ProcessRaw(("-LogFile=" + logPath).c_str());
    ASSERT_TRUE(Kiv::Log::Init(options));
    Answer(240, Str(""));
    EXPECT_FALSE(endpoint_->Connect(false));
    Kiv::Log::Shutdown();
    EXPECT_EQ(endpoint_->GetStatus(), OnlineAccessClientEndpoint::kNoProfile);
    // With no profile name Connect stops before request 242 is sent.
    EXPECT_TRUE(Payloads(242).empty());
    std::ifstream in(logPath);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("OnlineAccessClientEndpoint::Connect> empty profile name\n"),
              std::string::npos);
}

// An empty answer to request 242 sends Connect down the fetch path. While the first byte of the
// 232 answer is 0 the login stays pending; once it is 1 and 242 answers a credential, request 231
// gives back kFetchHandle and the next tick sends the hello.
TEST_F(OnlineAccessEndpointTest, WithoutACredentialTheLoginAddressIsFetchedThenItConnects) {
    Answer(240, kProfileReply);
    Answer(242, Str(""));
    Answer(230, kFetchHandle);
    Answer(232, Concat({Byte(0), Le32(1), Le32(0), Le32(3), Str(""), PStr("")}));
    EXPECT_FALSE(endpoint_->Connect(false));
    EXPECT_EQ(endpoint_->GetStatus(), OnlineAccessClientEndpoint::kConnecting);
    EXPECT_TRUE(endpoint_->HasPendingLogin());
    UrlRecord login;
    // The expected text of request 230 comes from UrlRecord's own parse and ToString rather than a
    // literal.
    ASSERT_TRUE(UrlRecord::Parse("vxlogin://", login));
    EXPECT_EQ(OnlyPayload(230),
              Concat({Byte(0), PStr(std::string(UrlRecord::ToString(login).View())), Le32(2),
                      Le32(0xFFFFFFFF), SoupBytes(ACSChunkRef())}));
    TickAt(1.0f);
    EXPECT_TRUE(endpoint_->HasPendingLogin()) << "the daemon has not handled it yet";
    // The handler stored a credential and the daemon reports the address handled.
    Answer(242, Str("s3cret"));
    Answer(232, Concat({Byte(1), Le32(1), Le32(0), Le32(3), Str(""), PStr("")}));
    TickAt(2.0f);
    EXPECT_FALSE(endpoint_->HasPendingLogin());
    EXPECT_EQ(OnlyPayload(231), kFetchHandle);
    TickAt(2.5f);
    const auto hello = server_udp_.Next();
    ASSERT_TRUE(hello.has_value());
    EXPECT_EQ((*hello)[2], 0) << "the hello";
}

// Two Disconnects give back the fetch handle through request 231 only once, which OnlyPayload
// checks, and the status ends Disconnected.
TEST_F(OnlineAccessEndpointTest, DisconnectReleasesThePendingLoginOnce) {
    Answer(240, kProfileReply);
    Answer(242, Str(""));
    Answer(230, kFetchHandle);
    EXPECT_FALSE(endpoint_->Connect(false));
    endpoint_->Disconnect();
    endpoint_->Disconnect();
    EXPECT_FALSE(endpoint_->HasPendingLogin());
    EXPECT_EQ(endpoint_->GetStatus(), OnlineAccessClientEndpoint::kDisconnected);
    EXPECT_EQ(OnlyPayload(231), kFetchHandle);
}

// The kind-10 message for KUID(5, 7, 1) does not reach the client registered as KUID(5, 7, 0) and
// is stored; the kind-11 one for KUID(6, 7, 2) is stored too and replayed to a KUID(6, 7, 0)
// client on AddClient, which drops the count from 2 to 1.
TEST_F(OnlineAccessEndpointTest, DirectMessagesWaitForTheirClientWhateverItsVersion) {
    LogIn(40000);
    RecordingClient registered(KUID(5, 7, 0));
    endpoint_->AddClient(&registered);
    ASSERT_TRUE(Deliver(DirectMessage(10, KUID(5, 7, 0), "to you")));
    ASSERT_TRUE(Deliver(DirectMessage(10, KUID(5, 7, 1), "another version")));
    ASSERT_TRUE(Deliver(DirectMessage(11, KUID(6, 7, 2), "for later")));
    EXPECT_EQ(registered.names, (std::vector<std::string>{"to you"}));
    EXPECT_EQ(endpoint_->StoredMessageCount(), 2);
    RecordingClient later(KUID(6, 7, 0));
    endpoint_->AddClient(&later);
    EXPECT_EQ(later.names, (std::vector<std::string>{"for later"}));
    EXPECT_EQ(endpoint_->StoredMessageCount(), 1);
}

// The message of kind 20 reaches the listener with its name and value. A group message for
// "trains", which no listener follows, makes the endpoint send a leave for that name on the next
// tick, found as the last datagram past its two leading bytes.
TEST_F(OnlineAccessEndpointTest, GroupTrafficNobodyFollowsLeavesTheGroup) {
    LogIn(40000);
    RecordingListener listener;
    endpoint_->AddGroupListener(&listener);
    ASSERT_TRUE(Deliver(Concat({{20}, PStr("made"), Le32(42)})));
    EXPECT_EQ(listener.opened, (std::vector<std::string>{"made"}));
    EXPECT_EQ(listener.openedValues, (std::vector<int32_t>{42}));
    const Bytes groupMessage =
        Concat({{24}, KuidBytes(1, 2, 0), Str("hi"), PStr("trains"), SoupBytes(ACSChunkRef())});
    ASSERT_TRUE(Deliver(groupMessage));
    TickAt(0.5f);
    std::vector<Bytes> sent = server_udp_.Drain();
    ASSERT_FALSE(sent.empty());
    const Bytes& leave = sent.back();
    EXPECT_EQ(Bytes(leave.begin() + 2, leave.end()), Concat({{22}, PStr("trains")}));
}

Bytes StoredFile(const std::vector<Bytes>& messages, int32_t count) {
    // The format word 1, then a count that may differ from the number of messages that follow, so
    // that a short file can be built.
    Bytes file = Concat({Le32(1), Le32(static_cast<uint32_t>(count))});
    for (const Bytes& message : messages)
        file = Concat({file, message});
    return file;
}

// A versioned message without its kind byte, as the file holds it.
Bytes Stored(const KUID& kuid, const std::string& name) {
    const Bytes message = DirectMessage(11, kuid, name);
    return Bytes(message.begin() + 1, message.end());
}

// Wraps the bytes in a TMEPacket so that LoadStoredMessages reads them as a stream.
std::unique_ptr<TMEPacket> StreamOf(const Bytes& bytes) {
    auto stream = std::make_unique<TMEPacket>();
    stream->Assign(bytes.size(), bytes.data());
    return stream;
}

TEST_F(OnlineAccessEndpointTest, StoredMessagesFile) {
    const Bytes two = StoredFile({Stored(KUID(1, 1, 0), "a"), Stored(KUID(2, 2, 0), "b")}, 2);
    endpoint_->LoadStoredMessages(*StreamOf(two));
    EXPECT_EQ(endpoint_->StoredMessageCount(), 2);
    TMEPacket saved;
    endpoint_->SaveStoredMessages(saved);
    // Loading two messages and saving them gives back the very same bytes.
    EXPECT_EQ(saved.ReadAll(), two);
    // A count beyond what the file holds keeps what reads whole.
    endpoint_->LoadStoredMessages(*StreamOf(StoredFile({Stored(KUID(3, 3, 0), "c")}, 5)));
    // Loading replaces what was stored: the two earlier messages are gone and only the one that
    // reads whole is kept.
    EXPECT_EQ(endpoint_->StoredMessageCount(), 1);
    // Another format leaves the messages alone.
    endpoint_->LoadStoredMessages(*StreamOf(Concat({Le32(2), Le32(0)})));
    EXPECT_EQ(endpoint_->StoredMessageCount(), 1);
    // Beyond a thousand, the oldest go.
    std::vector<Bytes> many;
    for (int i = 0; i < 1001; ++i)
        many.push_back(Stored(KUID(i + 1, 1, 0), "m"));
    // Messages are kept in file order, so of 1001 the first, for KUID(1, 1, 0), is dropped and the
    // second, for KUID(2, 1, 0), still reaches its client.
    endpoint_->LoadStoredMessages(*StreamOf(StoredFile(many, 1001)));
    EXPECT_EQ(endpoint_->StoredMessageCount(), 1000);
    RecordingClient first(KUID(1, 1, 0)), second(KUID(2, 1, 0));
    endpoint_->AddClient(&first);
    endpoint_->AddClient(&second);
    EXPECT_TRUE(first.names.empty());
    EXPECT_EQ(second.names.size(), 1u);
}

TEST_F(OnlineAccessEndpointTest, TheMessageCacheFileSurvivesTheProcess) {
    LogIn(40000);
    ASSERT_TRUE(Deliver(DirectMessage(11, KUID(9, 9, 0), "kept")));
    const std::filesystem::path before = std::filesystem::current_path();
    const test_support::TempFolder temp("oa_cache");
    ASSERT_TRUE(temp.Ok());
    const std::filesystem::path folder = temp.Path();
    // The cache path is relative to the working folder, so the save and the second endpoint's load
    // both run inside the temporary folder, and the folder is changed back before any check.
    std::filesystem::current_path(folder);
    endpoint_->SaveMessageCache();
    // A second endpoint that never logged in reads the file the first one wrote.
    OnlineAccessClientEndpoint reader(OnlineAccessServer{Kiv::String("127.0.0.1"), 1});
    reader.LoadMessageCache();
    std::filesystem::current_path(before);
    EXPECT_TRUE(std::filesystem::exists(folder / "cache" / "oa_messages.dat"));
    // No .new file is left beside the finished cache file.
    EXPECT_FALSE(std::filesystem::exists(folder / "cache" / "oa_messages.dat.new"));
    RecordingClient client(KUID(9, 9, 0));
    reader.AddClient(&client);
    EXPECT_EQ(client.names, (std::vector<std::string>{"kept"}));
}

// A cache that cannot be written (here a file stands where its folder should be) is logged,
// and the stored message stays for a later save.
TEST_F(OnlineAccessEndpointTest, AMessageCacheThatCannotBeWrittenIsLogged) {
    LogIn(40000);
    ASSERT_TRUE(Deliver(DirectMessage(11, KUID(9, 9, 0), "kept")));
    const test_support::TempFolder temp("oa_cache_blocked");
    ASSERT_TRUE(temp.Ok());
    // A plain file named cache stands in the way of the folder, so writing
    // cache/oa_messages.dat.new fails.
    std::ofstream(temp.Path("cache")) << "not a folder";
    const std::string logPath = temp.Path("log.txt");
    Kiv::Options options;
    options.ProcessRaw(("-LogFile=" + logPath).c_str());
    ASSERT_TRUE(Kiv::Log::Init(options));
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(temp.Path());
    endpoint_->SaveMessageCache();
    std::filesystem::current_path(before);
    Kiv::Log::Shutdown();
    std::stringstream text;
    text << std::ifstream(logPath).rdbuf();
    EXPECT_NE(text.str().find("SaveMessageCache> cannot write cache/oa_messages.dat.new"),
              std::string::npos)
        << text.str();
    RecordingClient client(KUID(9, 9, 0));
    endpoint_->AddClient(&client);
    // The message is still stored after the failed save and reaches a client added later.
    EXPECT_EQ(client.names, (std::vector<std::string>{"kept"}));
}

// A listener that leaves the endpoint when told its client went, as a closing group does.
class LeavingListener : public RecordingListener {
  public:
    explicit LeavingListener(OnlineAccessClientEndpoint& endpoint) : endpoint_(endpoint) {}
    // Leaving from inside the callback changes the endpoint's listener list while RemoveClient is
    // walking it.
    void ClientRemoved(OnlineAccessClientBase* client) override {
        removed.push_back(client);
        endpoint_.RemoveGroupListener(this);
    }
    std::vector<OnlineAccessClientBase*> removed;

  private:
    OnlineAccessClientEndpoint& endpoint_;
};

TEST_F(OnlineAccessEndpointTest, EveryListenerHearsOfARemovedClientWhileEachLeaves) {
    RecordingClient client(KUID(7, 8, 0));
    endpoint_->AddClient(&client);
    std::vector<std::unique_ptr<LeavingListener>> listeners;
    for (int i = 0; i < 3; ++i) {
        listeners.push_back(std::make_unique<LeavingListener>(*endpoint_));
        endpoint_->AddGroupListener(listeners.back().get());
    }
    // Each of the three listeners has to hear of the client exactly once, although each removes
    // itself on hearing it.
    endpoint_->RemoveClient(&client);
    for (const auto& listener : listeners)
        EXPECT_EQ(listener->removed, std::vector<OnlineAccessClientBase*>{&client});
    // All have left: a second removal reaches nobody.
    endpoint_->RemoveClient(&client);
    for (const auto& listener : listeners)
        EXPECT_EQ(listener->removed.size(), 1u);
}
} // namespace
