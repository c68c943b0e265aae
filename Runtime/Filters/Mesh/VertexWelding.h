#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Math/Vector3f.h"

// Merges vertices with exactly equal positions (+0 and -0 are equal, NaN never is), keeping the
// first of each and numbering the kept ones in order of first appearance. On success the
// positions shrink to the kept ones, every index is rewritten and remap holds the new index of
// each input vertex. False when nothing merged (remap then holds the identity) and when the
// input cannot be welded: more vertices than 16-bit indices can number, or an index past the
// last vertex (remap then left empty). Positions and indices are untouched whenever it is false.
bool WeldVertices(std::vector<Vector3f>& positions, std::vector<uint16_t>& indices, std::vector<uint16_t>& remap);
