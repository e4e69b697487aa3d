// TMEEndpoint: sequencing, acknowledgement, retransmission and the link's timers.
#include "link/net/tme_endpoint.h"

#include <vector>

#include "foundation/jobs/job_timing.h"

namespace {

// After 255 comes 1: sequence 0 is kept for control datagrams.
uint8_t NextSequence(uint8_t sequence) {
    // For example 254 gives 255 and 255 gives 1, so a message sequence is never 0.
    return sequence == 255 ? 1 : static_cast<uint8_t>(sequence + 1);
}

// a - b as a signed 8-bit number: negative when a comes before b.
int32_t SequenceDifference(uint8_t a, uint8_t b) {
    // The cast to int8_t makes the order circular: SequenceDifference(2, 254) is 4, as 2 comes
    // after 254, and SequenceDifference(254, 2) is -4.
    return static_cast<int8_t>(static_cast<uint8_t>(a - b));
}

float Now() {
    return GetJobClock();
}

} // namespace

TMEEndpoint::~TMEEndpoint() {
    Disconnect();
    // Disconnect frees the in-flight and out-of-order packets; the waiting ones are freed only
    // here.
    FreeAll(waiting_);
}

void TMEEndpoint::Attach(UdpPeer* peer) {
    if (peer_) Disconnect();
    // Both timers start at the attach, so the idle and keep-alive checks in Tick count from now.
    lastSend_ = lastReceive_ = Now();
    lastDelivered_ = lastAcknowledged_ = 0;
    nextToSend_ = nextExpected_ = 1;
    maxPayload_ = 0x8000;
    maxOutOfOrder_ = 100;
    peer_ = peer;
    peer->SetReceiver(&TMEEndpoint::OnDatagram, this);
}

bool TMEEndpoint::Queue(TMEPacket* packet) {
    // A packet is refused only once more than kMaxWaiting already wait.
    if (!peer_ || waiting_.Count() > kMaxWaiting) return false;
    waiting_.PushBack(packet);
    return true;
}

void TMEEndpoint::Disconnect() {
    if (peer_) {
        // Sent while peer_ is still set, as Transmit sends nothing without a peer.
        SendDisconnect();
        peer_->SetReceiver(nullptr, nullptr);
        peer_ = nullptr;
    }
    FreeAll(outOfOrder_);
    FreeAll(inFlight_);
    // Called whether or not a peer was attached, so a derived endpoint can see it more than once,
    // as from the destructor after an earlier disconnect.
    OnLinkClosed();
}

void TMEEndpoint::Pump() {
    // Sequences are given here rather than in Queue, so they run without gaps over what is
    // actually sent, with at most kMaxInFlight unacknowledged.
    while (inFlight_.Count() < kMaxInFlight && !waiting_.IsEmpty()) {
        auto first = waiting_.Begin();
        TMEPacket* packet = *first;
        waiting_.Erase(first);
        packet->sequence = nextToSend_;
        nextToSend_ = NextSequence(nextToSend_);
        Transmit(*packet);
        inFlight_.PushBack(packet);
    }
}

void TMEEndpoint::Transmit(TMEPacket& packet) {
    if (!peer_) return;
    const float now = Now();
    ++packet.tries;
    packet.sendTime = now;
    // Every datagram carries the current cumulative acknowledgement, so any send also acknowledges
    // and lastAcknowledged_ catches up.
    packet.ack = lastDelivered_;
    lastSend_ = now;
    lastAcknowledged_ = lastDelivered_;
    std::vector<uint8_t> datagram;
    datagram.reserve(2 + packet.PayloadSize());
    // Layout is sequence byte, acknowledgement byte, then the payload, as OnDatagram reads it
    // back.
    datagram.push_back(packet.sequence);
    datagram.push_back(packet.ack);
    datagram.insert(datagram.end(), packet.PayloadBytes(),
                    packet.PayloadBytes() + packet.PayloadSize());
    peer_->Send(datagram.data(), datagram.size());
}

void TMEEndpoint::SendAck() {
    // An empty packet keeps sequence 0 and no payload: a control datagram that only carries the
    // acknowledgement and refreshes the peer's idle timer.
    TMEPacket packet;
    Transmit(packet);
}

void TMEEndpoint::SendDisconnect() {
    TMEPacket packet;
    const uint8_t zero = 0;
    // A one-byte payload under sequence 0 is what Receive takes as a disconnect.
    packet.Assign(1, &zero);
    Transmit(packet);
}

void TMEEndpoint::OnDatagram(void* endpoint, const uint8_t* bytes, size_t length) {
    // A datagram shorter than the two header bytes is dropped.
    if (length < 2) return;
    auto* packet = new TMEPacket;
    packet->sequence = bytes[0];
    packet->ack = bytes[1];
    packet->Assign(length - 2, bytes + 2);
    static_cast<TMEEndpoint*>(endpoint)->Receive(packet);
}

void TMEEndpoint::Receive(TMEPacket* packet) {
    // An oversize payload is dropped before its acknowledgement is used.
    if (packet->PayloadSize() > static_cast<size_t>(maxPayload_)) {
        delete packet;
        return;
    }
    // Ack 0 means the sender has delivered nothing yet, since message sequences start at 1.
    if (packet->ack != 0) HandleAck(packet->ack);
    if (packet->sequence == 0) {
        const size_t size = packet->PayloadSize();
        delete packet;
        // Payload sizes other than 0 and 1 under sequence 0 are ignored after their
        // acknowledgement is handled.
        if (size == 0) lastReceive_ = Now();
        if (size == 1) Disconnect();
        return;
    }
    if (packet->sequence == nextExpected_) return DeliverInOrder(packet);
    // A negative difference means the sequence lies before the expected one, so it was delivered
    // already.
    if (SequenceDifference(packet->sequence, nextExpected_) < 0) {
        // A duplicate: our acknowledgement was lost, so send it again.
        if (SequenceDifference(packet->sequence, lastAcknowledged_) <= 0) lastAcknowledged_ = 0;
        delete packet;
        return;
    }
    StoreEarly(packet);
}

void TMEEndpoint::DeliverInOrder(TMEPacket* packet) {
    while (packet) {
        const float now = Now();
        // When no acknowledgement was owed yet, the ack delay in Tick starts from this delivery
        // instead of an older send.
        if (lastDelivered_ == lastAcknowledged_) lastSend_ = now;
        lastDelivered_ = packet->sequence;
        packet->Rewind();
        Deliver(*packet);
        delete packet;
        nextExpected_ = NextSequence(nextExpected_);
        lastReceive_ = now;
        // A stored early packet with the next sequence continues the loop, so filling one gap
        // releases the whole held run at once.
        packet = TakeOutOfOrder(nextExpected_);
    }
}

void TMEEndpoint::StoreEarly(TMEPacket* packet) {
    const bool held = [&] {
        for (const TMEPacket* early : outOfOrder_) {
            if (early->sequence == packet->sequence) return true;
        }
        return false;
    }();
    // Duplicates of held packets, and any packet beyond maxOutOfOrder_ held ones, are dropped and
    // rely on the sender's retransmission.
    if (held || outOfOrder_.Count() >= maxOutOfOrder_) {
        delete packet;
        return;
    }
    outOfOrder_.PushBack(packet);
}

TMEPacket* TMEEndpoint::TakeOutOfOrder(uint8_t sequence) {
    for (auto at = outOfOrder_.Begin(); !at.IsEnd(); ++at) {
        TMEPacket* packet = *at;
        if (packet->sequence != sequence) continue;
        outOfOrder_.Erase(at);
        return packet;
    }
    return nullptr;
}

void TMEEndpoint::HandleAck(uint8_t ack) {
    for (auto at = inFlight_.Begin(); !at.IsEnd();) {
        TMEPacket* packet = *at;
        // A positive difference means the packet comes after ack and stays; the acknowledgement is
        // cumulative, so every packet up to it is freed.
        if (SequenceDifference(packet->sequence, ack) > 0) {
            ++at;
            continue;
        }
        delete packet;
        at = inFlight_.Erase(at);
    }
}

void TMEEndpoint::Tick() {
    if (!peer_) return;
    const float now = Now();
    for (TMEPacket* packet : inFlight_) {
        // Only the first packet past its retransmit time is handled per tick, and the tick then
        // ends without pumping or acknowledging.
        if (now - packet->sendTime <= kRetransmitSeconds) continue;
        if (packet->tries < kMaxTries) {
            Transmit(*packet);
        } else {
            // After kMaxTries sends without an acknowledgement the link is given up; the return
            // that follows leaves the loop over the freed list.
            Disconnect();
        }
        return;
    }
    Pump();
    const bool ackWaits = lastDelivered_ != lastAcknowledged_;
    // An acknowledgement is owed after a delivery with no send since; it waits kAckDelaySeconds so
    // an outgoing message can carry it, and a keep-alive goes out after keepAliveInterval without
    // sending.
    if ((ackWaits && now - lastSend_ > kAckDelaySeconds) || now - lastSend_ > keepAliveInterval) {
        SendAck();
    } else if (now - lastReceive_ > kIdleCloseSeconds) {
        Disconnect();
    }
}

void TMEEndpoint::FreeAll(PacketList& list) {
    for (TMEPacket* packet : list)
        delete packet;
    // Cleared after the frees so the list keeps no pointers to deleted packets.
    list.Clear();
}
