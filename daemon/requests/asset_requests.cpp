// The table of asset answers and the handle book-keeping. Columns of kAssetAnswers:
// request id, answer.
#include "daemon/requests/asset_requests.h"

#include "daemon/requests/asset_requests_answers.h"

namespace {

struct AssetAnswerEntry {
    int32_t id;
    AssetAnswer answer;
};

// Each id is looked up by a linear scan and the first match answers it, so an id should appear
// once. Ids 41, 47, 241 and 256 get AnswerNothing: they are taken here, with an empty answer,
// rather than left to the dispatcher.
const AssetAnswerEntry kAssetAnswers[] = {
    {2, AnswerQueryAssets},       {20, AnswerAssetConfig},     {21, AnswerAssetInfo},
    {23, AnswerLocateAsset},      {26, AnswerResolveKUID},     {27, AnswerResolveLatest},
    {28, AnswerDescription},      {29, AnswerLocateAssetFile}, {30, AnswerOpenAsset},
    {31, AnswerCloseHandle},      {32, AnswerFetchDetails},    {33, AnswerRevertAsset},
    {34, AnswerCommitAsset},      {35, AnswerCreateAsset},     {36, AnswerDeleteAsset},
    {38, AnswerValidateAsset},    {41, AnswerNothing},         {42, AnswerDependencyList},
    {43, AnswerDependencies},     {47, AnswerNothing},         {50, AnswerSetFavorite},
    {54, AnswerSetKeywords},      {58, AnswerGenerateKUID},    {90, AnswerUserName},
    {100, AnswerReadSettings},    {101, AnswerWriteSettings},  {102, AnswerReadSetting},
    {103, AnswerWriteSetting},    {121, AnswerGetLocalData},   {122, AnswerSetLocalData},
    {181, AnswerCudaDisabled},    {230, AnswerStartUrlFetch},  {231, AnswerReleaseUrlFetch},
    {232, AnswerPollUrlFetch},    {240, AnswerOnlineProfile},  {241, AnswerNothing},
    {242, AnswerLoginCredential}, {253, AnswerBuildList},      {256, AnswerNothing},
};

} // namespace

// An id missing from the table gives false and leaves the response untouched, so the dispatcher
// can try other answers; on a match, the call's log goes into the response under the request's
// transaction id.
bool AssetRequests::Answer(const DaemonRequest& request, DaemonResponse& response) {
    for (const AssetAnswerEntry& entry : kAssetAnswers) {
        if (entry.id != request.id) continue;
        AssetCall call(request);
        entry.answer(*this, call);
        call.Log().MoveTo(response, request.transactionId);
        response.reply = call.Reply();
        return true;
    }
    return false;
}

// Handles and fetches draw from one counter, so their values never collide; for example, an open
// gets 1, a fetch 2, the next open 3. Closed values are never reused. Past kMaxHandles open
// handles the answer is kNoHandle, not an eviction.
int64_t AssetRequests::OpenHandle(const OpenAsset& asset) {
    std::lock_guard<std::mutex> hold(lock_);
    if (handles_.size() >= kMaxHandles) return kNoHandle;
    const int64_t handle = nextHandle_++;
    handles_[handle] = asset;
    return handle;
}

// Returns a copy of the entry, taken under the lock, so the caller's OpenAsset stays valid after a
// close; unknown or closed handles give nullopt.
std::optional<OpenAsset> AssetRequests::Handle(int64_t handle) {
    std::lock_guard<std::mutex> hold(lock_);
    auto found = handles_.find(handle);
    if (found == handles_.end()) return std::nullopt;
    return found->second;
}

// Closing an unknown or already closed handle does nothing.
void AssetRequests::CloseHandle(int64_t handle) {
    std::lock_guard<std::mutex> hold(lock_);
    handles_.erase(handle);
}

int64_t AssetRequests::StartFetch(const std::string& url) {
    std::lock_guard<std::mutex> hold(lock_);
    if (fetches_.size() >= kMaxHandles) return kNoHandle;
    const int64_t handle = nextHandle_++;
    fetches_[handle] = url;
    return handle;
}

std::optional<std::string> AssetRequests::Fetch(int64_t handle) {
    std::lock_guard<std::mutex> hold(lock_);
    auto found = fetches_.find(handle);
    if (found == fetches_.end()) return std::nullopt;
    return found->second;
}

// Ending an unknown fetch does nothing, as with CloseHandle.
void AssetRequests::EndFetch(int64_t handle) {
    std::lock_guard<std::mutex> hold(lock_);
    fetches_.erase(handle);
}
