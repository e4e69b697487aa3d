// AssetCall: one request as its answer reads and writes it, for the asset requests
// (daemon/requests/asset_requests.h) and the installs (daemon/assets/asset_install.h).
#pragma once

#include "daemon/wire/daemon_request.h"
#include "daemon/wire/request_log.h"
#include "foundation/streams/buffer_stream.h"

// The payload as a stream to read, the reply as a stream to write, and the log whose
// entries go to the client before the reply (why a request was refused or failed).
class AssetCall {
  public:
    explicit AssetCall(const DaemonRequest& request);

    const DaemonRequest& Request() const { return request_; }
    TStream& In() { return in_.Stream(); }
    TStream& Out() { return out_.Stream(); }
    // Whether a read ran past the payload or met a bad length.
    bool Short() { return In().GetError() != 0; }
    WireBytes Reply();
    RequestLog& Log() { return log_; }

  private:
    const DaemonRequest& request_;
    BufferStream in_;
    BufferStream out_;
    RequestLog log_;
};
