// 128-bit integers for geometry that a caller can push far outside the canvas: centres, radii and
// line ends are 32-bit, and products of two such distances (or 4 * W * H for nonsense sizes) can
// exceed 63 bits.
#pragma once

namespace qx {

using Wide = __int128;

// Division rounding towards minus infinity; b > 0.
inline Wide FloorDiv(Wide a, Wide b) {
    Wide q = a / b;
    if (a % b != 0 && a < 0) --q;
    return q;
}

// Division rounding towards plus infinity; b > 0.
inline Wide CeilDiv(Wide a, Wide b) {
    return -FloorDiv(-a, b);
}

}  // namespace qx
