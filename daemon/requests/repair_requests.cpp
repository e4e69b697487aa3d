// The repair's answers and the reading of its plan. Entries go out through RequestLog, the
// same kind-3 note form as every other log the daemon sends.
#include "daemon/requests/repair_requests.h"

#include <initializer_list>
#include <string_view>
#include <utility>

#include "daemon/wire/request_log.h"
#include "foundation/streams/buffer_stream.h"

namespace {

// Upper bound of the plan's "polls" tag; entries' "poll" values are then bounded by the plan's own
// count.
constexpr int32_t kMaxPolls = 100000;
// Repairs kept at once; clients that leave in the middle of one cannot grow the books
// without end.
constexpr size_t kMaxRepairs = 1024;

// Builds errors as "place: what", for example "repair/entries/1: \"kind\" is missing".
bool Fail(std::string& error, const std::string& place, const std::string& what) {
    error = place + ": " + what;
    return false;
}

// Refuses the first tag whose name is not in allowed, so a misspelt tag fails the plan instead of
// being ignored.
bool OnlyTags(const ACSChunkRef& soup, std::initializer_list<std::string_view> allowed,
              const std::string& place, std::string& error) {
    for (int32_t i = 0; i < soup.CountTags(); ++i) {
        const Kiv::PString name = soup.GetIndexedTagName(i);
        bool known = false;
        for (std::string_view tag : allowed)
            known = known || name.View() == tag;
        if (!known) return Fail(error, place, "unknown tag \"" + std::string(name.View()) + "\"");
    }
    return true;
}

// An integer tag in [low, high], fallback when absent.
bool ReadBounded(const ACSChunkRef& soup, const char* name, int32_t low, int32_t high,
                 int32_t fallback, int32_t& out, const std::string& place, std::string& error) {
    const Kiv::PString tag(name);
    out = fallback;
    // An absent tag is not an error: out keeps the fallback.
    if (!soup.HasTag(tag)) return true;
    // The type is checked first, so a text value is refused rather than read as the fallback.
    if (soup.GetNamedTagType(tag) != ACSTagType::IntArray)
        return Fail(error, place, std::string("\"") + name + "\" is not an integer");
    out = soup.GetNamedTagAsInt(tag, fallback);
    if (out < low || out > high)
        return Fail(error, place, std::string("\"") + name + "\" is out of range");
    return true;
}

bool ReadEntry(const ACSChunkRef& soup, int32_t polls, RepairEntry& entry, const std::string& place,
               std::string& error) {
    if (soup.IsNull()) return Fail(error, place, "an entry is a container");
    if (!OnlyTags(soup, {"kind", "text", "kuid", "poll", "late"}, place, error)) return false;
    int32_t late = 0;
    // Kind falls back to 0, which the range 1 to 4 excludes, so a 0 afterwards can only mean the
    // tag was absent. Poll may equal polls because polls 0 through polls are all answered.
    if (!ReadBounded(soup, "kind", 1, 4, 0, entry.kind, place, error) ||
        !ReadBounded(soup, "poll", 0, polls, 0, entry.poll, place, error) ||
        !ReadBounded(soup, "late", 0, 1, 0, late, place, error)) {
        return false;
    }
    if (entry.kind == 0) return Fail(error, place, "\"kind\" is missing");
    entry.late = late != 0;
    entry.text = std::string(soup.GetNamedTag(Kiv::PString("text")).View());
    entry.kuid = soup.GetNamedTagAsKUID(Kiv::PString("kuid"), KUID::Null());
    return true;
}

// Reply layout of request 4: bool going, float progress, String text; only the Tell() bytes
// written are copied.
void WritePollReply(bool going, float progress, const std::string& text, WireBytes& reply) {
    BufferStream out;
    out.Stream().WriteBool(going);
    out.Stream().WriteFloat(progress);
    out.Stream().WriteString(Kiv::String(text));
    const uint8_t* data = out.Buffer().GetData();
    reply.assign(data, data + out.Stream().Tell());
}

} // namespace

bool ReadRepairPlan(const ACSChunkRef& script, RepairPlan& out, std::string& error) {
    // Reset first so an absent section yields the default plan: no polls, no entries.
    out = RepairPlan();
    const Kiv::PString section("repair");
    if (!script.HasTag(section)) return true;
    const ACSChunkRef repair = script.GetNamedSoup(section);
    const std::string place = "repair";
    if (repair.IsNull()) return Fail(error, place, "the section is a container");
    if (!OnlyTags(repair, {"polls", "text", "entries"}, place, error) ||
        !ReadBounded(repair, "polls", 0, kMaxPolls, 0, out.polls, place, error)) {
        return false;
    }
    out.text = std::string(repair.GetNamedTag(Kiv::PString("text")).View());
    const ACSChunkRef entries = repair.GetNamedSoup(Kiv::PString("entries"));
    // Entries keep their tag order; each tag name goes into the error place, such as
    // "repair/entries/1".
    for (int32_t i = 0; i < entries.CountTags(); ++i) {
        RepairEntry entry;
        const std::string entryPlace =
            place + "/entries/" + std::string(entries.GetIndexedTagName(i).View());
        // out.polls is read before the entries, so it can bound their poll values.
        if (!ReadEntry(entries.GetIndexedSoup(i), out.polls, entry, entryPlace, error))
            return false;
        out.entries.push_back(std::move(entry));
    }
    return true;
}

void RepairRequests::SetPlan(RepairPlan plan) {
    std::lock_guard<std::mutex> hold(lock_);
    plan_ = std::move(plan);
}

bool RepairRequests::Answer(const DaemonRequest& request, DaemonResponse& response) {
    if (request.id == kRequestStartRepair) {
        std::lock_guard<std::mutex> hold(lock_);
        // When the books are full, a new client evicts the lowest client number (the map's first
        // key); a client restarting its own repair evicts nobody.
        if (clients_.size() >= kMaxRepairs && clients_.count(request.client) == 0)
            clients_.erase(clients_.begin());
        // Request 3 replaces any earlier repair of the client, restarting its polls at 0.
        clients_[request.client] = ClientRepair{request.transactionId, 0, false};
        return true;
    }
    if (request.id != kRequestPollRepair) return false;
    AnswerPoll(request, response);
    return true;
}

void RepairRequests::AnswerPoll(const DaemonRequest& request, DaemonResponse& response) {
    std::lock_guard<std::mutex> hold(lock_);
    auto found = clients_.find(request.client);
    // No repair, or one that already ended: answers "not going" with full progress and no entries.
    if (found == clients_.end() || found->second.ended) {
        WritePollReply(false, 1.0f, std::string(), response.reply);
        return;
    }
    ClientRepair& repair = found->second;
    // Post-increment: the first poll is poll 0.
    const int32_t poll = repair.pollsAnswered++;
    AddEntries(
        repair.transactionId,
        [poll](const RepairEntry& entry) { return !entry.late && entry.poll == poll; }, response);
    if (poll < plan_.polls) {
        // With polls 2: poll 0 gives 1/3, poll 1 gives 2/3, and poll 2 fails the test above and
        // ends the repair with 1.0.
        const float progress = static_cast<float>(poll + 1) / static_cast<float>(plan_.polls + 1);
        WritePollReply(true, progress, plan_.text, response.reply);
        return;
    }
    WritePollReply(false, 1.0f, std::string(), response.reply);
    repair.ended = true;
    // An ended repair is kept only while the plan has late entries, so AddLateNotes can still find
    // its transaction.
    if (!HasLateEntries()) clients_.erase(found);
}

void RepairRequests::AddLateNotes(const DaemonRequest& request, DaemonResponse& response) {
    // Late entries must ride on some other request, never on a 3 or 4.
    if (request.id == kRequestStartRepair || request.id == kRequestPollRepair) return;
    std::lock_guard<std::mutex> hold(lock_);
    auto found = clients_.find(request.client);
    if (found == clients_.end() || !found->second.ended) return;
    AddEntries(
        found->second.transactionId, [](const RepairEntry& entry) { return entry.late; }, response);
    // Erasing after sending makes the late entries go out once per repair.
    clients_.erase(found);
}

template <typename Pick>
void RepairRequests::AddEntries(uint32_t transactionId, Pick pick, DaemonResponse& response) const {
    // All picked entries go into one log, sent under the transaction of the request 3 that started
    // the repair.
    RequestLog log;
    for (const RepairEntry& entry : plan_.entries) {
        if (pick(entry)) log.Add(entry.kind, entry.kuid, entry.text);
    }
    log.MoveTo(response, transactionId);
}

// Plan-wide, not per client: any late entry keeps every ended repair in the books.
bool RepairRequests::HasLateEntries() const {
    for (const RepairEntry& entry : plan_.entries) {
        if (entry.late) return true;
    }
    return false;
}
