// The stand-in daemon's request readers: the input is a list of requests, each up to a
// line "%%" (that line not included); a request's first byte chooses its id (every id the
// daemon answers, and one it does not), the rest is its payload, fed through the request
// dispatcher to the asset table of a seeded installation in a scratch folder (made afresh
// now and then, as requests delete and add assets). The requests of one input go in turn,
// their handles numbered from 1 (daemon_fuzz.h), so that a later request reaches what an
// earlier one opened: a commit of an asset opened for editing, say.
// Filters (request 2) and every asset request payload are read here.
#include <algorithm>
#include <iterator>
#include <string_view>

#include "daemon/wire/daemon_request.h"
#include "daemon_fuzz.h"

namespace {

constexpr int32_t kRequestIds[] = {0,   2,   3,   4,   20,  21,  23,  26,  27,  28,  29,  30,  31,
                                   32,  33,  34,  35,  36,  38,  39,  40,  41,  42,  43,  47,  50,
                                   54,  58,  90,  100, 101, 102, 103, 121, 122, 140, 141, 150, 181,
                                   230, 231, 232, 240, 241, 242, 253, 256, 270, 999};
constexpr std::string_view kSeparator = "\n%%";
constexpr size_t kMaxRequests = 16;

void Dispatch(RequestDispatcher& dispatcher, std::string_view bytes) {
    DaemonRequest request;
    request.client = 1;
    request.id = kRequestIds[static_cast<uint8_t>(bytes[0]) % std::size(kRequestIds)];
    request.transactionId = 1;
    request.payload.assign(bytes.begin() + 1, bytes.end());
    DaemonResponse response;
    dispatcher.Dispatch(request, response);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::CollectInternedAtEnd collect;
    if (size == 0) return 0;
    RequestDispatcher& dispatcher = fuzz::DispatcherForNextInput();
    std::string_view input(reinterpret_cast<const char*>(data), size);
    for (size_t sent = 0; !input.empty() && sent < kMaxRequests; ++sent) {
        const size_t end = std::min(input.find(kSeparator, 1), input.size());
        Dispatch(dispatcher, input.substr(0, end));
        input.remove_prefix(std::min(end + kSeparator.size(), input.size()));
    }
    return 0;
}
