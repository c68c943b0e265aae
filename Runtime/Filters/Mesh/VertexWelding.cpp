#include "Runtime/Filters/Mesh/VertexWelding.h"

#include <algorithm>
#include <bit>
#include <cstddef>

namespace
{
constexpr size_t kMaxWeldableVertices = 65536;
constexpr int kEndOfChain = -1;

// Sign bits cancel out of the sum (three of them make a top bit, which is cleared), so -0 and +0
// share a bucket as they must, since they compare equal.
uint32_t HashPosition(const Vector3f& position)
{
    const uint32_t x = std::bit_cast<uint32_t>(position.x);
    const uint32_t y = std::bit_cast<uint32_t>(position.y);
    const uint32_t z = std::bit_cast<uint32_t>(position.z);
    const uint32_t a = (11u * y + x - 17u * z) & 0x7fffffffu;
    return (a >> 12) ^ (a >> 22) ^ a;
}
} // namespace

bool WeldVertices(std::vector<Vector3f>& positions, std::vector<uint16_t>& indices, std::vector<uint16_t>& remap)
{
    const size_t count = positions.size();
    remap.clear();
    // The remap and the indices are 16-bit: a larger mesh would wrap them silently.
    if (count > kMaxWeldableVertices)
        return false;
    for (uint16_t index : indices)
    {
        if (index >= count)
            return false;
    }

    const size_t bucketCount = std::bit_ceil(std::max<size_t>(count, 1));
    // Buckets first, then one chain link per vertex: the one allocation of the weld.
    std::vector<int> table(bucketCount + count, kEndOfChain);
    int* const buckets = table.data();
    int* const next = table.data() + bucketCount;

    remap.resize(count);
    size_t unique = 0;
    for (size_t j = 0; j < count; ++j)
    {
        const Vector3f position = positions[j];
        const size_t bucket = HashPosition(position) & (bucketCount - 1);
        int match = buckets[bucket];
        while (match != kEndOfChain && !(positions[match] == position))
            match = next[match];
        if (match != kEndOfChain)
        {
            remap[j] = static_cast<uint16_t>(match);
            continue;
        }
        // Kept vertices are compacted in place; unique never passes j, so nothing unread is lost.
        positions[unique] = position;
        remap[j] = static_cast<uint16_t>(unique);
        next[unique] = buckets[bucket];
        buckets[bucket] = static_cast<int>(unique);
        ++unique;
    }

    if (unique == count)
        return false;
    positions.resize(unique);
    for (uint16_t& index : indices)
        index = remap[index];
    return true;
}
