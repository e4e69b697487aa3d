// The daemon client's process-wide state, shared by the files of KAVClient. The connection
// lock guards the transport, the reader and the link serial; the reader itself never takes
// it, so a requester holding it may join the reader. The transport pointer changes only
// while no reader runs, which lets the reader use it without the lock.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/recursive_lock.h"
#include "engine/thread.h"
#include "engine/wevent.h"
#include "link/kav/kav_client.h"
#include "link/kav/kav_incoming_message.h"
#include "link/net/tcp_transport.h"

struct KAVClientState {
    KAVClientState();

    Kiv::CriticalSection optionsLock;
    KAVClientStartOptions options;
    std::string startRefusal; // why the last Start failed; under optionsLock
    std::atomic<bool> started{false};
    std::atomic<bool> connected{false};

    Kiv::CriticalSection connectionLock;
    std::unique_ptr<TCPTransport> transport;
    std::unique_ptr<Kiv::Thread> reader;
    uint64_t linkSerial = 0; // counts the links made; a reply belongs to the one it came on
    int32_t linkPort = 0;    // the daemon's port the present link (or the last one) went to
    Kiv::WEvent handOff{true, false};

    std::atomic<uint64_t> lostRequests{0}; // requests of a started client left unanswered
    // Of those, the ones whose frame went out whole on a live link.
    std::atomic<uint64_t> unansweredRequests{0};
    // The port whose daemon did not answer the last attempt's handshake (0: the attempt
    // found no port, or was answered), and whether it waited out the answer wait.
    std::atomic<int32_t> unansweredPort{0};
    std::atomic<bool> answerWaitedOut{false};
    Kiv::CriticalSection handshakeLock;
    std::array<int32_t, 2> handshakeWords{};

    Kiv::CriticalSection incomingLock;
    std::deque<std::unique_ptr<KAVIncomingMessage>> incoming;

    std::atomic<KAVCommandHostCallback> commandHostCallback{nullptr};
    std::atomic<uint64_t> commandHostLink{0}; // the link the host's replies go out on
    Kiv::WEvent clientStarted{true, false};
    bool specRegistryMade = false; // the spec registry seam made one at Start

    Kiv::CriticalSection questionsLock;
    std::vector<std::unique_ptr<Kiv::Thread>> questionThreads;

    Kiv::CriticalSection environmentLock;
    KAVClientEnvironment environment;

    bool pumpClockStarted = false; // main thread only
    double pumpClockStart = 0.0;
};

// Never destroyed: the reader and question threads may outlive static destruction.
KAVClientState& ClientState();
// The environment in use, copied under its lock.
KAVClientEnvironment CurrentEnvironment();
// True on the link's reader thread.
bool IsReaderThread();
void MarkReaderThread();
// Ends the calling thread's turn as the reader (a requester that read its own reply).
void UnmarkReaderThread();
