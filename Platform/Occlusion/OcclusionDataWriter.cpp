/*
 * Serialises a hand-made level description into the little-endian blob that OcclusionData::Load
 * accepts. The sections are appended in the order in which the loader computes their offsets:
 * header, cell boxes, static records, gate records, cell bit sets, gate bit sets. The total size
 * is known last and is patched into the header at the end.
 */
#include "Platform/Occlusion/OcclusionDataWriter.h"

#include "Platform/Occlusion/OcclusionKit.h"

#include <cstring>

namespace
{
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void PutF32(std::vector<std::uint8_t>& out, float f)
{
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    PutU32(out, bits);
}

void PutBox(std::vector<std::uint8_t>& out, const OcclusionDataDescription::Box& box)
{
    for (float f : {box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z})
        PutF32(out, f);
}

void PutBits(std::vector<std::uint8_t>& out, const std::vector<int>& members, size_t count)
{
    // Rounds up to whole words: a count of 33 needs (33 + 31) / 32 = 2 words. Indices below zero
    // or not below the count are dropped, and duplicates set the same bit again.
    std::vector<std::uint32_t> words((count + 31) / 32, 0u);
    for (int m : members)
        if (m >= 0 && static_cast<size_t>(m) < count)
            words[static_cast<size_t>(m) >> 5] |= 1u << (m & 31);
    for (std::uint32_t w : words)
        PutU32(out, w);
}
} // namespace

std::vector<std::uint8_t> WriteOcclusionData(const OcclusionDataDescription& d)
{
    std::vector<std::uint8_t> out;
    for (char c : {'T', 'O', 'C', '1'})
        out.push_back(static_cast<std::uint8_t>(c));
    PutU32(out, kOcclusionDataVersion);
    PutU32(out, 0); // total, patched below
    PutU32(out, static_cast<std::uint32_t>(d.cells.size()));
    PutU32(out, static_cast<std::uint32_t>(d.statics.size()));
    PutU32(out, static_cast<std::uint32_t>(d.gates.size()));
    for (const auto& cell : d.cells)
        PutBox(out, cell.box);
    for (const auto& object : d.statics)
    {
        PutU32(out, static_cast<std::uint32_t>(object.userIndex));
        PutBox(out, object.box);
    }
    for (const auto& gate : d.gates)
    {
        PutU32(out, static_cast<std::uint32_t>(gate.userIndex));
        PutBox(out, gate.box);
    }
    for (const auto& cell : d.cells)
    {
        // Statics go before cells, because GetCellCells skips the static words to reach the cell
        // set.
        PutBits(out, cell.visibleStatics, d.statics.size());
        PutBits(out, cell.visibleCells, d.cells.size());
    }
    for (const auto& gate : d.gates)
        PutBits(out, gate.hiddenStatics, d.statics.size());
    const std::uint32_t total = static_cast<std::uint32_t>(out.size());
    // Offset 8 lies behind the 4-byte magic and the 4-byte version; Load compares this value with
    // the byte count it is given.
    for (int i = 0; i < 4; ++i)
        out[8 + static_cast<size_t>(i)] = static_cast<std::uint8_t>(total >> (8 * i));
    return out;
}
