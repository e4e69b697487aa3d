// The link as the tool's start-up uses it (deferReader): a request reads its own reply and
// does the reader's work for the frames before it, a frame it cannot trust ends the link as
// the reader's exit does, and once start-up is over the reader thread starts when the link
// is pumped or looked at.
#include "kav_client_test_peer.h"

#include "foundation/results/results_log.h"
#include "foundation/streams/buffer_stream.h"
#include "link/kav/kav_link_format.h"

namespace {

Bytes StringForm(const std::string& text) {
    return Concat({Le32(static_cast<uint32_t>(text.size())), Text(text)});
}

// A results log in stream form: version 0, one error entry without a subject.
Bytes OneEntryLog() {
    return Concat({Le32(0), Le32(1), Le32(3), StringForm("disk full"), Le32(0)});
}

Bytes StatusNote(int32_t status) {
    return NoteFrame(0, Le32(static_cast<uint32_t>(status)));
}

bool TransactBytes(int32_t id, ResultsLog* log, Bytes* answer) {
    BufferStream request, reply;
    const bool ok = KAVClient::Transact(id, request.Stream(), reply.Stream(), nullptr, log);
    const Kiv::DynamicBuffer& buffer = reply.Buffer();
    if (answer) *answer = Bytes(buffer.GetData(), buffer.GetData() + buffer.GetDataLength());
    return ok;
}

std::atomic<int32_t> g_status{-1};

KAVClientStartOptions DeferredOptions() {
    KAVClientStartOptions options;
    options.flag3 = false;
    options.relaunch = false;
    options.deferReader = true;
    options.statusCallback = [](int32_t status) { g_status.store(status); };
    return options;
}

// Before the reply: the request's log note, a status note and a reply for nobody whose
// body looks like the real reply. The log note is read at once, the status waits for the
// main thread, the stray reply is thrown away whole.
TEST_F(KAVClientTest, StartUpRequestReadsItsOwnReplyPastTheFramesBeforeIt) {
    g_status.store(-1);
    ASSERT_TRUE(StartClient(DeferredOptions()));
    ResultsLog log;
    PeerScript script([&] {
        const PeerRequest request = peer_.ReadRequest();
        peer_.Write(NoteFrame(3, Concat({Le32(request.transactionId), OneEntryLog()})));
        peer_.Write(StatusNote(42));
        const Bytes decoy = ReplFrame(request.transactionId, Text("decoy"));
        peer_.Write(ReplFrame(request.transactionId + 1000, decoy));
        peer_.Reply(request.transactionId, Text("real"));
    });
    Bytes answer;
    EXPECT_TRUE(TransactBytes(5, &log, &answer));
    script.Join();
    EXPECT_EQ(answer, Text("real"));
    std::vector<std::string> texts;
    for (const ResultsLogEntry& entry : log.Entries())
        texts.push_back(entry.text.Std());
    EXPECT_EQ(texts, std::vector<std::string>{"disk full"});
    EXPECT_EQ(g_status.load(), -1);
    KAVClient::StartReaderOnNeed();
    EXPECT_TRUE(PumpUntil([] { return g_status.load() == 42; }));
    EXPECT_TRUE(KAVClient::IsConnected());
}

// Each frame the reader would not trust fails the request and closes the link, and a
// request after start-up connects anew.
TEST_F(KAVClientTest, UntrustworthyFrameDuringStartUpEndsTheLinkAsTheReaderWould) {
    const uint32_t kTooLong = static_cast<uint32_t>(KAVLink::kMaxFrameLength) + 1;
    const std::vector<std::pair<const char*, Bytes>> frames = {
        {"unknown tag", Concat({Text("!dab"), Le32(0), Le32(0)})},
        {"note length -1", Concat({kNoteTag, Le32(0), Le32(0xFFFFFFFFu)})},
        {"reply length too large", Concat({kReplTag, Le32(0x7777), Le32(kTooLong)})},
        {"link closed", {}},
    };
    for (const auto& [name, frame] : frames) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(StartClient(DeferredOptions()));
        bool closedByClient = false;
        PeerScript script([&, &frame = frame] {
            peer_.ReadRequest();
            if (frame.empty()) return peer_.CloseLink();
            peer_.Write(frame);
            closedByClient = peer_.SeesEndOfStream();
        });
        EXPECT_FALSE(TransactBytes(6, nullptr, nullptr));
        script.Join();
        EXPECT_TRUE(closedByClient || frame.empty());
        EXPECT_FALSE(KAVClient::IsConnected());
        KAVClient::StartReaderOnNeed();
        EXPECT_FALSE(TransactBytes(7, nullptr, nullptr)) << "the closed link fails once";
        PeerScript again([&] {
            if (!peer_.AcceptAndGreet()) return;
            const PeerRequest request = peer_.ReadRequest();
            peer_.Reply(request.transactionId, Text("anew"));
        });
        Bytes answer;
        EXPECT_TRUE(TransactBytes(8, nullptr, &answer));
        again.Join();
        EXPECT_EQ(answer, Text("anew"));
        KAVClient::Shutdown();
    }
}

// After start-up an idle link has no reader until it is needed: a pump reads the status
// sent meanwhile, and a look at the link notices the daemon closing it.
TEST_F(KAVClientTest, AfterStartUpTheReaderStartsWhenTheLinkIsNeeded) {
    g_status.store(-1);
    ASSERT_TRUE(StartClient(DeferredOptions()));
    KAVClient::StartReaderOnNeed();
    ASSERT_TRUE(peer_.Write(StatusNote(7)));
    EXPECT_TRUE(PumpUntil([] { return g_status.load() == 7; }));
    peer_.CloseLink();
    EXPECT_TRUE(WaitUntilDisconnected());
}

} // namespace
