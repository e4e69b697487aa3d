// The link's reader thread: takes the daemon's frames off the link one at a time, between
// waits on the hand-off event. A 'repl' for a registered transaction is handed to its
// requester, which reads the length and body and sets the event again; one for no
// registered transaction is read and discarded here, which keeps the link in step. Any
// failure, a length out of bounds or an unknown tag ends the reader, and its exit drops
// the link and fails every request on it. A requester reading its own reply during start-up
// runs the same frame step. Bodies come in bounded pieces, each stored as it arrives, so a
// declared length takes no memory before its bytes do.
#include <algorithm>

#include "link/kav/kav_client.h"
#include "link/kav/kav_client_state.h"
#include "link/kav/kav_client_transaction.h"
#include "link/kav/kav_link_format.h"
#include "link/net/exact_transfer.h"

namespace {

// The calling thread counts as the reader while it reads frames in the reader's place.
struct ReaderTurn {
    ReaderTurn() { MarkReaderThread(); }
    ~ReaderTurn() { UnmarkReaderThread(); }
    ReaderTurn(const ReaderTurn&) = delete;
    ReaderTurn& operator=(const ReaderTurn&) = delete;
};

} // namespace

uint32_t KAVClient::ReaderThreadProc(void*) {
    MarkReaderThread();
    KAVClientState& state = ClientState();
    Kiv::Thread& self = *state.reader;
    while (!self.IsDone()) {
        state.handOff.Wait();
        if (self.IsDone() || !state.transport) break;
        if (!ReadOneFrame()) break;
    }
    state.transport->Close();
    FailAllPending();
    return 0;
}

bool KAVClient::ReadOneFrame() {
    int32_t tag = 0;
    if (!ReceiveInt32(tag, true)) return false;
    if (tag == KAVLink::kNoteTag) return ReadNoteFrame();
    if (tag == KAVLink::kReplyTag) return ReadReplyFrame();
    return false;
}

// With no reader on the link (start-up holds the connection lock from its request to the
// reply, so no other request is out), the requester reads frames as the reader would until
// its own reply is handed over, and a failure ends the link as the reader's exit does.
bool KAVClient::ReadOwnReply(KAVClientTransaction& transaction, TStream& reply) {
    KAVClientState& state = ClientState();
    {
        ReaderTurn turn;
        while (transaction.IsRegistered()) {
            if (ReadOneFrame()) continue;
            state.transport->Close();
            FailAllPending();
            break;
        }
    }
    if (!transaction.Wait()) return false;
    return ReadReply(transaction, reply);
}

// After the tag: the transaction id, then either the hand-over or the discarded body.
bool KAVClient::ReadReplyFrame() {
    KAVClientState& state = ClientState();
    int32_t id = 0;
    if (!ReceiveInt32(id, true)) return false;
    state.handOff.Reset();
    if (KAVClientTransaction::ReceiveReply(static_cast<uint32_t>(id))) return true;
    int32_t length = 0;
    if (!ReceiveInt32(length, true) || !KAVLink::IsSaneLength(length)) return false;
    bool stored = true;
    if (!ReceiveBody(length, nullptr, stored)) return false;
    state.handOff.Set();
    return true;
}

bool KAVClient::ReceiveBody(int32_t n, TStream* into, bool& stored) {
    uint8_t piece[kNetTransferPiece];
    size_t left = static_cast<size_t>(n);
    while (left > 0) {
        const size_t step = std::min(left, sizeof piece);
        if (!ReceiveRaw(piece, step, true)) return false;
        if (into && stored) stored = into->WriteBytes(piece, step) == step;
        left -= step;
    }
    return true;
}

bool KAVClient::ReadNoteFrame() {
    int32_t kind = 0;
    int32_t length = 0;
    if (!ReceiveInt32(kind, true) || !ReceiveInt32(length, true)) return false;
    if (!KAVLink::IsSaneLength(length)) return false;
    auto message = std::make_unique<KAVIncomingMessage>(kind);
    TBuffer& payload = message->Payload();
    bool stored = true;
    if (!ReceiveBody(length, &payload, stored) || !stored) return false;
    payload.Rewind();
    QueueIncoming(std::move(message));
    return true;
}
