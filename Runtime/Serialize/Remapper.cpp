/*
 * Maps file keys to instance IDs and back, handing out new IDs in steps of two. Keys are looked up
 * in one map per file, with the last used one cached, and a second map leads from ID to key;
 * entries must be added and removed in both. While a preallocated range is set for a file, IDs for
 * its listed objects are computed instead of stored.
 */
#include "Runtime/Serialize/Remapper.h"

#include "Runtime/BaseClasses/InstanceIDMap.h"

#include <algorithm>
#include <utility>

Remapper::LocalIDMap& Remapper::FileMap(int32_t serializedFileIndex)
{
    if (m_LastFile == nullptr || m_LastFileIndex != serializedFileIndex)
    {
        // Elements of an unordered map keep their address while others come and go.
        m_LastFile = &m_KeyToID.try_emplace(serializedFileIndex, kLocalIDPageLimit).first->second;
        m_LastFileIndex = serializedFileIndex;
    }
    return *m_LastFile;
}

const Remapper::LocalIDMap* Remapper::FindFileMap(int32_t serializedFileIndex) const
{
    auto found = m_KeyToID.find(serializedFileIndex);
    return found != m_KeyToID.end() ? &found->second : nullptr;
}

int Remapper::KeyToInstanceIDSlow(const SerializedObjectKey& key)
{
    // A key with file index -1 gets ID 0 and no map entry.
    if (key.serializedFileIndex == -1)
        return 0;
    // Only the file's listed IDs lie in the range; other keys of the file (negative IDs, dangling
    // references past its last object) would land above the range's end and collide with IDs
    // handed out later, so they go through the maps.
    if (m_RangeFileIndex != -1 && key.serializedFileIndex == m_RangeFileIndex && key.localIdentifierInFile >= 0 &&
        key.localIdentifierInFile <= (m_RangeLast - m_RangeFirst) / 2)
        return m_RangeFirst + 2 * key.localIdentifierInFile;

    // One lookup serves both cases: for an absent key, found points at the new slot, filled below.
    auto [found, inserted] = FileMap(key.serializedFileIndex).FindOrInsert(key.localIdentifierInFile);
    if (!inserted)
        return *found;
    m_HighestInstanceID += 2;
    *found = m_HighestInstanceID;
    *m_IDToKey.FindOrInsert(m_HighestInstanceID).first = key;
    return m_HighestInstanceID;
}

void Remapper::Remove(int instanceID)
{
    const SerializedObjectKey* found = m_IDToKey.Find(instanceID);
    if (found == nullptr)
        return;
    // Reads the key through found before the entry it points into is erased.
    FileMap(found->serializedFileIndex).Erase(found->localIdentifierInFile);
    m_IDToKey.Erase(instanceID);
}

void Remapper::RemoveFile(int serializedFileIndex, std::vector<int>& removedIDs)
{
    auto file = m_KeyToID.find(serializedFileIndex);
    if (file == m_KeyToID.end())
        return;
    std::vector<std::pair<int32_t, int>> entries;
    entries.reserve(file->second.Size());
    file->second.ForEach([&](int32_t localID, int instanceID) { entries.emplace_back(localID, instanceID); });
    // Sorting by local ID keeps the order of removedIDs independent of the map's iteration order.
    std::sort(entries.begin(), entries.end());
    for (const auto& [localID, instanceID] : entries)
    {
        m_IDToKey.Erase(instanceID);
        removedIDs.push_back(instanceID);
    }
    // The cached pointer must be dropped with the map, or FileMap could return a destroyed one.
    if (m_LastFile == &file->second)
        m_LastFile = nullptr;
    m_KeyToID.erase(file);
}

void Remapper::CollectLoadedIDsOfFile(int serializedFileIndex, std::set<int>& out) const
{
    if (const LocalIDMap* file = FindFileMap(serializedFileIndex))
        file->ForEach([&](int32_t, int instanceID) {
            if (FindObjectByInstanceId(instanceID) != nullptr)
                out.insert(instanceID);
        });
}

void Remapper::SetPreallocatedRange(int serializedFileIndex, int maximumLocalID)
{
    if (maximumLocalID < 0)
        maximumLocalID = 0;
    // With a highest ID of 100 and a maximum of 3, the range is 102 to 108: local ID 3 gives 108,
    // and the next ID from the counter is 110.
    m_RangeFirst = m_HighestInstanceID + 2;
    m_RangeLast = m_RangeFirst + 2 * maximumLocalID;
    m_HighestInstanceID = m_RangeLast;
    m_RangeFileIndex = serializedFileIndex;
}

// The highest ID stays raised, so new IDs still start above the old range.
void Remapper::ClearPreallocatedRange()
{
    m_RangeFirst = 0;
    m_RangeLast = 0;
    m_RangeFileIndex = -1;
}
