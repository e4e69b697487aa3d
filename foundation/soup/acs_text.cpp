// Parsing the text soup format: one level of tags at a time, made into a container at the
// level's end as the handle's setters would leave it, so a later tag of a name replaces the
// earlier one and moves to the end. A number
// the scan cannot read (a lone minus sign, an integer beyond 32 bits, a list without one
// float) is kept as its text rather than lost. A container at the deepest level the soup
// nesting limit allows is kept empty: its contents are read past up to its closing brace,
// and the reading goes on after it.
#include <cstring>
#include <new>
#include <string_view>

#include "engine/pstring_prefetch.h"
#include "foundation/console/log_message.h"
#include "foundation/kuid/kuid.h"
#include "foundation/soup/acs_text.h"
#include "foundation/soup/container_tag.h"
#include "foundation/soup/data_tag.h"
#include "foundation/soup/soup_depth.h"
#include "foundation/text/code_pages.h"
#include "foundation/text/text_helpers.h"

namespace {

// Prefixes (ASCII case ignored) that make a text value a KUID.
constexpr std::string_view kKUIDPrefixes[] = {"<KUID:", "<KUID2:", "<NULL>"};
// Tag texts counted (case-sensitive) to tell one KUID from a list of them.
constexpr std::string_view kKUIDTagTexts[] = {"<kuid:", "<kuid2:"};

size_t CountOccurrences(std::string_view text, std::string_view part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

bool IsKUIDText(std::string_view text) {
    size_t tags = 0;
    for (std::string_view tag : kKUIDTagTexts)
        tags += CountOccurrences(text, tag);
    if (tags > 1) return false;
    for (std::string_view prefix : kKUIDPrefixes)
        if (MatchesPrefix(prefix, text)) return true;
    return false;
}

bool HasHighByte(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return true;
    return false;
}

// The text (which holds no zero byte) from the ANSI code page to UTF-8; the empty text
// when the conversion fails.
void ConvertToUTF8(std::string& text) {
    text.push_back('\0');
    int result = ConvertAnsiToUTF8(text.data(), text.size());
    if (result > 0) {
        text.resize(static_cast<size_t>(result));
        result = ConvertAnsiToUTF8(text.data(), text.size());
    }
    if (result != 0) {
        text.clear();
        return;
    }
    text.resize(std::strlen(text.c_str()));
}

} // namespace

bool ACSText::Parse(ACSChunkRef& handle, TStream& stream, bool utf8) {
    handle.Release();
    if (!stream.IsOpen()) return false;
    ACSText reader(stream);
    reader.EnterStream();
    if (reader.Position() == 0 && reader.ReadByteOrderMark()) utf8 = true;
    handle = reader.ParseLevel(utf8, 0);
    reader.LeaveStream();
    if (reader.skippedBodies_ > 0)
        LogMessage("ACSText::Parse> Skipped tags nested more than %d containers deep (%d "
                   "container(s), the first at byte %lld)",
                   kMaxSoupDepth, reader.skippedBodies_,
                   static_cast<long long>(reader.firstSkipped_));
    return true;
}

ACSChunkRef ACSText::ParseLevel(bool utf8, int depth) {
    const auto level = static_cast<size_t>(depth);
    if (levels_.size() <= level) levels_.resize(level + 1);
    size_t length = 0;
    while (ScanTagName(length)) {
        // A new name is interned once its value is read, and before a body is read, which
        // reads other names into name_: the intern table's slot has come in meanwhile.
        const std::string_view text(name_, length);
        const uint32_t hash = NameHash(text);
        if (!RecentName(text, hash)) Kiv::PrefetchInterned(text);
        const ValueKind kind = ClassifyValue();
        ACSChunkRef tag;
        Kiv::PString name;
        if (kind == ValueKind::Container) {
            name = InternName(length, hash);
            tag = ParseContainer(utf8, depth);
        } else {
            tag = ReadValue(kind, utf8);
            name = InternName(length, hash);
        }
        levels_[level].push_back(ACSChildEntry{std::move(name), std::move(tag)});
    }
    if (levels_[level].empty()) return ACSChunkRef();
    return TDBContainerTag::WithLastOfEachName(levels_[level]);
}

uint32_t ACSText::NameHash(std::string_view text) {
    uint32_t hash = 2166136261u;
    for (char c : text)
        hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
    return hash ^ (hash >> 16);
}

const Kiv::PString* ACSText::RecentName(std::string_view text, uint32_t hash) const {
    const NameSlot& recent = recentNames_[hash % kRecentNames];
    if (recent.hash != hash || recent.name.View() != text) return nullptr;
    return &recent.name;
}

Kiv::PString ACSText::InternName(size_t length, uint32_t hash) {
    const std::string_view text(name_, length);
    if (const Kiv::PString* known = RecentName(text, hash)) return *known;
    NameSlot& recent = recentNames_[hash % kRecentNames];
    recent.hash = hash;
    recent.name = Kiv::PString(name_, length);
    return recent.name;
}

ACSChunkRef ACSText::ParseContainer(bool utf8, int depth) {
    ACSChunkRef body;
    if (depth < kMaxSoupDepth) {
        body = ParseLevel(utf8, depth + 1);
    } else {
        const int64_t start = Position();
        if (SkipContainerBody() && skippedBodies_++ == 0) firstSkipped_ = start;
    }
    body.EnsureContainer();
    ExpectCloseBrace();
    return body;
}

bool ACSText::SkipContainerBody() {
    bool skipped = false;
    size_t length = 0;
    for (int64_t open = 0;;) {
        if (!ScanTagName(length)) {
            if (open == 0 || SkipBlanks(true) != '}') return skipped;
            NextByte();
            --open;
            continue;
        }
        skipped = true;
        const ValueKind kind = ClassifyValue();
        if (kind == ValueKind::Container)
            ++open;
        else if (kind != ValueKind::Empty)
            SkipValue();
    }
}

ACSChunkRef ACSText::ReadValue(ValueKind kind, bool utf8) {
    if (kind == ValueKind::Empty) return TDBDataTag::WithBytes(ACSTagType::Null, 0, nullptr);
    const int64_t start = Position();
    ACSChunkRef number = ReadNumber(kind);
    if (number.Get()) return number;
    SeekTo(start);
    ReadStringValue();
    return StringTag(utf8);
}

ACSChunkRef ACSText::ReadNumber(ValueKind kind) {
    int32_t integer = 0;
    float real = 0;
    switch (kind) {
    case ValueKind::Integer:
        if (!ReadInt(integer)) return ACSChunkRef();
        return TDBDataTag::WithBytes(ACSTagType::IntArray, sizeof integer, &integer);
    case ValueKind::Float:
        if (!ReadFloat(real)) return ACSChunkRef();
        return TDBDataTag::WithBytes(ACSTagType::FloatArray, sizeof real, &real);
    case ValueKind::NumberList:
        ReadFloatList(floats_);
        if (floats_.empty()) return ACSChunkRef();
        return TDBDataTag::WithBytes(ACSTagType::FloatArray,
                                     static_cast<uint32_t>(floats_.size() * sizeof(float)),
                                     floats_.data());
    default:
        return ACSChunkRef();
    }
}

ACSChunkRef ACSText::StringTag(bool utf8) {
    if (!text_.empty() && IsKUIDText(text_)) {
        const PackedKUID packed = KUID::Parse(text_.c_str(), false).Pack();
        const uint32_t words[2] = {packed.word0, packed.word1};
        return TDBDataTag::WithBytes(ACSTagType::KUIDArray, sizeof words, words);
    }
    if (!utf8 && HasHighByte(text_)) ConvertToUTF8(text_);
    // Up to the first zero byte, with it, as the string setter keeps text.
    const size_t length = std::strlen(text_.c_str());
    if (length >= UINT32_MAX) throw std::bad_alloc();
    const uint32_t size = length ? static_cast<uint32_t>(length + 1) : 0;
    return TDBDataTag::WithBytes(ACSTagType::String, size, text_.c_str());
}
