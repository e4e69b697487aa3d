// OnlineAccessClientEndpoint: logging in, the link's life, ticking and posting.
#include "link/online/online_access_endpoint.h"

#include "foundation/console/log_message.h"
#include "foundation/jobs/job_timing.h"
#include "foundation/jobs/process_identity.h"
#include "link/kav/kav_client.h"
#include "link/url_record.h"

namespace {

constexpr uint8_t kKindHello = 0;
constexpr uint8_t kKindGroupMessage = 24;
constexpr uint8_t kKindVersionedMessage = 11;
constexpr int32_t kLoginFetchMode = 2;
constexpr float kReconnectDelaySeconds = 10.0f;

} // namespace

OnlineAccessClientEndpoint::OnlineAccessClientEndpoint(const OnlineAccessServer& server)
    : server_(server) {}

// The login fetch is closed before the link goes down. stored_ holds raw Message pointers that it
// owns, so each one is deleted here.
OnlineAccessClientEndpoint::~OnlineAccessClientEndpoint() {
    ReleaseLoginFetch();
    TMEEndpoint::Disconnect();
    for (Message* message : stored_)
        delete message;
}

OnlineAccessClientEndpoint& OnlineAccessClientEndpoint::Get() {
    // A function-local static: it is built on the first call with the server taken from the
    // environment, and every later caller shares it.
    static OnlineAccessClientEndpoint endpoint;
    return endpoint;
}

bool OnlineAccessClientEndpoint::Connect(bool force) {
    // force skips this guard. PollLoginFetch relies on that to retry while status_ is already
    // kConnecting.
    if (!force && (status_ == kConnecting || status_ == kLoggedIn)) return false;
    const Kiv::String profile = KAVClient::GetOnlineProfile();
    if (profile.IsEmpty()) {
        LogMessage("OnlineAccessClientEndpoint::Connect> empty profile name");
        status_ = kNoProfile;
        return false;
    }
    Disconnect();
    status_ = kConnecting;
    if (KAVClient::GetLoginCredential().IsEmpty()) {
        // Whatever handles the login address stores a credential; the tick connects again
        // once the daemon reports the address handled.
        UrlRecord login;
        UrlRecord::Parse("vxlogin://", login);
        loginFetch_ = KAVClient::StartUrlFetch(login, kLoginFetchMode);
        // Returns false with status_ left at kConnecting, and PollLoginFetch finishes the login
        // after the fetch ends.
        return false;
    }
    OpenLink(profile);
    return true;
}

void OnlineAccessClientEndpoint::OpenLink(const Kiv::String& profile) {
    socket_.Open();
    // The peer is attached before the hello is queued, because a link with no peer refuses the
    // packet.
    socket_.AttachPeer(server_.host, server_.port, &serverPeer_);
    Attach(&serverPeer_);
    // profile is captured by reference, which holds because Build runs the writer before OpenLink
    // returns.
    QueueOrFree(Build(kKindHello, [&profile](TStream& out) {
        out.WriteString(profile);
        out.WriteString(Kiv::String(GetProgramName()));
        out.WriteFloat(GetApplicationFloat());
        out.WriteInt32(GetApplicationInt());
        out.WriteByte(GetApplicationByte() ? 1 : 0);
    }));
}

void OnlineAccessClientEndpoint::Disconnect() {
    ReleaseLoginFetch();
    TMEEndpoint::Disconnect();
    UdpSocket::DetachPeer(&serverPeer_);
    status_ = kDisconnected;
}

void OnlineAccessClientEndpoint::OnLinkClosed() {
    // Only a connecting or logged-in link becomes kLinkLost; kLoginFailed, kNoProfile and
    // kDisconnected are left unchanged.
    if (status_ == kConnecting || status_ == kLoggedIn) status_ = kLinkLost;
}

void OnlineAccessClientEndpoint::Tick() {
    const float now = GetJobClock();
    const float dt = now - lastTick_;
    lastTick_ = now;
    DrainCounters(dt);
    // The timer runs down with the clock and snaps back to 0 once it passes -10 s. Below zero it
    // allows PollLoginFetch to reconnect; a failed reconnect sets it to 10, which holds off the
    // next try for about ten seconds.
    reconnectTimer_ -= dt;
    if (reconnectTimer_ < -kReconnectDelaySeconds) reconnectTimer_ = 0;
    socket_.Receive();
    TMEEndpoint::Tick();
    PollLoginFetch();
}

void OnlineAccessClientEndpoint::DrainCounters(float dt) {
    // Each bucket drains at its limit per period. With the defaults, a 0.5 s tick takes about 69
    // bytes (500000 × 0.5 / 3600) off the hour counter and about 533 (64000 × 0.5 / 60) off the
    // minute counter, and neither goes below 0.
    hourCounter_ = std::max(0.0f, hourCounter_ - dt / 3600.0f * perHourLimit_);
    minuteCounter_ = std::max(0.0f, minuteCounter_ - dt / 60.0f * perMinuteLimit_);
}

void OnlineAccessClientEndpoint::PollLoginFetch() {
    if (!loginFetch_ || !loginFetch_->IsDone()) return;
    const int32_t fetchStatus = loginFetch_->GetStatus();
    ReleaseLoginFetch();
    // A fetch with status 0 while the timer is below zero retries the login. If the credential is
    // still missing, Connect starts another fetch and returns false, which arms the 10 s delay.
    // Any other outcome, including a status-0 fetch that ends while the timer is at or above zero,
    // drops a pending connect.
    if (fetchStatus == 0 && reconnectTimer_ < 0) {
        if (status_ == kConnecting && !Connect(true)) reconnectTimer_ = kReconnectDelaySeconds;
    } else if (status_ == kConnecting) {
        Disconnect();
    }
}

void OnlineAccessClientEndpoint::ReleaseLoginFetch() {
    KAVUrlFetch::Close(loginFetch_);
    loginFetch_ = nullptr;
}

std::unique_ptr<TMEPacket> OnlineAccessClientEndpoint::Build(uint8_t kind, const Writer& write) {
    auto packet = std::make_unique<TMEPacket>();
    packet->WriteByte(kind);
    write(*packet);
    return packet;
}

bool OnlineAccessClientEndpoint::QueueOrFree(std::unique_ptr<TMEPacket> packet) {
    if (!Queue(packet.get())) return false;
    // release keeps the unique_ptr from freeing a packet that the link now holds. On refusal,
    // packet frees it on return.
    packet.release();
    return true;
}

int32_t OnlineAccessClientEndpoint::Post(uint8_t kind, const Writer& write) {
    if (status_ != kLoggedIn) return kNotLoggedIn;
    std::unique_ptr<TMEPacket> packet = Build(kind, write);
    const auto size = static_cast<float>(packet->PayloadSize());
    // The buckets are tested before this post is added, so a counter can pass its limit by one
    // message. With the minute counter at 60000, a 30000-byte post is queued and lifts it to
    // 90000; later posts are then refused until it drains below 64000, about 24 s at 64000/60
    // bytes per second.
    if (hourCounter_ > perHourLimit_ || minuteCounter_ > perMinuteLimit_ || size > perMessageLimit_)
        return kOverLimit;
    // A packet the link refuses (no peer, too many waiting) is not sent: nothing is counted.
    if (!QueueOrFree(std::move(packet))) return kOverLimit;
    hourCounter_ += size;
    minuteCounter_ += size;
    return kQueued;
}

int32_t OnlineAccessClientEndpoint::PostMessage(const KUID& to, const Kiv::String& name,
                                                const ACSChunkRef& body, uint8_t flag) {
    VersionedMessage message;
    message.kuid = to;
    message.name = name;
    message.body = body;
    message.version = 1;
    message.flag = flag;
    return Post(kKindVersionedMessage, [&message](TStream& out) { message.Write(out); });
}

int32_t OnlineAccessClientEndpoint::PostGroupMessage(const KUID& kuid, const Kiv::String& group,
                                                     const ACSChunkRef& body) {
    OnlineGroupMessage message;
    message.kuid = kuid;
    // The group name is converted to PString form, and text keeps its default.
    message.group = Kiv::PString(group.View());
    message.body = body;
    return Post(kKindGroupMessage, [&message](TStream& out) { message.Write(out); });
}

namespace OnlineAccess {

void Connect(OnlineAccessClientBase* scriptObject) {
    OnlineAccessClientEndpoint& endpoint = OnlineAccessClientEndpoint::Get();
    // The result is ignored, so the script object is registered whether or not a connect started,
    // and FindClient can find it for direct messages whatever the link's state.
    endpoint.Connect(false);
    endpoint.AddClient(scriptObject);
}

} // namespace OnlineAccess
