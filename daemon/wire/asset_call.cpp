// The streams of one request's answer (asset_call.h).
#include "daemon/wire/asset_call.h"

AssetCall::AssetCall(const DaemonRequest& request) : request_(request) {
    // The payload is copied in and the stream rewound, so the first read starts at its first byte.
    In().WriteBytes(request.payload.data(), request.payload.size());
    In().Rewind();
}

WireBytes AssetCall::Reply() {
    // Tell is the number of bytes written, so only those are copied.
    const auto length = static_cast<size_t>(Out().Tell());
    const uint8_t* data = out_.Buffer().GetData();
    return WireBytes(data, data + length);
}
