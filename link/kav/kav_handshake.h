// The greeting that opens the daemon link: the client's handshake (tag 'KAVC', version
// 330, build 49933, the handshake flag, the database path's length and bytes) and the
// daemon's answer ('KAVD' and two words that the client keeps without reading them).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

class NetTransport;

namespace KAVHandshake {

// How an exchange ended.
enum class Outcome {
    kAnswered,    // 'KAVD' and the two words came back
    kNotSent,     // the greeting did not go out whole (no link, or the path is too long)
    kSilent,      // it went out and no byte came back within the wait
    kClosed,      // the peer ended the link, or broke off its answer
    kWrongAnswer, // the answer's tag is not 'KAVD'
};

// The handshake as it goes on the wire; false when the path is too long for its int32.
bool Encode(bool flag, std::string_view databasePath, std::vector<uint8_t>& out);

// Sends the handshake and reads the answer, waiting at most waitMs for its first byte and
// as long again for each later read; the words are set only when the outcome is kAnswered.
Outcome Exchange(NetTransport* transport, bool flag, std::string_view databasePath,
                 std::array<int32_t, 2>& words, int64_t waitMs);

} // namespace KAVHandshake
