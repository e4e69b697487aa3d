// The TME protocol over loopback UDP against a peer whose datagrams are written byte by
// byte: sequence wrap and cumulative acknowledgement, ordering of early packets, the limits
// on early, oversized and waiting packets, duplicates, retransmission, keep-alive and the
// idle close, all on the job clock the test sets. Two endpoints then carry 300 messages.
#include "link/net/tme_endpoint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "udp_test_support.h"

namespace {

// Records each delivered payload in arrival order and counts link closes, so the tests can check
// order and closing without looking at the socket.
class RecordingEndpoint : public TMEEndpoint {
  public:
    // The payload holds only what follows the two header bytes: FromPeer({1, 0, 'a'}) records the
    // single byte 'a'.
    void Deliver(TMEPacket& packet) override { delivered.push_back(packet.ReadAll()); }
    void OnLinkClosed() override { ++closed; }

    std::vector<Bytes> delivered;
    int closed = 0;
};

// The endpoint's socket talks to raw_, whose datagrams are written byte by byte, and clock_ fixes
// the second each Tick reads.
class TMEEndpointTest : public ::testing::Test {
  protected:
    // The socket must be open before a peer is attached, and the endpoint is attached to that peer
    // so its sends go to raw_'s port.
    void SetUp() override {
        ASSERT_TRUE(socket_.Open());
        socket_.AttachPeer(Kiv::String("127.0.0.1"), raw_.Port(), &peer_);
        endpoint_.Attach(&peer_);
    }
    // A datagram from the raw peer, read by the endpoint's socket.
    void FromPeer(const Bytes& datagram) {
        // The helper waits until the endpoint's socket has read the datagram, so the checks that
        // follow see its effect.
        raw_.SendTo(socket_.LocalPort(), datagram);
        ASSERT_TRUE(ReceiveOne());
    }
    // Polls up to 2000 times with a 1 ms wait each, about two seconds at most, and returns as soon
    // as Receive reports a datagram.
    bool ReceiveOne() {
        for (int i = 0; i < 2000; ++i) {
            if (socket_.Receive()) return true;
            pollfd ready{socket_.Handle(), POLLIN, 0};
            ::poll(&ready, 1, 1);
        }
        return false;
    }
    void QueueText(const std::string& text) {
        auto* packet = new TMEPacket;
        packet->Assign(text.size(), text.data());
        ASSERT_TRUE(endpoint_.Queue(packet));
    }
    // The clock is set before Tick, so the endpoint's timers compare against exactly this second.
    void TickAt(float seconds) {
        clock_.Set(seconds);
        endpoint_.Tick();
    }

    JobClockAt clock_;
    ResolverUser resolver_;
    RawUdp raw_;
    UdpSocket socket_;
    UdpPeer peer_;
    RecordingEndpoint endpoint_;
};

TEST_F(TMEEndpointTest, SequencesWrapPast255To1AndAnAckFreesEverythingUpToIt) {
    // Sequences 1 to 253 go out in batches and are acknowledged.
    int sent = 0;
    while (sent < 253) {
        // The batches are 60, 60, 60, 60 and 13, which sum to 253.
        const int batch = std::min(60, 253 - sent);
        for (int i = 0; i < batch; ++i)
            QueueText("m");
        TickAt(0);
        const std::vector<Bytes> datagrams = raw_.Drain();
        ASSERT_EQ(datagrams.size(), static_cast<size_t>(batch));
        sent += batch;
        // Byte 0 is the sequence, and numbering starts at 1, so the last sequence of each batch
        // equals the running count.
        EXPECT_EQ(datagrams.back()[0], sent);
        // Sequence 0 with no payload is a bare acknowledgement, and byte 1 is the highest sequence
        // received; it frees the whole batch.
        FromPeer({0, static_cast<uint8_t>(sent)});
    }
    EXPECT_EQ(endpoint_.InFlightCount(), 0);
    for (int i = 0; i < 6; ++i)
        QueueText("w");
    TickAt(0);
    std::vector<uint8_t> sequences;
    for (const Bytes& datagram : raw_.Drain())
        sequences.push_back(datagram[0]);
    // After 255 comes 1 rather than 0, because sequence 0 marks unnumbered datagrams.
    EXPECT_EQ(sequences, (std::vector<uint8_t>{254, 255, 1, 2, 3, 4}));
    // The acknowledgement is cumulative across the wrap: 3 frees 254, 255, 1, 2 and 3, five of the
    // six.
    FromPeer({0, 3});
    EXPECT_EQ(endpoint_.InFlightCount(), 1);
    // The one left is 4: it is the one sent again.
    TickAt(10.5f);
    const auto again = raw_.Next();
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ((*again)[0], 4);
}

// 1 and 2 are delivered at once, and 5 waits. 3 is delivered but 5 still waits for 4; 4 then
// releases 4 and 5 in the same receive, leaving nothing early.
TEST_F(TMEEndpointTest, EarlyPacketsWaitAndAreDeliveredInOrderInOneReceive) {
    FromPeer({1, 0, 'a'});
    FromPeer({2, 0, 'b'});
    FromPeer({5, 0, 'e'});
    EXPECT_EQ(endpoint_.delivered.size(), 2u);
    FromPeer({3, 0, 'c'});
    EXPECT_EQ(endpoint_.delivered.size(), 3u);
    FromPeer({4, 0, 'd'});
    std::string order;
    for (const Bytes& payload : endpoint_.delivered)
        order += static_cast<char>(payload[0]);
    EXPECT_EQ(order, "abcde");
    EXPECT_EQ(endpoint_.OutOfOrderCount(), 0);
    EXPECT_EQ(endpoint_.NextExpected(), 6);
}

TEST_F(TMEEndpointTest, TheHundredAndFirstEarlyPacketIsDropped) {
    // With 1 missing, sequences 2 to 102 are 101 early packets; only 100 are kept, so 102 is
    // dropped.
    for (int sequence = 2; sequence <= 102; ++sequence)
        FromPeer({static_cast<uint8_t>(sequence), 0, 'x'});
    EXPECT_EQ(endpoint_.OutOfOrderCount(), 100);
    FromPeer({1, 0, 'x'});
    // Sequence 1 releases itself and the 100 kept, 101 in all; NextExpected stays at 102 because
    // 102 has to arrive again.
    EXPECT_EQ(endpoint_.delivered.size(), 101u);
    EXPECT_EQ(endpoint_.NextExpected(), 102);
}

TEST_F(TMEEndpointTest, ShortOversizedAndControlDatagrams) {
    // One byte is shorter than the two-byte header and is ignored.
    FromPeer({7});
    // 0x8001 payload bytes are refused and 0x8000 accepted. Sequence 1 is then still accepted, so
    // the refused datagram did not advance the expected sequence.
    FromPeer(Concat({{1, 0}, Bytes(0x8001, 'o')}));
    EXPECT_TRUE(endpoint_.delivered.empty());
    FromPeer(Concat({{1, 0}, Bytes(0x8000, 'o')}));
    EXPECT_EQ(endpoint_.delivered.size(), 1u);
    EXPECT_EQ(endpoint_.closed, 0);
    // Drain discards what the endpoint has sent so far, so Next(0) sees only the reply to the
    // close.
    raw_.Drain();
    // One payload byte on sequence 0: the peer leaves; we tell it so too.
    FromPeer({0, 0, 0});
    EXPECT_EQ(endpoint_.closed, 1);
    EXPECT_EQ(endpoint_.Peer(), nullptr);
    // The reply is itself a close and acknowledges sequence 1, the last one received.
    EXPECT_EQ(raw_.Next(0), (Bytes{0, 1, 0}));
}

TEST_F(TMEEndpointTest, ADuplicateMakesTheAcknowledgementGoOutAgain) {
    FromPeer({1, 0, 'a'});
    // The acknowledgement goes out on the tick after the receive, not during it.
    TickAt(1.5f);
    EXPECT_EQ(raw_.Next(0), (Bytes{0, 1}));
    TickAt(3.0f);
    EXPECT_FALSE(raw_.Next(0).has_value()) << "nothing new to acknowledge";
    // A duplicate is not delivered again, but it arms the acknowledgement once more, which goes
    // out even at the same clock second.
    FromPeer({1, 0, 'a'});
    EXPECT_EQ(endpoint_.delivered.size(), 1u);
    TickAt(3.0f);
    EXPECT_EQ(raw_.Next(0), (Bytes{0, 1}));
}

TEST_F(TMEEndpointTest, AnUnacknowledgedPacketIsSentFiveTimesThenTheLinkCloses) {
    QueueText("p");
    TickAt(0);
    // Retransmissions come 10.5 s apart, and the ticks a second earlier show nothing is sent
    // early: one send plus four resends makes five datagrams.
    const float retries[] = {10.5f, 21.0f, 31.5f, 42.0f};
    for (float at : retries) {
        TickAt(at - 1.0f);
        TickAt(at);
    }
    std::vector<Bytes> datagrams = raw_.Drain();
    ASSERT_EQ(datagrams.size(), 5u);
    for (const Bytes& datagram : datagrams)
        EXPECT_EQ(datagram, (Bytes{1, 0, 'p'}));
    EXPECT_EQ(endpoint_.closed, 0);
    // The fifth wait runs out at 52.5, so the endpoint sends a close and drops its peer.
    TickAt(52.5f);
    EXPECT_EQ(raw_.Drain(), (std::vector<Bytes>{{0, 0, 0}}));
    EXPECT_EQ(endpoint_.closed, 1);
    EXPECT_EQ(endpoint_.Peer(), nullptr);
}

TEST_F(TMEEndpointTest, KeepAliveEvery120SecondsAndCloseAfter600Silent) {
    // Keep-alives are bare datagrams {0, 0}, 120.5 s apart. Sending them does not reset the
    // silence, which is counted from 0, so the link closes between 599.5 and 600.5.
    const float keepAlives[] = {120.5f, 241.0f, 361.5f, 482.0f};
    for (float at : keepAlives) {
        TickAt(at - 1.0f);
        EXPECT_FALSE(raw_.Next(0).has_value());
        TickAt(at);
        EXPECT_EQ(raw_.Next(0), (Bytes{0, 0})) << at;
    }
    TickAt(599.5f);
    EXPECT_EQ(endpoint_.closed, 0);
    TickAt(600.5f);
    EXPECT_EQ(raw_.Next(0), (Bytes{0, 0, 0}));
    EXPECT_EQ(endpoint_.closed, 1);
}

TEST_F(TMEEndpointTest, QueueRefusesWithoutAPeerAndBeyondAThousandWaiting) {
    // Nothing is ticked, so every packet waits. 1001 are accepted and the next is refused.
    for (int i = 0; i < 1001; ++i)
        QueueText("q");
    auto* refused = new TMEPacket;
    EXPECT_FALSE(endpoint_.Queue(refused));
    // Disconnect leaves the waiting packets in place, but with no peer a new packet is still
    // refused.
    endpoint_.Disconnect();
    EXPECT_EQ(endpoint_.WaitingCount(), 1001) << "a disconnect keeps what waits";
    EXPECT_FALSE(endpoint_.Queue(refused));
    // A refused packet is deleted by the test itself.
    delete refused;
}

// 300 messages run sequences past 255. Each round advances the clock 0.6 s, ticks both endpoints,
// then reads every datagram queued on each socket.
TEST(TMEEndpointPair, ThreeHundredMessagesArriveInOrderAcrossTheWrap) {
    JobClockAt clock;
    ResolverUser resolver;
    UdpSocket socketA, socketB;
    ASSERT_TRUE(socketA.Open());
    ASSERT_TRUE(socketB.Open());
    UdpPeer peerOfA, peerOfB;
    socketA.AttachPeer(Kiv::String("127.0.0.1"), socketB.LocalPort(), &peerOfA);
    socketB.AttachPeer(Kiv::String("127.0.0.1"), socketA.LocalPort(), &peerOfB);
    RecordingEndpoint a, b;
    a.Attach(&peerOfA);
    b.Attach(&peerOfB);
    for (int i = 0; i < 300; ++i) {
        auto* packet = new TMEPacket;
        packet->WriteInt32(i);
        ASSERT_TRUE(a.Queue(packet));
    }
    float now = 0;
    // The loop stops once all 300 are delivered and A has nothing in flight, or after 2000 rounds,
    // which is 1200 s of clock.
    for (int round = 0; round < 2000 && (b.delivered.size() < 300 || a.InFlightCount() > 0);
         ++round) {
        now += 0.6f;
        clock.Set(now);
        a.Tick();
        b.Tick();
        while (socketB.Receive()) {
        }
        while (socketA.Receive()) {
        }
    }
    ASSERT_EQ(b.delivered.size(), 300u);
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(b.delivered[i], Le32(static_cast<uint32_t>(i)));
    EXPECT_EQ(a.InFlightCount(), 0);
    // Neither the retransmission limit nor the idle close was reached.
    EXPECT_EQ(a.closed + b.closed, 0);
}

} // namespace
