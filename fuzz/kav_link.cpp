// The daemon link seen from the client: an in-process peer on loopback answers the
// client's greeting with the input's first 12 bytes, reads one request and sends the rest
// of the input as the daemon's frames and notes (each "lper" frame whose transaction id is
// "TTTT" gets the request's id), then ends its side. The client must fail the link
// cleanly: never hang, crash or read past what it was sent.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "foundation/streams/buffer_stream.h"
#include "fuzz_support.h"
#include "link/kav/kav_client.h"
#include "link/kav/kav_client_environment.h"
#include "link/kav/kav_client_start_options.h"
#include "link/kav/kav_daemon_launch.h"
#include "link/net/net_resolver.h"

namespace {

// Each of the peer's waits for bytes ends after this many milliseconds, so a client that stops
// writing ends the serve instead of hanging the target.
constexpr int kPollMs = 2000;
constexpr size_t kHandshakeBytes = 12;

// Bound with port 0, so the kernel picks a free loopback port, which getsockname then reads back
// into the address.
class Listener {
  public:
    Listener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        fuzz::Require(::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
                          ::listen(fd_, 16) == 0 &&
                          ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0,
                      "loopback listener");
        port_ = ntohs(address.sin_port);
    }
    uint16_t Port() const { return port_; }
    // The next connection, or -1 when none came within a short while.
    int Accept(int ms) const {
        pollfd ready{fd_, POLLIN, 0};
        if (::poll(&ready, 1, ms) != 1) return -1;
        return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    }

  private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

// Fills exactly n bytes across partial receives; false on a timeout, a receive error or the client
// closing its side (recv gives 0).
bool ReadExact(int fd, uint8_t* out, size_t n) {
    for (size_t done = 0; done < n;) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, kPollMs) != 1) return false;
        const ssize_t got = ::recv(fd, out + done, n - done, 0);
        if (got <= 0) return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

// Little-endian; byte 3 is widened first because it would otherwise shift as a signed int into the
// sign bit. Bytes 01 02 00 00 give 513.
uint32_t Load32(const uint8_t* bytes) {
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// Reads and discards n bytes in pieces of at most 4096; false as soon as one piece cannot be read.
bool SkipBytes(int fd, uint32_t n) {
    uint8_t chunk[4096];
    while (n > 0) {
        const uint32_t part = std::min<uint32_t>(n, sizeof chunk);
        if (!ReadExact(fd, chunk, part)) return false;
        n -= part;
    }
    return true;
}

// Until the client closes its side (or goes quiet).
void Drain(int fd) {
    uint8_t chunk[4096];
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, kPollMs) != 1 || ::recv(fd, chunk, sizeof chunk, 0) <= 0) return;
    }
}

// The greeting is 20 bytes whose last four give a body length, skipped up to 4096 bytes; the
// request header is 12 bytes, with its id at 4 to 7 and its uncapped body length at 8 to 11. The
// frames are taken by value so each connection patches its own copy.
void Serve(int fd, const fuzz::Bytes& handshake, fuzz::Bytes frames) {
    uint8_t head[20];
    if (!ReadExact(fd, head, sizeof head) || !SkipBytes(fd, std::min(Load32(head + 16), 4096u)))
        return;
    ::send(fd, handshake.data(), handshake.size(), MSG_NOSIGNAL);
    uint8_t request[12];
    if (!ReadExact(fd, request, sizeof request) || !SkipBytes(fd, Load32(request + 8))) return;
    // Advances one byte at a time, so a match at any offset is patched; "lperTTTT" with id bytes
    // 15 00 00 00 becomes "lper" followed by those four bytes.
    for (size_t at = 0; at + 8 <= frames.size(); ++at) {
        if (std::memcmp(&frames[at], "lperTTTT", 8) == 0)
            std::memcpy(&frames[at + 4], request + 4, 4);
    }
    ::send(fd, frames.data(), frames.size(), MSG_NOSIGNAL);
    ::shutdown(fd, SHUT_WR);
    Drain(fd);
}

// Made once and never freed: the client's environment points at this port, and its daemon launch
// and sleeps do nothing, so retries cost no time.
const Listener& TheListener() {
    static const Listener* listener = [] {
        auto* made = new Listener;
        NetResolver::AddUser();
        KAVClientEnvironment environment;
        environment.databasePath = [] { return Kiv::File::Path("/kav/userdata/assets.tdx"); };
        const uint16_t port = made->Port();
        environment.lookUpPort = [port](const Kiv::File::Path&) { return int32_t{port}; };
        environment.launchDaemon = [] { return 0u; };
        environment.sleep = [](int64_t) {};
        environment.closePollMs = 1;
        KAVClient::SetEnvironment(environment);
        return made;
    }();
    return *listener;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kHandshakeBytes) return 0;
    const Listener& listener = TheListener();
    const fuzz::Bytes handshake(data, data + kHandshakeBytes);
    const fuzz::Bytes frames(data + kHandshakeBytes, data + size);
    std::atomic<bool> done{false};
    std::thread peer([&] {
        // Accepts in 20 ms waits, so reconnections get the same bytes and the loop ends soon after
        // done is set.
        while (!done.load()) {
            const int fd = listener.Accept(20);
            if (fd == -1) continue;
            Serve(fd, handshake, frames);
            ::close(fd);
        }
    });
    KAVClientStartOptions options;
    options.flag3 = false;
    options.relaunch = false;
    if (KAVClient::Start(options)) {
        BufferStream request, reply;
        // The request body is one int32; rewinding lets Transact read it from the start.
        request.Stream().WriteInt32(7);
        request.Stream().Rewind();
        KAVClient::Transact(21, request.Stream(), reply.Stream());
        for (int i = 0; i < 3; ++i)
            KAVClient::PumpMainThread();
    }
    KAVClient::Shutdown();
    KAVStartSchedule::Reset();
    // Set only after the client has shut down, and the peer is joined before returning because it
    // uses this input's bytes and flag by reference.
    done.store(true);
    peer.join();
    return 0;
}
