// TCPTransport: resolution (a numeric address needs no resolver worker), the bounded
// connect, and one socket call per operation; reads take what the exact receives read ahead
// before they call the socket.
#include "link/net/tcp_transport.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string_view>

#include "engine/timing.h"
#include "link/net/net_resolver.h"
#include "link/net/net_timeouts.h"
#include "link/net/socket_calls.h"

namespace {

// Waits for a connect in progress; a negative time-out waits without end.
bool AwaitConnect(int socket, int64_t timeoutMs) {
    // With a negative time-out this deadline is never used; left stays -1, which poll takes as
    // waiting without end.
    const int64_t deadline = Kiv::Time::Ms() + timeoutMs;
    for (;;) {
        // The time left is recomputed on each pass, so a poll restarted after EINTR does not
        // stretch the total wait; clamped at 0, a late wake polls once without waiting.
        const int64_t left = timeoutMs < 0 ? -1 : std::max<int64_t>(0, deadline - Kiv::Time::Ms());
        pollfd ready{socket, POLLOUT, 0};
        // Clamped to INT_MAX because poll takes its time-out as an int of milliseconds.
        const int result = ::poll(&ready, 1, static_cast<int>(std::min<int64_t>(left, INT_MAX)));
        if (result > 0) break;
        // A result of 0 means the time ran out; any error other than an interrupted poll gives up.
        if (result == 0 || errno != EINTR) return false;
    }
    int error = 0;
    socklen_t length = sizeof error;
    // POLLOUT only says the connect attempt finished; SO_ERROR tells a real connection from a
    // refused or unreachable host.
    return ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

bool ConnectWithin(int socket, const sockaddr_in& address, int64_t timeoutMs) {
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        return true;
    }
    // EINTR is handled like EINPROGRESS, since the connect goes on in the background and can still
    // be awaited.
    if (errno != EINPROGRESS && errno != EINTR) return false;
    return AwaitConnect(socket, timeoutMs);
}

bool SetBlocking(int socket) {
    const int flags = ::fcntl(socket, F_GETFL);
    // The socket was non-blocking only to bound the connect; the reads and writes that follow
    // expect it to block.
    return flags != -1 && ::fcntl(socket, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

} // namespace

TCPTransport::TCPTransport(const char* host, uint16_t port) : port_(port) {
    // A null host becomes an empty name, which is then handled like any other name.
    const std::string_view name = host ? host : "";
    if (name.size() < kHostNameCapacity) {
        hostName_.assign(name);
        AdoptSocket(Connect());
    }
    // Covers both a refused long name, where no connect was tried, and a Connect that returned -1.
    if (GetSocket() == -1) SetStatus(kNetStatusNotConnected);
}

int TCPTransport::Connect() {
    sockaddr_in address{};
    const Kiv::String host(hostName_);
    // A numeric address is parsed directly; the resolver worker is asked only when that fails.
    if (!NetResolver::ResolveNumeric(host, port_, &address) &&
        !NetResolver::ResolveAsync(host, port_, &address)) {
        return -1;
    }
    // Non-blocking so that ConnectWithin can bound the connect by NetTimeouts::ConnectMs.
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (socket == -1) return -1;
    // Both steps must succeed; on either failure the socket is closed before -1 is returned, so no
    // descriptor is left open.
    if (ConnectWithin(socket, address, NetTimeouts::ConnectMs()) && SetBlocking(socket)) {
        return socket;
    }
    ::close(socket);
    return -1;
}

int32_t TCPTransport::Read(void* buffer, int32_t size) {
    if (size < 0) return -1;
    // Read-ahead bytes are served before the socket so stream order is kept; a zero-size read
    // skips this and goes to the socket.
    if (ReadAhead().Buffered() > 0 && size > 0) {
        return static_cast<int32_t>(ReadAhead().Take(buffer, static_cast<size_t>(size)));
    }
    const auto received =
        static_cast<int32_t>(NetSocketReceive(GetSocket(), buffer, static_cast<size_t>(size), 0));
    // Only a negative result marks the transport failed; 0, the peer closing, leaves the status as
    // it is.
    if (received < 0) SetFailed();
    return received;
}

int32_t TCPTransport::Peek(void* buffer, int32_t size) {
    if (size < 0) return -1;
    if (ReadAhead().Buffered() > 0 && size > 0) {
        // Passed false here and not in Read, as a peek must leave the bytes for the next read.
        return static_cast<int32_t>(ReadAhead().Take(buffer, static_cast<size_t>(size), false));
    }
    return static_cast<int32_t>(
        NetSocketReceive(GetSocket(), buffer, static_cast<size_t>(size), MSG_PEEK));
}

int32_t TCPTransport::Write(const void* data, int32_t size) {
    if (size < 0) return -1;
    return static_cast<int32_t>(NetSocketSend(GetSocket(), data, static_cast<size_t>(size)));
}

void TCPTransport::Close() {
    CloseSocket();
}

std::unique_ptr<NetTransport> TCPTransport::Clone(uint16_t port) {
    // The clone resolves and connects again from the stored name, so it can fail with status 2
    // even while this transport is connected.
    return std::make_unique<TCPTransport>(hostName_.c_str(), port);
}

bool TCPTransport::BytesAvailable() {
    // Read-ahead bytes count because Read returns them without the socket; otherwise FIONREAD
    // reports what the kernel holds, and a failed ioctl counts as nothing waiting.
    if (ReadAhead().Buffered() > 0) return true;
    int waiting = 0;
    return ::ioctl(GetSocket(), FIONREAD, &waiting) == 0 && waiting > 0;
}
