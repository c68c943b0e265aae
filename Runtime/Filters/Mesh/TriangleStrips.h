#pragma once

#include "Runtime/BaseClasses/LabelledAllocator.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Index lists handed between the mesh code and the strip functions; made with the GeometryTemp
// label: GeometryIntList list{LabelledAllocator<int>(kMemGeometryTemp)}.
using GeometryIntList = std::vector<int, LabelledAllocator<int>>;

// Window j of a strip is (s[j], s[j+1], s[j+2]); one with two equal indices is degenerate and
// dropped. Odd windows are read with their first two indices swapped, so every triangle keeps
// the strip's winding.

// Number of non-degenerate windows (0 for fewer than 3 indices).
size_t CountTrianglesInStrip(const uint16_t* strip, size_t count);
// Three indices per non-degenerate window, in window order: output must hold
// 3 * CountTrianglesInStrip entries.
void DestripifyU16(const uint16_t* strip, size_t count, uint16_t* output);
void DestripifyToInt(const uint16_t* strip, size_t count, int* output);
// Adds the strip's triangles after the list's existing entries.
void AppendStripAsTriangles(const uint16_t* strip, size_t count, GeometryIntList& list);

// Builds one strip from count / 3 triangles. 1 with the strip in out; 0, with out untouched,
// when the triangles have no adjacency or did not join into a single strip.
int StripifyTriangles(const int* indices, size_t count, GeometryIntList& out);
