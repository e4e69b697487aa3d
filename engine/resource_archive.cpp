// Reading and checking the ".ka" index, entry reads, and the mount table.
#include "engine/resource_archive.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <span>

#include "engine/ascii.h"
#include "engine/byte_reader.h"
#include "engine/file.h"

namespace Kiv {

namespace {

// Parses and checks an archive's index, finds entries in it, reads entry bytes from the file, and
// keeps the process-wide mount table. Open makes an archive and runs ReadIndex, which checks the
// header and bounds the entry count and index size against the file. It then checks each entry's
// name and byte range, sorts the entries by canonical name and rejects duplicates. Find and Read
// rely on that sorted order. Mount and FindMounted share one mutex-guarded map keyed by the
// lower-cased location name.
constexpr char kMagic[4] = {'K', 'A', 'R', 'C'};
constexpr size_t kHeaderSize = 12;
// The fewest bytes an entry can take is 19: a u16 length, a one-byte name and two u64 fields.
// Entry counts the file cannot hold are rejected with it.
constexpr size_t kSmallestEntry = 2 + 1 + 8 + 8;

struct MountTable {
    std::mutex lock;
    std::map<std::string, std::shared_ptr<const ResourceArchive>> archives;
};

MountTable& Mounts() {
    // Allocated once and never freed, so the table stays usable from other static destructors at
    // exit.
    static auto* table = new MountTable;
    return *table;
}

std::string LowerKey(std::string_view name) {
    std::string key(name);
    for (char& c : key)
        c = Ascii::ToLower(c);
    return key;
}

bool ReadAll(File& file, int64_t offset, std::vector<uint8_t>& bytes) {
    // True only when the whole buffer was filled; a short read at the end of the file counts as
    // failure.
    return file.ReadAt(offset, bytes.data(), bytes.size()) == bytes.size();
}

} // namespace

std::string ResourceArchive::CanonicalName(std::string_view name) {
    std::string canonical;
    size_t start = 0;
    if (name.empty() || name[0] == '/' || name[0] == '\\') return {};
    // The loop also runs when start reaches the end, so a trailing separator gives an empty last
    // part and the name is rejected. "a/b/" gives empty, while "Meshes\Box.IM" gives
    // "meshes/box.im".
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        std::string_view part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return {};
        if (!canonical.empty()) canonical.push_back('/');
        canonical += LowerKey(part);
        start = end + 1;
    }
    return canonical;
}

std::shared_ptr<const ResourceArchive> ResourceArchive::Open(const char* path, std::string& error) {
    auto archive = std::make_shared<ResourceArchive>();
    archive->path_ = path ? path : "";
    if (!archive->ReadIndex(error)) return nullptr;
    return archive;
}

bool ResourceArchive::ReadIndex(std::string& error) {
    File file;
    if (!file.Open(path_.c_str(), File::kOpenRead)) {
        error = "cannot open the archive";
        return false;
    }
    const uint64_t fileSize = static_cast<uint64_t>(file.Size());
    std::vector<uint8_t> header(kHeaderSize);
    if (fileSize < kHeaderSize || !ReadAll(file, 0, header)) {
        error = "the archive header is truncated";
        return false;
    }
    ByteReader head(header);
    std::span<const uint8_t> magic = head.Bytes(4);
    const uint32_t version = head.U32();
    const uint32_t count = head.U32();
    if (!std::equal(magic.begin(), magic.end(), kMagic) || version != kVersion) {
        error = "not a resource archive of version 1";
        return false;
    }
    // Each entry needs at least kSmallestEntry bytes after the header, so 100 entries need 1900
    // bytes; this check comes before any buffer is sized from the count.
    if (count > kMaxEntries || count * kSmallestEntry > fileSize - kHeaderSize) {
        error = "the entry count does not fit the archive";
        return false;
    }
    // An entry takes at most kSmallestEntry - 1 + kMaxNameLength = 1042 bytes, so the index read
    // is capped at count times that, or at the rest of the file if smaller. For 10 entries that is
    // 10420 bytes.
    const uint64_t indexLimit = std::min<uint64_t>(
        fileSize - kHeaderSize, uint64_t{count} * (kSmallestEntry - 1 + kMaxNameLength));
    std::vector<uint8_t> index(indexLimit);
    if (!ReadAll(file, kHeaderSize, index)) {
        error = "the archive index cannot be read";
        return false;
    }
    ByteReader reader(index);
    std::vector<std::pair<std::string, Entry>> keyed;
    for (uint32_t i = 0; i < count; ++i) {
        const uint16_t length = reader.U16();
        // A zero or over-long length skips past the whole index, so the reads below run off its
        // end and the Failed check reports the entry.
        if (length == 0 || length > kMaxNameLength) reader.Skip(index.size() + 1);
        std::span<const uint8_t> name = reader.Bytes(length);
        // Braced initialisation evaluates left to right, so the offset is read before the size, in
        // their stored order.
        Entry entry{std::string(name.begin(), name.end()), reader.U64(), reader.U64()};
        if (reader.Failed()) {
            error = "the archive index is truncated or has a bad name length";
            return false;
        }
        std::string key = CanonicalName(entry.name);
        // The offset is compared with the file size before subtracting, so fileSize - offset
        // cannot wrap. With fileSize 100 and offset 90, a size of 20 exceeds the remaining 10 and
        // is rejected.
        if (key.empty() || entry.offset > fileSize || entry.size > fileSize - entry.offset) {
            error = "entry " + std::to_string(i) + " has a bad name or lies outside the file";
            return false;
        }
        keyed.emplace_back(std::move(key), std::move(entry));
    }
    // Sorting by canonical key puts case or separator variants of one name next to each other, so
    // the adjacent comparison below finds every duplicate.
    std::sort(keyed.begin(), keyed.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < keyed.size(); ++i) {
        if (i > 0 && keyed[i].first == keyed[i - 1].first) {
            error = "two entries share the name '" + keyed[i].second.name + "'";
            return false;
        }
        // keys_ and entries_ are filled in the same order, so an index into keys_ selects the
        // matching entry.
        keys_.push_back(keyed[i].first);
        entries_.push_back(std::move(keyed[i].second));
    }
    return true;
}

const ResourceArchive::Entry* ResourceArchive::Find(std::string_view name) const {
    const std::string key = CanonicalName(name);
    if (key.empty()) return nullptr;
    auto found = std::lower_bound(keys_.begin(), keys_.end(), key);
    if (found == keys_.end() || *found != key) return nullptr;
    return &entries_[static_cast<size_t>(found - keys_.begin())];
}

bool ResourceArchive::Read(std::string_view name, std::vector<uint8_t>& bytes) const {
    const Entry* entry = Find(name);
    // The size cap is checked before resizing, so a huge recorded size never allocates.
    if (!entry || entry->size > kMaxEntryRead) return false;
    File file;
    if (!file.Open(path_.c_str(), File::kOpenRead)) return false;
    bytes.resize(static_cast<size_t>(entry->size));
    if (ReadAll(file, static_cast<int64_t>(entry->offset), bytes)) return true;
    // On a short read the buffer is emptied, so callers never see partial bytes.
    bytes.clear();
    return false;
}

void ResourceArchive::Mount(std::string_view name, std::shared_ptr<const ResourceArchive> archive) {
    MountTable& table = Mounts();
    const std::lock_guard<std::mutex> hold(table.lock);
    if (archive) {
        table.archives[LowerKey(name)] = std::move(archive);
    } else {
        table.archives.erase(LowerKey(name));
    }
}

std::shared_ptr<const ResourceArchive> ResourceArchive::FindMounted(std::string_view name) {
    MountTable& table = Mounts();
    const std::lock_guard<std::mutex> hold(table.lock);
    auto found = table.archives.find(LowerKey(name));
    // Returns a copy of the shared pointer, so the archive stays alive for the caller even if it
    // is unmounted meanwhile.
    return found == table.archives.end() ? nullptr : found->second;
}

} // namespace Kiv
