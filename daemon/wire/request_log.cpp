// The kind-3 note: the transaction id, then the log in its stream form.
#include "daemon/wire/request_log.h"

#include "foundation/results/kodrin_property.h"
#include "foundation/streams/buffer_stream.h"

// Add records each entry in a ResultsLog, and a non-null KUID is wrapped in an AssetID property
// for the entry. MoveTo writes the transaction id and then the log into a buffer, and appends the
// bytes to the response as a note; an empty log appends nothing.
void RequestLog::Add(int32_t kind, const KUID& kuid, const std::string& text,
                     const ResultsLogParameters* parameters) {
    if (kuid.IsNull()) {
        log_.AddEntry(kind, nullptr, Kiv::String(text), parameters);
        return;
    }
    auto* asset = new KodrinPropertyAssetID(Kiv::PString("AssetID"), kuid);
    log_.AddEntry(kind, asset, Kiv::String(text), parameters);
    // Drops this function's own reference from new once AddEntry has returned.
    asset->Release();
}

void RequestLog::MoveTo(DaemonResponse& response, uint32_t transactionId) {
    if (log_.EntryCount() == 0) return;
    BufferStream stream;
    stream.Stream().WriteUInt32(transactionId);
    log_.Write(stream.Stream(), 0);
    const uint8_t* data = stream.Buffer().GetData();
    // The stream position after writing from the start is the count of bytes written, so only
    // those bytes are copied, whatever the size of the buffer.
    const auto length = static_cast<size_t>(stream.Stream().Tell());
    response.notes.push_back({kNoteResultsLog, WireBytes(data, data + length), {}});
}
