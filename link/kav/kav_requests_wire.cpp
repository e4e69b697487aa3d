// Request plumbing shared by the wrappers: see kav_requests_wire.h.
#include "link/kav/kav_requests_wire.h"

#include "foundation/results/results_log.h"
#include "link/kav/kav_client.h"

bool KAVRequest::Send(int32_t requestId, KAVQuestionHandler* handler, ResultsLog* log,
                      bool keepLog) {
    // The transaction reads the payload from its start, not from where the caller's writes left
    // the position.
    Payload().Rewind();
    if (!KAVClient::Transact(requestId, Payload(), Reply(), handler, log, keepLog)) return false;
    // The reply is rewound only after a success, so the caller's reads begin at its first byte.
    Reply().Rewind();
    return true;
}

bool KAVRequest::SendChange(int32_t requestId, ResultsLog* log) {
    ResultsLog own;
    ResultsLog& told = log != nullptr ? *log : own;
    const int32_t errors = told.ErrorCount();
    // Only errors added by this send count. A given log that already holds 2 errors and gets 1
    // more reaches 3, not 2, so the change reports false.
    return Send(requestId, nullptr, &told) && told.ErrorCount() == errors;
}

void WriteKUIDList(TStream& stream, const KUIDList& list) {
    stream.WriteUInt32(static_cast<uint32_t>(list.Count()));
    for (const KUID& kuid : list)
        kuid.WriteBinary(stream);
}

void ReadKUIDList(TStream& stream, KUIDList& out) {
    uint32_t count = 0;
    // A missing count appends nothing, and out keeps whatever it held before.
    if (!stream.ReadUInt32(count, 0)) return;
    for (uint32_t i = 0; i < count; ++i) {
        const KUID kuid = KUID::ReadBinary(stream);
        // KUIDs read before the failed one stay appended.
        if (stream.GetError() != 0) return;
        out.PushBack(kuid);
    }
}

void ReadAssetLocation(TStream& stream, Kiv::PString& location, Kiv::File::Path& path) {
    Kiv::String pathText;
    stream.ReadPString(location);
    stream.ReadString(pathText);
    path = Kiv::File::Path(pathText);
}
