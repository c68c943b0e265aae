#include "Runtime/Camera/RenderLoops/RenderPassOrder.h"

#include <algorithm>
#include <bit>

void MarkMultiPass(RenderPassList& passes, size_t firstRecord, std::uint32_t multiPassBit)
{
    if (passes.size() - firstRecord < 2)
        return;
    for (size_t i = firstRecord; i < passes.size(); ++i)
        passes[i].data |= multiPassBit;
}

namespace
{
constexpr std::uint32_t kSignBit = 0x80000000u;
// Below this many records a comparison sort beats the radix passes' fixed costs.
constexpr size_t kRadixMinimum = 512;

// Signed values as unsigned ones in the same order.
std::uint32_t OrderedBits(std::int32_t value)
{
    return static_cast<std::uint32_t>(value) ^ kSignBit;
}
std::uint32_t OrderedBits(std::int16_t value)
{
    return static_cast<std::uint16_t>(value) ^ 0x8000u;
}
// Floats as unsigned values in ascending order; -0 and +0 are one value, as they compare equal.
std::uint32_t OrderedBits(float value)
{
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value == 0.0f ? 0.0f : value);
    return (bits & kSignBit) != 0 ? ~bits : bits | kSignBit;
}

// Packs fields from the most significant bit of the first word on; a field may straddle two
// words.
class KeyWriter
{
public:
    explicit KeyWriter(RenderPassSortKey& key) : m_Words(key.words) {}
    // value < 2^bits, bits <= 32.
    void Put(std::uint32_t value, int bits)
    {
        const int word = m_Used >> 6;
        const int room = 64 - (m_Used & 63);
        if (bits <= room)
            m_Words[word] |= static_cast<std::uint64_t>(value) << (room - bits);
        else
        {
            m_Words[word] |= static_cast<std::uint64_t>(value) >> (bits - room);
            m_Words[word + 1] |= static_cast<std::uint64_t>(value) << (64 - (bits - room));
        }
        m_Used += bits;
    }

private:
    std::uint64_t* m_Words;
    int m_Used = 0;
};

// The keys in ComparePassRecords' order, each as a field where a smaller value sorts first
// (192 bits for the forward orders). Answers whether the list is in ascending roIndex order.
bool BuildKeys(const RenderPassList& passes, const RenderObjectList& objects, bool transparent,
               const RenderPassOrder& order, std::vector<RenderPassSortKey>& keys)
{
    keys.resize(passes.size());
    bool inListOrder = true;
    for (size_t i = 0; i < passes.size(); ++i)
    {
        const RenderPassData& pass = passes[i];
        const RenderObjectData& object = objects[static_cast<size_t>(pass.roIndex)];
        if (i > 0 && pass.roIndex < passes[i - 1].roIndex)
            inListOrder = false;
        RenderPassSortKey& key = keys[i];
        key.words[0] = key.words[1] = key.words[2] = 0;
        key.words[3] = static_cast<std::uint64_t>(OrderedBits(pass.roIndex)) << 32 | pass.data;
        KeyWriter writer(key);
        writer.Put(OrderedBits(object.queue), 16);
        if (transparent)
            writer.Put(OrderedBits(object.sortDistance), 32); // farthest (most negative) first
        writer.Put((pass.data & order.firstPassBit) != 0 ? 0u : 1u, 8);
        writer.Put(object.lightmapIndex, 16);
        const std::uint32_t batch = OrderedBits(object.staticBatchIndex);
        writer.Put(order.staticBatchDescending ? ~batch : batch, 32);
        // The slot decides only between unbatched objects; equal batch indices reach it.
        writer.Put(object.staticBatchIndex == 0 ? OrderedBits(object.materialIndex) : 0u, 16);
        // Equal pointers have equal IDs, so comparing the IDs alone keeps the order.
        if (order.compareShaders)
            writer.Put(OrderedBits(static_cast<std::int32_t>(GetShaderID(object))), 32);
        writer.Put(OrderedBits(static_cast<std::int32_t>(GetMaterialID(object))), 32);
        writer.Put(pass.data & kPassIndexMask, 8);
        if (!transparent)
            writer.Put(~OrderedBits(object.sortDistance), 32); // nearest (largest) first
    }
    return inListOrder;
}

// Word by word without a branch per word: the sort's comparisons are unpredictable already.
struct KeyLess
{
    bool operator()(const RenderPassSortKey& a, const RenderPassSortKey& b) const
    {
        bool less = a.words[3] < b.words[3];
        for (int w = 2; w >= 0; --w)
            less = (a.words[w] < b.words[w]) | ((a.words[w] == b.words[w]) & less);
        return less;
    }
};

// Stable least-significant-byte-first radix sort of scratch.keys by their first `words` words,
// one pass per byte column that is not the same in every key; the result ends in scratch.keys.
void RadixSortKeys(RenderPassSortScratch& scratch, int words)
{
    std::vector<RenderPassSortKey>& keys = scratch.keys;
    std::uint64_t anyBits[4] = {0, 0, 0, 0};
    std::uint64_t allBits[4] = {~0ull, ~0ull, ~0ull, ~0ull};
    for (const RenderPassSortKey& key : keys)
        for (int w = 0; w < words; ++w)
        {
            anyBits[w] |= key.words[w];
            allBits[w] &= key.words[w];
        }
    struct Column
    {
        int word;
        int shift;
    };
    Column columns[32];
    int columnCount = 0;
    for (int w = words - 1; w >= 0; --w)
        for (int shift = 0; shift < 64; shift += 8)
            if (((anyBits[w] ^ allBits[w]) >> shift & 0xFFu) != 0)
                columns[columnCount++] = Column{w, shift};
    if (columnCount == 0)
        return;

    // Every column's counts in one walk: moving the keys does not change them.
    std::vector<std::uint32_t>& counts = scratch.counts;
    counts.assign(static_cast<size_t>(columnCount) * 256, 0);
    for (const RenderPassSortKey& key : keys)
        for (int c = 0; c < columnCount; ++c)
            ++counts[static_cast<size_t>(c) * 256 + (key.words[columns[c].word] >> columns[c].shift & 0xFFu)];
    std::vector<RenderPassSortKey>& spare = scratch.spare;
    spare.resize(keys.size());
    std::vector<RenderPassSortKey>* from = &keys;
    std::vector<RenderPassSortKey>* to = &spare;
    for (int c = 0; c < columnCount; ++c)
    {
        std::uint32_t* offsets = &counts[static_cast<size_t>(c) * 256];
        std::uint32_t sum = 0;
        for (int b = 0; b < 256; ++b)
        {
            const std::uint32_t count = offsets[b];
            offsets[b] = sum;
            sum += count;
        }
        const int word = columns[c].word;
        const int shift = columns[c].shift;
        RenderPassSortKey* out = to->data();
        for (const RenderPassSortKey& key : *from)
            out[offsets[key.words[word] >> shift & 0xFFu]++] = key;
        std::swap(from, to);
    }
    if (from != &keys)
        keys.swap(spare);
}
} // namespace

void SortPassRecords(RenderPassList& passes, const RenderObjectList& objects, bool transparent,
                     const RenderPassOrder& order, RenderPassSortScratch& scratch)
{
    if (passes.size() < 2)
        return;
    std::vector<RenderPassSortKey>& keys = scratch.keys;
    const bool inListOrder = BuildKeys(passes, objects, transparent, order, keys);
    if (passes.size() < kRadixMinimum)
        std::sort(keys.begin(), keys.end(), KeyLess{});
    else
        // A stable sort keeps a list already in roIndex order there for equal keys, so the
        // record word need not be sorted by.
        RadixSortKeys(scratch, inListOrder ? 3 : 4);
    for (size_t i = 0; i < passes.size(); ++i)
    {
        const std::uint64_t record = keys[i].words[3];
        passes[i] = RenderPassData{static_cast<std::int32_t>(static_cast<std::uint32_t>(record >> 32) ^ kSignBit),
                                   static_cast<std::uint32_t>(record)};
    }
}
