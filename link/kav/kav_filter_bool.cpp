// Yes-or-no condition nodes: the body is the type alone.
#include "link/kav/kav_filter_bool.h"

#include "foundation/streams/t_stream.h"
#include "link/kav/kav_filter_tags.h"

// The text is "true" whatever type_ holds, so the base text comparison cannot tell two bool nodes
// apart by their type.
Kiv::PString KAVFilterElementBool::ValueText() const {
    return Kiv::PString("true");
}

int32_t KAVFilterElementBool::GetTag() const {
    return KAVFilterTag::kBool;
}

bool KAVFilterElementBool::WriteBody(TStream& stream) const {
    stream.WriteInt32(type_);
    return true;
}

// Reads back only the one int32 that WriteBody wrote; the depth is ignored because a bool node has
// no children.
bool KAVFilterElementBool::ReadBody(TStream& stream, int32_t) {
    return stream.ReadInt32(type_, 0);
}
