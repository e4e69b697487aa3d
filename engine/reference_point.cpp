// Reference points of mesh instances.
#include "engine/reference_point.h"

namespace Kiv {

// The particle name is the kind alone when subName is empty, otherwise "kind.subName", e.g. "p"
// and "centre" give "p.centre".
ReferencePoint::ReferencePoint(const PString& kind, const PString& subName, const Vector3& where,
                               const Vector4& rotation)
    : Particle(subName.IsEmpty() ? kind : PString::Concat(PString::ConcatText(kind, "."), subName)),
      position(where), orientation(rotation), kind_(kind), subName_(subName) {}

} // namespace Kiv
