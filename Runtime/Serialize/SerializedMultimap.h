#pragma once

#include <map>
#include <utility>
#include <vector>

// A multimap serialized as a "map": a count and the (key, value) pairs in key order. Reading
// keeps file order among equal keys. The passes other than reading work on a copy in key order,
// so the remap pass sees every reference while the stored entries are never rewritten.
template <class Key, class Value, class Compare = std::less<Key>>
struct SerializedMultimap
{
    using value_type = std::pair<Key, Value>;
    using Container = std::multimap<Key, Value, Compare>;
    Container entries;

    static const char* GetTypeString() { return "map"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        std::vector<value_type> pairs;
        if (!transfer.IsReading())
            pairs.assign(entries.begin(), entries.end());
        transfer.TransferSTLStyleArray(pairs);
        if (transfer.IsReading())
        {
            entries.clear();
            // A multimap inserts after the entries with an equal key.
            for (value_type& pair : pairs)
                entries.insert(std::move(pair));
        }
    }
};
