// Named settings sections kept by the daemon (requests 100 to 103): whole sections as
// binary soups, and single values. Section and key texts go out unchanged. The writes are
// judged by the daemon's note, as their replies carry nothing.
#include "link/kav/kav_requests_settings.h"
#include "foundation/soup/binary_file.h"
#include "link/kav/kav_requests_wire.h"

namespace {

// The payload is the section text then the soup in binary form. WriteSettings passes a default
// ACSChunkRef, so both writes share this layout.
bool SendSection(const Kiv::PString& section, const ACSChunkRef& soup, ResultsLog* log) {
    KAVRequest request;
    request.Payload().WritePString(section);
    TDBBinaryFile::WriteSoup(request.Payload(), soup);
    return request.SendChange(kReqWriteSettings, log);
}

} // namespace

// soup is replaced only when a soup could be read from the reply. A successful send whose soup
// can't be read still answers true and leaves soup as the caller passed it.
bool KAVSettingsRequests::ReadSettings(ACSChunkRef& soup, const Kiv::PString& section) {
    KAVRequest request;
    request.Payload().WritePString(section);
    if (!request.Send(kReqReadSettings)) return false;
    ACSChunkRef received;
    if (TDBBinaryFile::ReadSoup(received, request.Reply())) soup = received;
    return true;
}

bool KAVSettingsRequests::WriteSettingsSoup(const Kiv::PString& section,
                                            std::unique_ptr<ACSChunkRef> held, ResultsLog* log) {
    // The held soup is sent only when non-null with at least one tag; otherwise a default soup
    // goes out. The unique_ptr frees the soup on return either way.
    if (held && held->CountTags() > 0) return SendSection(section, *held, log);
    return WriteSettings(section, log);
}

bool KAVSettingsRequests::WriteSettings(const Kiv::PString& section, ResultsLog* log) {
    return SendSection(section, ACSChunkRef(), log);
}

Kiv::PString KAVSettingsRequests::ReadSetting(const Kiv::PString& section,
                                              const Kiv::PString& key) {
    KAVRequest request;
    request.Payload().WritePString(section);
    request.Payload().WritePString(key);
    Kiv::PString value;
    // The value stays empty when the send fails.
    if (request.Send(kReqReadSetting)) request.Reply().ReadPString(value);
    return value;
}

bool KAVSettingsRequests::WriteSetting(const Kiv::PString& section, const Kiv::PString& key,
                                       const Kiv::PString& value, ResultsLog* log) {
    KAVRequest request;
    request.Payload().WritePString(section);
    request.Payload().WritePString(key);
    request.Payload().WritePString(value);
    return request.SendChange(kReqWriteSetting, log);
}
