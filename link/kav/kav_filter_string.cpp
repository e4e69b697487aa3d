// Text condition nodes: the quoted asset-name rule and the body.
#include "link/kav/kav_filter_string.h"

#include <string_view>
#include <utility>

#include "foundation/streams/t_stream.h"
#include "link/kav/kav_filter_tags.h"

// Only an asset-name value that starts and ends with a double quote and is at least 2 characters
// long is stripped and marked quoted_. For example, "\"abc\"" becomes abc and "\"\"" becomes
// empty, while a lone quote is kept as it is.
KAVFilterElementString::KAVFilterElementString(int32_t type, Kiv::PString value)
    : KAVFilterElementTyped(type), value_(std::move(value)) {
    std::string_view text = value_.View();
    if (type != kAssetName || text.size() < 2 || text.front() != '"' || text.back() != '"') return;
    value_ = Kiv::PString(text.substr(1, text.size() - 2));
    quoted_ = true;
}

int32_t KAVFilterElementString::GetTag() const {
    return KAVFilterTag::kString;
}

bool KAVFilterElementString::WriteBody(TStream& stream) const {
    // The length check comes before any write, so a refused node adds nothing to the stream.
    if (value_.Length() + 1 > TStream::kMaxStringLength) return false;
    stream.WriteInt32(type_);
    stream.WritePString(value_);
    stream.WriteBool(quoted_);
    return true;
}

// The quotes are not stripped again on reading: the value arrives bare, and quoted_ is restored
// from its own field.
bool KAVFilterElementString::ReadBody(TStream& stream, int32_t) {
    return stream.ReadInt32(type_, 0) && stream.ReadPString(value_) &&
           stream.ReadBool(quoted_, false);
}

// Two nodes with the same bare text are unequal when only one of them was quoted.
bool KAVFilterElementString::Equals(const KAVFilterElement& other) const {
    const auto* text = dynamic_cast<const KAVFilterElementString*>(&other);
    return text && text->quoted_ == quoted_ && KAVFilterElementTyped::Equals(other);
}
