// Requests that open, create, change, install and remove assets (30 to 41, 47, 48, 50,
// 54). The handle requests send the daemon's 8-byte handle of the asset's record; a reply
// handle of all ones means the daemon opened nothing, and then no record is made.
#include "link/kav/kav_requests_asset.h"
#include "link/kav/kav_requests_wire.h"

namespace {

// A record for an opened or created asset; null for the daemon's "none".
KAVAssetRecord* MakeRecord(int64_t daemonHandle, const KUID& kuid, TStream& reply) {
    // When the reply's handle equals kNoDaemonHandle, nothing more is read and the caller's handle
    // holds null. Otherwise the record takes the given handle and KUID, and its location and path
    // are read from the reply just after the handle, or after the KUID in CreateAsset.
    if (daemonHandle == kNoDaemonHandle) return nullptr;
    auto* record = new KAVAssetRecord;
    record->daemonHandle = daemonHandle;
    record->kuid = kuid;
    ReadAssetLocation(reply, record->location, record->path);
    return record;
}

// A request answered by one bool; false on failure.
bool AnswerOk(KAVRequest& request, int32_t requestId, ResultsLog* log,
              KAVQuestionHandler* handler = nullptr) {
    // A failed send answers false without touching the reply. Otherwise the first bool of the
    // reply is the answer; ok starts false and false is the fallback, so a reply without a bool
    // also answers false.
    if (!request.Send(requestId, handler, log)) return false;
    bool ok = false;
    request.Reply().ReadBool(ok, false);
    return ok;
}

} // namespace

// The payload is the KUID then forEdit, and the reply is the 8-byte handle then the location.
// forEdit is also kept in the returned handle.
KAVAssetHandle KAVAssetRequests::OpenAsset(const KUID& kuid, bool forEdit, ResultsLog* log) {
    KAVRequest request;
    kuid.WriteBinary(request.Payload());
    request.Payload().WriteBool(forEdit);
    if (!request.Send(kReqOpenAsset, nullptr, log)) return KAVAssetHandle();
    // Starting at kNoDaemonHandle means a reply too short to hold a handle counts as the daemon
    // opening nothing.
    int64_t daemonHandle = kNoDaemonHandle;
    request.Reply().ReadInt64(daemonHandle, kNoDaemonHandle);
    return KAVAssetHandle(MakeRecord(daemonHandle, kuid, request.Reply()), forEdit);
}

// The send's outcome is ignored: the record's location is cleared whether or not the daemon heard
// the close, and daemonHandle is left as it was.
void KAVAssetRequests::CloseAssetHandle(KAVAssetRecord& record) {
    KAVRequest request;
    request.Payload().WriteInt64(record.daemonHandle);
    request.Send(kReqCloseAssetHandle);
    record.location = Kiv::PString();
}

// An invalid handle answers false and sends nothing. detailsKnown is cleared after every attempt
// that reaches the daemon, failed or not.
bool KAVAssetRequests::RevertAsset(KAVAssetHandle handle, ResultsLog* log) {
    if (!handle.IsValid()) return false;
    KAVRequest request;
    request.Payload().WriteInt64(handle.Record()->daemonHandle);
    const bool ok = AnswerOk(request, kReqRevertAsset, log);
    handle.Record()->detailsKnown = false;
    return ok;
}

// The payload is the handle then value; the reply is two bools, ok then secondResult. On a failed
// send secondResult is left as the caller gave it.
bool KAVAssetRequests::CommitAsset(KAVAssetHandle& handle, int32_t value, ResultsLog* log,
                                   bool& secondResult) {
    if (!handle.IsValid()) return false;
    KAVRequest request;
    request.Payload().WriteInt64(handle.Record()->daemonHandle);
    request.Payload().WriteInt32(value);
    const bool sent = request.Send(kReqCommitAsset, nullptr, log);
    // This is cleared before the send result is checked, so even a failed commit marks the details
    // unknown.
    handle.Record()->detailsKnown = false;
    if (!sent) return false;
    bool ok = false;
    request.Reply().ReadBool(ok, false);
    request.Reply().ReadBool(secondResult, false);
    // This runs whenever a reply arrived, including when ok is false.
    handle.ClearForEdit();
    return ok;
}

// The payload is KUID, flag and text; the reply is handle, the daemon's KUID, then the location.
// The record keeps the returned KUID, not the requested one, and the handle is always made for
// edit.
KAVAssetHandle KAVAssetRequests::CreateAsset(const KUID& kuid, bool flag, const Kiv::String& text,
                                             ResultsLog* log) {
    KAVRequest request;
    kuid.WriteBinary(request.Payload());
    request.Payload().WriteBool(flag);
    request.Payload().WriteString(text);
    if (!request.Send(kReqCreateAsset, nullptr, log)) return KAVAssetHandle();
    int64_t daemonHandle = kNoDaemonHandle;
    request.Reply().ReadInt64(daemonHandle, kNoDaemonHandle);
    // The KUID is read even when the handle is "none", keeping the reply's read order intact.
    const KUID given = KUID::ReadBinary(request.Reply());
    return KAVAssetHandle(MakeRecord(daemonHandle, given, request.Reply()), true);
}

bool KAVAssetRequests::DeleteAsset(const KUID& kuid, bool flag, ResultsLog* log) {
    KAVRequest request;
    kuid.WriteBinary(request.Payload());
    request.Payload().WriteBool(flag);
    return AnswerOk(request, kReqDeleteAsset, log);
}

bool KAVAssetRequests::ValidateAsset(const Kiv::PString& location, const Kiv::File::Path& path,
                                     ResultsLog* log, bool* notValidated) {
    KAVRequest request;
    request.Payload().WritePString(location);
    request.Payload().WriteString(Kiv::String(path.View()));
    // This is reset before sending, so a failed send leaves it false. After a reply it is the
    // negation of ReadBool's return value.
    if (notValidated) *notValidated = false;
    if (!request.Send(kReqValidateAsset, nullptr, log)) return false;
    bool ok = false;
    const bool result = request.Reply().ReadBool(ok, false);
    if (notValidated) *notValidated = !result;
    return ok;
}

// The payload is folder, mode, and whether a handler was given. answered reports whether the send
// succeeded; on failure the null KUID comes back and result is untouched.
KUID KAVAssetRequests::InstallFromFolder(const Kiv::String& folder, int32_t mode, ResultsLog* log,
                                         bool& result, KAVQuestionHandler* handler,
                                         bool* answered) {
    KAVRequest request;
    request.Payload().WriteString(folder);
    request.Payload().WriteInt32(mode);
    request.Payload().WriteBool(handler != nullptr);
    const bool sent = request.Send(kReqInstallFromFolder, handler, log);
    if (answered) *answered = sent;
    if (!sent) return KUID::Null();
    const KUID installed = KUID::ReadBinary(request.Reply());
    request.Reply().ReadBool(result, false);
    return installed;
}

// This has the same shape as InstallFromFolder, but a uint32 comes before the bool; 0 is returned
// when the send fails.
uint32_t KAVAssetRequests::InstallArchiveFile(const Kiv::String& path, int32_t mode,
                                              ResultsLog* log, bool& result,
                                              KAVQuestionHandler* handler, bool* answered) {
    KAVRequest request;
    request.Payload().WriteString(path);
    request.Payload().WriteInt32(mode);
    request.Payload().WriteBool(handler != nullptr);
    const bool sent = request.Send(kReqInstallArchiveFile, handler, log);
    if (answered) *answered = sent;
    if (!sent) return 0;
    uint32_t answer = 0;
    request.Reply().ReadUInt32(answer, 0);
    request.Reply().ReadBool(result, false);
    return answer;
}

// The send's result is dropped, so the caller never learns of a failure.
void KAVAssetRequests::RecordDownloadSize(const KUID& kuid, int32_t size) {
    KAVRequest request;
    kuid.WriteBinary(request.Payload());
    request.Payload().WriteInt32(size);
    request.Send(kReqRecordDownloadSize);
}

void KAVAssetRequests::RecordLatestVersion(const KUID& requested, const KUID& latest) {
    // Nothing is sent when either KUID is null or both are the same KUID.
    if (requested.IsNull() || latest.IsNull() || requested == latest) return;
    KAVRequest request;
    requested.WriteBinary(request.Payload());
    latest.WriteBinary(request.Payload());
    request.Send(kReqRecordLatestVersion);
}

CDPAsset KAVAssetRequests::GetArchivedAsset(const KUID& kuid, ResultsLog* log, int32_t mode) {
    CDPAsset asset;
    KAVRequest request;
    kuid.WriteBinary(request.Payload());
    request.Payload().WriteInt32(mode);
    // When the send fails, a default-constructed asset is returned.
    if (request.Send(kReqArchivedAsset, nullptr, log)) asset.Read(request.Reply());
    return asset;
}

void KAVAssetRequests::SetAssetFavorite(const KUID& kuid, bool favorite) {
    KAVRequest request;
    kuid.WriteBinary(request.Payload());
    request.Payload().WriteBool(favorite);
    request.Send(kReqSetFavorite);
}

// The answer is SendChange's verdict; the reply itself is not read here.
bool KAVAssetRequests::SetAssetKeywords(const KUID& kuid, const Kiv::String& keywords,
                                        ResultsLog* log) {
    KAVRequest request;
    kuid.WriteBinary(request.Payload());
    request.Payload().WriteString(keywords);
    return request.SendChange(kReqSetKeywords, log);
}
