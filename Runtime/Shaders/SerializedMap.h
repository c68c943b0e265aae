#pragma once

#include <utility>
#include <vector>

// The file form of an ordered map: an "Array" of "pair" elements under a "map" node. Owners
// copy their map into entries before writing and insert the entries after reading, so each
// decides how repeated keys are merged.
template <class Key, class Value>
struct SerializedMap
{
    std::vector<std::pair<Key, Value>> entries;

    static const char* GetTypeString() { return "map"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(entries);
    }
};
