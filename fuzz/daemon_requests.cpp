// The stand-in daemon's request readers: the first byte chooses the request id (every id
// the daemon answers, and one it does not), the rest is the payload, fed through the
// request dispatcher to the asset table of a seeded installation in a scratch folder (made
// afresh now and then, as requests delete and add assets).
// Filters (request 2) and every asset request payload are read here.
#include <iterator>

#include "daemon/daemon_request.h"
#include "daemon_fuzz.h"

namespace {

constexpr int32_t kRequestIds[] = {0,   2,   3,   4,   20,  21,  23,  26,  27,  28,  29,  30,  31,
                                   32,  33,  34,  35,  36,  38,  39,  40,  41,  42,  43,  47,  50,
                                   54,  58,  90,  100, 101, 102, 103, 121, 122, 140, 141, 150, 181,
                                   230, 231, 232, 240, 241, 242, 253, 256, 270, 999};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::CollectInternedAtEnd collect;
    if (size == 0) return 0;
    RequestDispatcher& dispatcher = fuzz::DispatcherForNextInput();
    DaemonRequest request;
    request.client = 1;
    request.id = kRequestIds[data[0] % std::size(kRequestIds)];
    request.transactionId = 1;
    request.payload.assign(data + 1, data + size);
    DaemonResponse response;
    dispatcher.Dispatch(request, response);
    return 0;
}
