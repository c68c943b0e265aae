#pragma once

#include "Runtime/Allocator/MemoryLabel.h"
#include "Runtime/BaseClasses/LabelledAllocator.h"
#include "Runtime/Serialize/GenerateIDFunctor.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// Source instance ID -> clone instance ID for one clone operation, sorted by source ID with no
// duplicates, searched by bisection.
class TempRemapTable
{
public:
    using Pair = std::pair<int32_t, int32_t>;
    using Container = std::vector<Pair, LabelledAllocator<Pair>>;
    using const_iterator = Container::const_iterator;

    TempRemapTable() : m_Pairs(LabelledAllocator<Pair>(kMemSerializationTemp)) {}

    void reserve(size_t count) { m_Pairs.reserve(count); }
    // An ID already present keeps its first clone.
    void insert(int32_t source, int32_t clone)
    {
        auto at = LowerBound(source);
        if (at != m_Pairs.end() && at->first == source)
            return;
        m_Pairs.insert(at, Pair(source, clone));
    }
    const_iterator find(int32_t source) const
    {
        auto at = std::lower_bound(m_Pairs.begin(), m_Pairs.end(), source,
                                   [](const Pair& pair, int32_t id) { return pair.first < id; });
        return at != m_Pairs.end() && at->first == source ? at : m_Pairs.end();
    }
    // Insertion keeps the order; kept so that a table filled by other means can be repaired.
    void sort()
    {
        std::sort(m_Pairs.begin(), m_Pairs.end(),
                  [](const Pair& a, const Pair& b) { return a.first < b.first; });
    }

    const_iterator begin() const { return m_Pairs.begin(); }
    const_iterator end() const { return m_Pairs.end(); }
    size_t size() const { return m_Pairs.size(); }
    bool empty() const { return m_Pairs.empty(); }

private:
    Container::iterator LowerBound(int32_t source)
    {
        return std::lower_bound(m_Pairs.begin(), m_Pairs.end(), source,
                                [](const Pair& pair, int32_t id) { return pair.first < id; });
    }

    Container m_Pairs;
};

// Redirects references to copied objects to their clones; any other reference stays.
class RemapFunctorTempRemapTable : public GenerateIDFunctor
{
public:
    explicit RemapFunctorTempRemapTable(const TempRemapTable& table) : m_Table(table) {}

    int GenerateInstanceID(int instanceID, int /*metaFlags*/) override
    {
        auto found = m_Table.find(instanceID);
        return found != m_Table.end() ? found->second : instanceID;
    }

private:
    const TempRemapTable& m_Table;
};
