// Composing placements for bone trees.
#include "engine/transformation.h"

namespace Kiv {

Matrix4 RotationMatrix(const Vector4& rotation) {
    // The 3 x 3 rotation is read row-major, as nine values at index row * 3 + column, into the
    // upper-left block. The rest of m stays as Matrix4's default.
    const Matrix3 r = QuaternionToMatrix3(rotation);
    Matrix4 m;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            m.At(row, column) = r[static_cast<size_t>(row * 3 + column)];
    }
    return m;
}

Transformation Transformation::MultiplyTransform(const Transformation& parent,
                                                 const Vector4& rotation, const Vector3& position) {
    // With row vectors the leftmost factor applies first: a child point is rotated, then offset by
    // position, then carried through the parent.
    return Transformation(RotationMatrix(rotation) * Matrix4::Translation(position) *
                          parent.matrix_);
}

} // namespace Kiv
