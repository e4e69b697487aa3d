// The handshake goes out in one send: its fields are written in order into one block. The
// wait for the answer is bounded, so a daemon that accepts and never answers fails the
// attempt instead of hanging the tool; the wait for its first byte is a poll, so silence is
// told apart from a link the peer ended. The bound is lifted once the answer is in, because
// the waits for replies are unbounded.
#include "link/kav/kav_handshake.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "link/kav/kav_link_format.h"
#include "link/net/exact_transfer.h"
#include "link/net/net_transport.h"
#include "link/net/socket_calls.h"

namespace {

// Whether a byte (or the end of the link) can be read within ms.
bool ReadableWithin(int socket, int64_t ms) {
    const int timeout =
        static_cast<int>(std::clamp<int64_t>(ms, 0, std::numeric_limits<int>::max()));
    pollfd entry{socket, POLLIN, 0};
    int ready = 0;
    do {
        ready = poll(&entry, 1, timeout);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

} // namespace

bool KAVHandshake::Encode(bool flag, std::string_view databasePath, std::vector<uint8_t>& out) {
    if (databasePath.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        return false;
    }
    out.clear();
    KAVLink::AppendInt32(out, KAVLink::kClientTag);
    KAVLink::AppendInt32(out, KAVLink::kVersion);
    KAVLink::AppendInt32(out, KAVLink::kBuild);
    KAVLink::AppendInt32(out, flag ? 1 : 0);
    KAVLink::AppendInt32(out, static_cast<int32_t>(databasePath.size()));
    out.insert(out.end(), databasePath.begin(), databasePath.end());
    return true;
}

KAVHandshake::Outcome KAVHandshake::Exchange(NetTransport* transport, bool flag,
                                             std::string_view databasePath,
                                             std::array<int32_t, 2>& words, int64_t waitMs) {
    std::vector<uint8_t> greeting;
    if (!Encode(flag, databasePath, greeting)) return Outcome::kNotSent;
    if (!NetSendExact(transport, greeting.data(), greeting.size())) return Outcome::kNotSent;
    const int socket = transport->GetSocket();
    if (!ReadableWithin(socket, waitMs)) return Outcome::kSilent;
    if (!NetSocketSetReceiveTimeout(socket, std::max<int64_t>(waitMs, 1))) return Outcome::kClosed;
    uint8_t answer[4 * (1 + KAVLink::kHandshakeReplyWords)];
    if (!NetReceiveExact(transport, answer, 4)) return Outcome::kClosed;
    if (KAVLink::LoadInt32(answer) != KAVLink::kDaemonTag) return Outcome::kWrongAnswer;
    if (!NetReceiveExact(transport, answer + 4, 8)) return Outcome::kClosed;
    if (!NetSocketSetReceiveTimeout(socket, 0)) return Outcome::kClosed;
    words = {KAVLink::LoadInt32(answer + 4), KAVLink::LoadInt32(answer + 8)};
    return Outcome::kAnswered;
}
