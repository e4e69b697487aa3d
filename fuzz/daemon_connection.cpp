// The daemon's own reader of a client's link: the input is what a client sends (the
// handshake, then request frames), written into one end of a socket pair whose other end a
// DaemonConnection serves, its requests going to the dispatcher over a seeded installation.
// The connection must answer or drop the client, never hang, crash or read past what came,
// and what it sends must be whole frames: the handshake reply, then replies and notes.
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "daemon/server/daemon_connection.h"
#include "daemon/server/socket_io.h"
#include "daemon/wire/link_format.h"
#include "daemon_fuzz.h"

namespace {

// The daemon server's part, for one connection at a time.
class Host final : public DaemonConnectionHost {
  public:
    explicit Host(RequestDispatcher& dispatcher) : dispatcher_(dispatcher) {}

    void Serve(DaemonConnection& connection) {
        connection_ = &connection;
        connection.Start();
    }
    void WaitUntilFinished() {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [this] { return finished_; });
    }

    RequestDispatcher& Dispatcher() override { return dispatcher_; }
    DaemonRecord& Record() override { return record_; }
    bool Recording() const override { return true; }
    bool HandshakeReply(int32_t& word0, int32_t& word1) override {
        word0 = 330;
        word1 = 49933;
        return true;
    }
    // As the server ends: the request in hand is answered, then the link closes.
    void OnEndRequested() override { connection_->EndAfterRequest(); }
    void OnConnectionFinished() override {
        std::lock_guard<std::mutex> hold(lock_);
        finished_ = true;
        changed_.notify_all();
    }

  private:
    RequestDispatcher& dispatcher_;
    DaemonRecord record_; // never opened: the lines are made and dropped
    DaemonConnection* connection_ = nullptr;
    std::mutex lock_;
    std::condition_variable changed_;
    bool finished_ = false;
};

int32_t Load32(const fuzz::Bytes& bytes, size_t at) {
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return static_cast<int32_t>(value);
}

// Everything the daemon sends, until it closes its side.
fuzz::Bytes ReceiveAll(int socket) {
    fuzz::Bytes received;
    uint8_t piece[16384];
    for (;;) {
        const ssize_t n = recv(socket, piece, sizeof piece, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return received;
        received.insert(received.end(), piece, piece + n);
    }
}

// Nothing, or the handshake reply followed by whole reply and note frames.
void RequireWholeFrames(const fuzz::Bytes& sent) {
    if (sent.empty()) return;
    fuzz::Require(sent.size() >= 12 && Load32(sent, 0) == DaemonLink::kDaemonHandshakeTag,
                  "the daemon's first bytes are its handshake reply");
    for (size_t at = 12; at < sent.size();) {
        fuzz::Require(sent.size() - at >= 12, "a frame header is whole");
        const int32_t tag = Load32(sent, at);
        fuzz::Require(tag == DaemonLink::kReplyTag || tag == DaemonLink::kNoteTag,
                      "a frame is a reply or a note");
        const int32_t length = Load32(sent, at + 8);
        fuzz::Require(length >= 0 && static_cast<size_t>(length) <= sent.size() - at - 12,
                      "a frame's bytes are all sent");
        at += 12 + static_cast<size_t>(length);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::CollectInternedAtEnd collect;
    RequestDispatcher& dispatcher = fuzz::DispatcherForNextInput();
    int pair[2];
    fuzz::Require(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) == 0, "socket pair");
    constexpr int kClient = 1;
    Host host(dispatcher);
    fuzz::Bytes sent;
    std::thread client;
    {
        DaemonConnection connection(pair[0], kClient, host);
        host.Serve(connection);
        // The client's bytes go in from a thread of their own, so that neither side waits
        // for the other to read; the daemon's end closing stops a send that is left.
        client = std::thread([&] {
            SendAll(pair[1], data, size);
            shutdown(pair[1], SHUT_WR);
        });
        sent = ReceiveAll(pair[1]);
        host.WaitUntilFinished();
    }
    client.join();
    close(pair[1]);
    dispatcher.Hosts().ClientEnded(kClient);
    RequireWholeFrames(sent);
    return 0;
}
