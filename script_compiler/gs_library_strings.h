// GSLibraryStrings: the library string table of one compile, each text once with its string
// index in order of first use. A text is found with one hash in an open-addressed table of
// entry positions (no allocation per text, none to free one by one). The string section lists the
// texts bucket by bucket of the image's string hash (Utils::StringMap::Hash modulo kBuckets),
// each bucket in strcmp order; that order is sorted once, when the section is written, so
// entering a text never places it among the others.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

class GSLibraryStrings {
  public:
    static constexpr uint32_t kBuckets = 61;

    struct Entry {
        const char* key;
        int32_t index;
    };

    // The text's string index, or -1 when it has none.
    int32_t Find(const char* text) const;
    // Enters `key` (its text stays the caller's) with `index`; false when already there.
    bool Insert(const char* key, int32_t index);
    // The text's string index; a text not there yet enters with `index` under the key
    // copy(text) gives (-1, nothing entered, when that is null), in one search either way.
    template <class Copy> int32_t FindOrInsert(const char* text, int32_t index, Copy copy);
    // Every text with its index, in the string section's order.
    std::vector<Entry> InSectionOrder() const;
    void Clear();
    // Room for `texts` texts in all, so entering them never rehashes the slots.
    void Reserve(size_t texts);
    size_t Count() const { return entries_.size(); }
    // The bytes of every text with its terminating zero.
    size_t TextBytes() const { return textBytes_; }

  private:
    struct Slot {
        uint32_t hash;
        int32_t entry; // position in entries_, -1 when the slot is empty
    };
    static uint32_t HashOf(const char* text);
    // The slot holding `text`, else the empty slot where it would go.
    size_t Locate(const char* text, uint32_t hash) const;
    // Doubles the slots once they are half full.
    void Grow();
    // Rehashes into `count` slots (a power of two, more than twice the texts).
    void Rehash(size_t count);

    std::vector<Slot> slots_; // a power of two in size
    std::vector<Entry> entries_;
    size_t textBytes_ = 0;
};

template <class Copy>
int32_t GSLibraryStrings::FindOrInsert(const char* text, int32_t index, Copy copy) {
    if ((entries_.size() + 1) * 2 > slots_.size()) Grow();
    const uint32_t hash = HashOf(text);
    Slot& slot = slots_[Locate(text, hash)];
    if (slot.entry >= 0) return entries_[static_cast<size_t>(slot.entry)].index;
    const char* key = copy(text);
    if (!key) return -1;
    slot = Slot{hash, static_cast<int32_t>(entries_.size())};
    entries_.push_back({key, index});
    textBytes_ += std::strlen(key) + 1;
    return index;
}
