// OnlineAccessClientEndpoint: the messages the server sends (login, direct messages, group
// events) and the group requests the endpoint sends.
#include "link/online/online_access_endpoint.h"

#include <cmath>
#include <cstdint>

#include "foundation/console/log_message.h"
#include "link/kav/kav_client.h"

namespace {

// One numbering serves both directions. kChallengeAnswer, the mode-flag kinds, kCreateGroup and
// kOpenGroup are only written here, so an incoming packet of one of those kinds falls to the
// default case.
enum Kind : uint8_t {
    kLoginChallenge = 1,
    kChallengeAnswer = 2,
    kLoginResult = 3,
    kDirectMessage = 10,
    kVersionedMessage = 11,
    kGroupCreated = 20,
    kGroupOpened = 21,
    kGroupClosed = 22, // out: leave the group
    kGroupMember = 23,
    kGroupMessage = 24,
    kSetModeFlags = 25,
    kSetUserModeFlags = 26,
    kCreateGroup = 27,
    kOpenGroup = 28,
};

} // namespace

void OnlineAccessClientEndpoint::HandlePacket(TMEPacket& packet) {
    uint8_t kind = 255; // an empty packet keeps 255, which no case below takes
    // The read's result is ignored because the starting value of 255 already marks a packet with
    // no bytes.
    static_cast<void>(packet.ReadBytes(&kind, 1));
    switch (kind) {
    case kLoginChallenge: {
        Kiv::String error, challenge;
        packet.ReadString(error);
        packet.ReadString(challenge);
        if (!error.IsEmpty()) {
            status_ = kLoginFailed;
            return;
        }
        // The credential is read at answer time, so one stored since Connect is the one sent.
        const Kiv::String credential = KAVClient::GetLoginCredential();
        QueueOrFree(Build(kChallengeAnswer, [&](TStream& out) { out.WriteString(credential); }));
        return;
    }
    case kLoginResult: {
        Kiv::String error;
        packet.ReadString(error);
        if (!error.IsEmpty()) {
            status_ = kLoginFailed;
            // Unlike a challenge error, a result error is also reported to the daemon.
            KAVClient::NotifyLoginFailed();
            return;
        }
        uint32_t limit = 0;
        float keepAlive = 0;
        packet.ReadUInt32(limit, 0);
        packet.ReadFloat(keepAlive, 0);
        // A value left out, 0 or below keeps the default: a limit of 0 would refuse every
        // post, a keep-alive of 0 acknowledge on every tick and never find the link silent.
        if (limit > 0 && limit <= static_cast<uint32_t>(INT32_MAX))
            perMessageLimit_ = static_cast<float>(limit);
        // A limit above INT32_MAX is ignored as well: 16000 replaces the 32000-byte default, while
        // 0 or 4294967295 keep it. isfinite keeps out an infinite keep-alive, which would pass the
        // > 0 test. keepAliveInterval belongs to the base endpoint.
        if (std::isfinite(keepAlive) && keepAlive > 0) keepAliveInterval = keepAlive;
        status_ = kLoggedIn;
        return;
    }
    case kDirectMessage:
        return HandleDirect(std::make_unique<Message>(), packet);
    case kVersionedMessage:
        // Both direct kinds share one path. The object's dynamic type chooses which Read runs, so
        // a versioned message also reads its version and flag.
        return HandleDirect(std::make_unique<VersionedMessage>(), packet);
    case kGroupCreated:
    case kGroupOpened:
    case kGroupClosed:
    case kGroupMember:
        return HandleGroupEvent(kind, packet);
    case kGroupMessage:
        return HandleGroupMessage(packet);
    default:
        return;
    }
}

void OnlineAccessClientEndpoint::HandleDirect(std::unique_ptr<Message> message, TMEPacket& packet) {
    // On a failed read, the partly read message is freed here, and neither a client nor the store
    // sees it.
    if (!message->Read(packet)) {
        LogMessage("OnlineAccessClientEndpoint::HandlePacket> dropped a message that does not "
                   "read whole");
        return;
    }
    if (OnlineAccessClientBase* client = FindClient(message->kuid)) {
        // The message is freed when HandleDirect returns, so a client must copy anything it keeps.
        client->Receive(*message);
        return;
    }
    LogMessage("OnlineAccessClientEndpoint::HandlePacket> Storing iKodrin message for %s",
               message->kuid.ToTag().c_str());
    Store(std::move(message));
}

void OnlineAccessClientEndpoint::HandleGroupEvent(uint8_t kind, TMEPacket& packet) {
    Kiv::PString group;
    packet.ReadPString(group);
    OnlineGroup* listener = nullptr;
    // A new group carries no name that a listener knows yet, so it goes to the first listener
    // willing to take a created group. Every other event is matched by name.
    if (kind == kGroupCreated) {
        for (OnlineGroup* candidate : listeners_) {
            if (!candidate->AcceptCreated()) continue;
            listener = candidate;
            break;
        }
    } else {
        listener = FirstListenerOf(group);
    }
    if (!listener) {
        // When nobody follows the group the endpoint leaves it, but a close is not answered with a
        // leave.
        if (kind != kGroupClosed) SendLeaveGroup(group);
        return;
    }
    if (kind == kGroupClosed) return listener->GroupClosed();
    if (kind == kGroupMember) return listener->MemberUpdate(packet);
    // Created and opened events both reach GroupOpened, with the rest of the packet after the
    // name.
    listener->GroupOpened(group, packet);
}

void OnlineAccessClientEndpoint::HandleGroupMessage(TMEPacket& packet) {
    OnlineGroupMessage message;
    if (!message.Read(packet)) {
        LogMessage("OnlineAccessClientEndpoint::HandlePacket> dropped a group message that does "
                   "not read whole");
        return;
    }
    if (OnlineGroup* listener = FirstListenerOf(message.group)) {
        listener->GroupMessage(message);
        return;
    }
    // As with an unfollowed event, a message for a group nobody follows makes the endpoint leave
    // that group.
    SendLeaveGroup(message.group);
}

OnlineGroupListener* OnlineAccessClientEndpoint::FirstListenerOf(const Kiv::PString& group) const {
    // Listeners are asked in listeners_ order; when several claim a group, only the first is told.
    for (OnlineGroup* listener : listeners_) {
        if (listener->IsThisGroup(group)) return listener;
    }
    return nullptr;
}

void OnlineAccessClientEndpoint::SendCreateGroup(int32_t value) {
    // The Send methods queue directly rather than through Post. They check no login status, are
    // not counted in the rate buckets, and a refused packet is freed with no report.
    QueueOrFree(Build(kCreateGroup, [&](TStream& out) { out.WriteInt32(value); }));
}

void OnlineAccessClientEndpoint::SendOpenGroup(const Kiv::PString& group, int32_t value) {
    QueueOrFree(Build(kOpenGroup, [&](TStream& out) {
        out.WritePString(group);
        out.WriteInt32(value);
    }));
}

void OnlineAccessClientEndpoint::SendLeaveGroup(const Kiv::PString& group) {
    // Leaving uses the kGroupClosed kind, the same kind the server sends when a group closes.
    QueueOrFree(Build(kGroupClosed, [&](TStream& out) { out.WritePString(group); }));
}

void OnlineAccessClientEndpoint::SendGroupUser(const Kiv::PString& group, uint8_t remove,
                                               const Kiv::PString& user) {
    QueueOrFree(Build(kGroupMember, [&](TStream& out) {
        out.WritePString(group);
        out.WriteByte(remove);
        out.WritePString(user);
    }));
}

void OnlineAccessClientEndpoint::SendSetModeFlags(const Kiv::PString& group, int32_t first,
                                                  int32_t second) {
    QueueOrFree(Build(kSetModeFlags, [&](TStream& out) {
        out.WritePString(group);
        out.WriteInt32(first);
        out.WriteInt32(second);
    }));
}

void OnlineAccessClientEndpoint::SendSetUserModeFlags(const Kiv::PString& group,
                                                      const Kiv::PString& user, int32_t first,
                                                      int32_t second) {
    QueueOrFree(Build(kSetUserModeFlags, [&](TStream& out) {
        out.WritePString(group);
        out.WritePString(user);
        out.WriteInt32(first);
        out.WriteInt32(second);
    }));
}
