#include "Runtime/Serialize/Remapper.h"

#include "Runtime/BaseClasses/InstanceIDMap.h"

#include <algorithm>
#include <utility>

Remapper::LocalIDMap& Remapper::FileMap(int32_t serializedFileIndex)
{
    if (m_LastFile == nullptr || m_LastFileIndex != serializedFileIndex)
    {
        // Elements of an unordered map keep their address while others come and go.
        m_LastFile = &m_KeyToID[serializedFileIndex];
        m_LastFileIndex = serializedFileIndex;
    }
    return *m_LastFile;
}

const Remapper::LocalIDMap* Remapper::FindFileMap(int32_t serializedFileIndex) const
{
    auto found = m_KeyToID.find(serializedFileIndex);
    return found != m_KeyToID.end() ? &found->second : nullptr;
}

int Remapper::KeyToInstanceID(const SerializedObjectKey& key)
{
    if (key.serializedFileIndex == -1)
        return 0;
    // Only the file's listed IDs lie in the range; other keys of the file (negative IDs, dangling
    // references past its last object) would land above the range's end and collide with IDs
    // handed out later, so they go through the maps.
    if (m_RangeFileIndex != -1 && key.serializedFileIndex == m_RangeFileIndex && key.localIdentifierInFile >= 0 &&
        key.localIdentifierInFile <= (m_RangeLast - m_RangeFirst) / 2)
        return m_RangeFirst + 2 * key.localIdentifierInFile;

    auto [found, inserted] = FileMap(key.serializedFileIndex).try_emplace(key.localIdentifierInFile, 0);
    if (!inserted)
        return found->second;
    m_HighestInstanceID += 2;
    found->second = m_HighestInstanceID;
    m_IDToKey[m_HighestInstanceID] = key;
    return m_HighestInstanceID;
}

bool Remapper::InstanceIDToKey(int instanceID, SerializedObjectKey& key) const
{
    if (IsInPreallocatedRange(instanceID))
    {
        key.serializedFileIndex = m_RangeFileIndex;
        key.localIdentifierInFile = (instanceID - m_RangeFirst) / 2;
        return true;
    }
    auto found = m_IDToKey.find(instanceID);
    if (found == m_IDToKey.end())
    {
        key = SerializedObjectKey();
        return false;
    }
    key = found->second;
    return true;
}

void Remapper::Remove(int instanceID)
{
    auto found = m_IDToKey.find(instanceID);
    if (found == m_IDToKey.end())
        return;
    FileMap(found->second.serializedFileIndex).erase(found->second.localIdentifierInFile);
    m_IDToKey.erase(found);
}

void Remapper::RemoveFile(int serializedFileIndex, std::vector<int>& removedIDs)
{
    auto file = m_KeyToID.find(serializedFileIndex);
    if (file == m_KeyToID.end())
        return;
    std::vector<std::pair<int32_t, int>> entries(file->second.begin(), file->second.end());
    std::sort(entries.begin(), entries.end());
    for (const auto& [localID, instanceID] : entries)
    {
        m_IDToKey.erase(instanceID);
        removedIDs.push_back(instanceID);
    }
    if (m_LastFile == &file->second)
        m_LastFile = nullptr;
    m_KeyToID.erase(file);
}

void Remapper::CollectLoadedIDsOfFile(int serializedFileIndex, std::set<int>& out) const
{
    if (const LocalIDMap* file = FindFileMap(serializedFileIndex))
        for (const auto& [localID, instanceID] : *file)
            if (FindObjectByInstanceId(instanceID) != nullptr)
                out.insert(instanceID);
}

void Remapper::SetPreallocatedRange(int serializedFileIndex, int maximumLocalID)
{
    if (maximumLocalID < 0)
        maximumLocalID = 0;
    m_RangeFirst = m_HighestInstanceID + 2;
    m_RangeLast = m_RangeFirst + 2 * maximumLocalID;
    m_HighestInstanceID = m_RangeLast;
    m_RangeFileIndex = serializedFileIndex;
}

void Remapper::ClearPreallocatedRange()
{
    m_RangeFirst = 0;
    m_RangeLast = 0;
    m_RangeFileIndex = -1;
}
