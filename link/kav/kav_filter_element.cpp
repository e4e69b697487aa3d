// The node-independent parts of filters: writing a node with its tag, the factory table
// from tag to kind, reading a node whole with the nesting bound, and equality.
#include "link/kav/kav_filter_element.h"

#include "foundation/streams/t_stream.h"
#include "link/kav/kav_filter_asset_id.h"
#include "link/kav/kav_filter_bool.h"
#include "link/kav/kav_filter_group.h"
#include "link/kav/kav_filter_range.h"
#include "link/kav/kav_filter_string.h"
#include "link/kav/kav_filter_tags.h"

namespace {

// A plain function per kind lets kKinds be a constexpr table of function pointers.
template <class Node> std::unique_ptr<KAVFilterElement> MakeDefault() {
    return std::make_unique<Node>();
}

struct FilterKind {
    int32_t tag;
    std::unique_ptr<KAVFilterElement> (*make)(); // a node with the kind's defaults
};

// Create searches this table in order; a tag missing from it makes Create return null, and ReadNew
// then fails.
constexpr FilterKind kKinds[] = {
    {KAVFilterTag::kGroup, MakeDefault<KAVFilterElementGroup>},
    {KAVFilterTag::kString, MakeDefault<KAVFilterElementString>},
    {KAVFilterTag::kBool, MakeDefault<KAVFilterElementBool>},
    {KAVFilterTag::kInt, MakeDefault<KAVFilterElementInt>},
    {KAVFilterTag::kTimestamp, MakeDefault<KAVFilterElementTimestamp>},
    {KAVFilterTag::kAssetID, MakeDefault<KAVFilterElementAssetID>},
};

} // namespace

// Compares the tag, the key name and the value text. Subclasses override this to also compare
// fields that the text does not show, such as full timestamp bounds, the quoted flag, or a group's
// mode and negate.
bool KAVFilterElement::Equals(const KAVFilterElement& other) const {
    return GetTag() == other.GetTag() && KeyName() == other.KeyName() &&
           ValueText() == other.ValueText();
}

// A null node is written as a lone 0 with no body after it.
bool KAVFilterElement::Write(TStream& stream, const KAVFilterElement* node) {
    if (!node) {
        stream.WriteInt32(0);
        return true;
    }
    stream.WriteInt32(node->GetTag());
    return node->WriteBody(stream);
}

std::unique_ptr<KAVFilterElement> KAVFilterElement::Create(int32_t tag) {
    for (const FilterKind& kind : kKinds)
        if (kind.tag == tag) return kind.make();
    return nullptr;
}

// Each group level passes depth + 1 to the reads of its children, so input nested kMaxDepth deep
// fails the read instead of recursing without end.
std::unique_ptr<KAVFilterElement> KAVFilterElement::ReadNew(TStream& stream, int32_t depth) {
    if (depth < 0 || depth >= kMaxDepth) return nullptr;
    int32_t tag = 0;
    if (!stream.ReadInt32(tag, 0)) return nullptr;
    std::unique_ptr<KAVFilterElement> node = Create(tag);
    // A node whose body fails to read is discarded whole, so a partly read node is never returned.
    if (!node || !node->ReadBody(stream, depth)) return nullptr;
    return node;
}

// Equals may be overridden on only one side, for example a timestamp compared with an int node.
// Asking both nodes makes the answer the same whichever node comes first.
bool KAVFilterElement::EqualsBothWays(const KAVFilterElement& a, const KAVFilterElement& b) {
    return a.Equals(b) && b.Equals(a);
}
