// A faulty reply keeps the shape of a real one where it can, so the client sees exactly the
// one thing that is wrong.
#include "daemon/wire/link_frames.h"

#include "daemon/wire/link_format.h"

// Builds each frame the daemon sends as one whole little-endian byte vector through WireWriter,
// and reads the client's fixed handshake header through WireReader. ReplyFrame takes a DaemonFault
// that changes exactly one part of the reply: the tag, the transaction id, or the length together
// with the bytes after it. The handshake reply is three int32 words (the tag, then word0, then
// word1), and a note is four parts (tag, kind, length, bytes).
WireBytes HandshakeReplyFrame(int32_t word0, int32_t word1) {
    WireBytes frame;
    WireWriter(frame).Int32(DaemonLink::kDaemonHandshakeTag).Int32(word0).Int32(word1);
    return frame;
}

WireBytes ReplyFrame(uint32_t transactionId, const WireBytes& reply, DaemonFault fault) {
    WireBytes frame;
    WireWriter writer(frame);
    writer.Int32(fault == DaemonFault::kBadFrameTag ? DaemonLink::kFaultTag
                                                    : DaemonLink::kReplyTag);
    // The top bit flipped: never the id sent, and never 0.
    writer.UInt32(fault == DaemonFault::kWrongTransactionId ? transactionId ^ 0x80000000u
                                                            : transactionId);
    // The negative-length fault writes -1 in place of the length and returns at once, so no reply
    // bytes follow and the frame is 12 bytes long.
    if (fault == DaemonFault::kNegativeLength) {
        writer.Int32(-1);
        return frame;
    }
    writer.Int32(static_cast<int32_t>(reply.size())).Bytes(reply);
    return frame;
}

WireBytes NoteFrame(int32_t kind, const WireBytes& payload) {
    WireBytes frame;
    WireWriter(frame)
        .Int32(DaemonLink::kNoteTag)
        .Int32(kind)
        .Int32(static_cast<int32_t>(payload.size()))
        .Bytes(payload);
    return frame;
}

WireBytes QuestionPayload(uint32_t transactionId, std::string_view promptKey, const KUID& kuid) {
    // Pack gives two words, and word1 goes out first as a signed int32, then word0 unsigned;
    // swapping them would change the stream form the client reads.
    const PackedKUID packed = kuid.Pack();
    WireBytes payload;
    WireWriter(payload)
        .UInt32(transactionId)
        .PString(promptKey)
        .Int32(static_cast<int32_t>(packed.word1))
        .UInt32(packed.word0);
    return payload;
}

HandshakeHeader DecodeHandshakeHeader(const uint8_t* data) {
    // The reader is sticky, so if kHandshakeHeaderSize is below 20 bytes, every field past the end
    // reads as 0.
    WireReader reader(data, DaemonLink::kHandshakeHeaderSize);
    HandshakeHeader header;
    header.tag = reader.Int32();
    header.version = reader.Int32();
    header.build = reader.Int32();
    header.flag = reader.Int32();
    header.pathLength = reader.Int32();
    return header;
}
