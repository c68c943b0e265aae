#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

// Values keyed by a 32-bit index. Indices in [0, directLimit) live in pages of consecutive slots,
// made on first use and freed when their last value goes, so a lookup is two array reads; other
// indices (negative, or beyond the limit) go to a hash map. Files number their objects from 1
// upwards and instance IDs grow from 2, so nearly every key lands in a page.
template <class Value>
class PagedIndexTable
{
public:
    static constexpr int kPageBits = 10;
    static constexpr int32_t kPageSize = 1 << kPageBits;

    explicit PagedIndexTable(int64_t directLimit) : m_DirectLimit(directLimit) {}
    PagedIndexTable(PagedIndexTable&&) noexcept = default;
    PagedIndexTable& operator=(PagedIndexTable&&) noexcept = default;

    Value* Find(int32_t index)
    {
        return const_cast<Value*>(static_cast<const PagedIndexTable&>(*this).Find(index));
    }

    const Value* Find(int32_t index) const
    {
        if (!IsDirect(index))
        {
            auto found = m_Others.find(index);
            return found != m_Others.end() ? &found->second : nullptr;
        }
        const size_t page = static_cast<size_t>(index) >> kPageBits;
        if (page >= m_Pages.size() || m_Pages[page] == nullptr)
            return nullptr;
        const Page& at = *m_Pages[page];
        const uint32_t slot = static_cast<uint32_t>(index) & (kPageSize - 1);
        return at.Has(slot) ? &at.values[slot] : nullptr;
    }

    // The value of the index, made (value-initialised) when absent; second tells whether it was.
    std::pair<Value*, bool> FindOrInsert(int32_t index)
    {
        if (!IsDirect(index))
        {
            auto [found, inserted] = m_Others.try_emplace(index);
            m_Size += inserted ? 1 : 0;
            return {&found->second, inserted};
        }
        const size_t page = static_cast<size_t>(index) >> kPageBits;
        if (page >= m_Pages.size())
            m_Pages.resize(page + 1);
        if (m_Pages[page] == nullptr)
            m_Pages[page] = std::make_unique<Page>();
        Page& at = *m_Pages[page];
        const uint32_t slot = static_cast<uint32_t>(index) & (kPageSize - 1);
        if (at.Has(slot))
            return {&at.values[slot], false};
        at.Set(slot);
        at.values[slot] = Value();
        ++at.count;
        ++m_Size;
        return {&at.values[slot], true};
    }

    bool Erase(int32_t index)
    {
        if (!IsDirect(index))
        {
            const bool erased = m_Others.erase(index) != 0;
            m_Size -= erased ? 1 : 0;
            return erased;
        }
        const size_t page = static_cast<size_t>(index) >> kPageBits;
        if (page >= m_Pages.size() || m_Pages[page] == nullptr)
            return false;
        Page& at = *m_Pages[page];
        const uint32_t slot = static_cast<uint32_t>(index) & (kPageSize - 1);
        if (!at.Has(slot))
            return false;
        at.Clear(slot);
        --m_Size;
        if (--at.count == 0)
        {
            m_Pages[page].reset();
            // Trailing empty pages go too, so the page list stays as long as the highest index in use.
            while (!m_Pages.empty() && m_Pages.back() == nullptr)
                m_Pages.pop_back();
        }
        return true;
    }

    size_t Size() const { return m_Size; }
    size_t PageCount() const
    {
        return static_cast<size_t>(
            std::count_if(m_Pages.begin(), m_Pages.end(), [](const std::unique_ptr<Page>& page) { return page != nullptr; }));
    }

    // Every (index, value): paged ones in ascending index order, then the others in no order.
    template <class Visitor>
    void ForEach(Visitor&& visit) const
    {
        for (size_t page = 0; page < m_Pages.size(); ++page)
        {
            if (m_Pages[page] == nullptr)
                continue;
            const Page& at = *m_Pages[page];
            for (uint32_t word = 0; word < kWords; ++word)
                for (uint64_t bits = at.present[word]; bits != 0; bits &= bits - 1)
                {
                    const uint32_t slot = word * 64 + static_cast<uint32_t>(std::countr_zero(bits));
                    visit(static_cast<int32_t>((page << kPageBits) | slot), at.values[slot]);
                }
        }
        for (const auto& [index, value] : m_Others)
            visit(index, value);
    }

private:
    static constexpr uint32_t kWords = kPageSize / 64;

    struct Page
    {
        bool Has(uint32_t slot) const { return (present[slot / 64] >> (slot % 64)) & 1u; }
        void Set(uint32_t slot) { present[slot / 64] |= uint64_t(1) << (slot % 64); }
        void Clear(uint32_t slot) { present[slot / 64] &= ~(uint64_t(1) << (slot % 64)); }

        uint64_t present[kWords] = {};
        uint32_t count = 0;
        Value values[kPageSize];
    };

    bool IsDirect(int32_t index) const { return index >= 0 && index < m_DirectLimit; }

    int64_t m_DirectLimit;
    std::vector<std::unique_ptr<Page>> m_Pages;
    std::unordered_map<int32_t, Value> m_Others;
    size_t m_Size = 0;
};
