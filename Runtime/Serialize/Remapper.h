#pragma once

#include "Runtime/Serialize/PagedIndexTable.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <unordered_map>
#include <vector>

// One object of one serialized file.
struct SerializedObjectKey
{
    int32_t serializedFileIndex = -1;
    int32_t localIdentifierInFile = 0;

    bool operator<(const SerializedObjectKey& other) const
    {
        if (serializedFileIndex != other.serializedFileIndex)
            return serializedFileIndex < other.serializedFileIndex;
        return localIdentifierInFile < other.localIdentifierInFile;
    }
    bool operator==(const SerializedObjectKey& other) const = default;
};

// Hands out the positive, even instance IDs of objects in files and maps them back. While a
// whole file is loaded in scene mode its listed objects take IDs from a preallocated range that
// neither map holds. Both directions are array lookups in pages: by file index, then local ID,
// and by ID (keys outside the pages' range go through a hash map).
class Remapper
{
public:
    Remapper() = default;
    Remapper(const Remapper&) = delete;
    Remapper& operator=(const Remapper&) = delete;

    // 0 for file index -1.
    int KeyToInstanceID(const SerializedObjectKey& key)
    {
        // A key of the last file asked for that is mapped already: one page read, inline. Keys of
        // the file whose range is set go the long way, which knows the range.
        if (m_LastFile != nullptr && key.serializedFileIndex == m_LastFileIndex &&
            key.serializedFileIndex != m_RangeFileIndex)
            if (const int* found = m_LastFile->Find(key.localIdentifierInFile))
                return *found;
        return KeyToInstanceIDSlow(key);
    }
    // False (and key (-1, 0)) when the ID names no object of a file.
    bool InstanceIDToKey(int instanceID, SerializedObjectKey& key) const
    {
        if (IsInPreallocatedRange(instanceID))
        {
            key.serializedFileIndex = m_RangeFileIndex;
            key.localIdentifierInFile = (instanceID - m_RangeFirst) / 2;
            return true;
        }
        const SerializedObjectKey* found = m_IDToKey.Find(instanceID);
        if (found == nullptr)
        {
            key = SerializedObjectKey();
            return false;
        }
        key = *found;
        return true;
    }
    void Remove(int instanceID);
    // Forgets every mapping of the file and lists the IDs it had, in local-ID order.
    void RemoveFile(int serializedFileIndex, std::vector<int>& removedIDs);
    // The mapped IDs of the file whose objects are alive.
    void CollectLoadedIDsOfFile(int serializedFileIndex, std::set<int>& out) const;

    // Local IDs 0..maximumLocalID of the file get highest + 2 + 2k.
    void SetPreallocatedRange(int serializedFileIndex, int maximumLocalID);
    void ClearPreallocatedRange();
    bool IsInPreallocatedRange(int instanceID) const
    {
        return m_RangeFileIndex != -1 && instanceID >= m_RangeFirst && instanceID <= m_RangeLast;
    }

    int GetHighestInstanceID() const { return m_HighestInstanceID; }
    // Only raises the counter.
    void RaiseHighestInstanceID(int atLeast)
    {
        if (m_HighestInstanceID < atLeast)
            m_HighestInstanceID = atLeast;
    }
    int GetRangeFirst() const { return m_RangeFirst; }
    int GetRangeLast() const { return m_RangeLast; }
    int GetRangeFileIndex() const { return m_RangeFileIndex; }
    size_t GetMappedCount() const { return m_IDToKey.Size(); }
    // Pages held by the ID-to-key table (emptied pages are freed).
    size_t GetIDPageCount() const { return m_IDToKey.PageCount(); }

private:
    using LocalIDMap = PagedIndexTable<int>;
    int KeyToInstanceIDSlow(const SerializedObjectKey& key);
    // The file's keys; made on first use.
    LocalIDMap& FileMap(int32_t serializedFileIndex);
    const LocalIDMap* FindFileMap(int32_t serializedFileIndex) const;

    // Local IDs past this many go to the file's hash map: a page list is as long as the highest
    // paged ID.
    static constexpr int64_t kLocalIDPageLimit = int64_t(1) << 20;
    static constexpr int64_t kIDPageLimit = int64_t(1) << 31;
    std::unordered_map<int32_t, LocalIDMap> m_KeyToID;
    // The last file asked for: loading asks for one file's keys many times in a row.
    int32_t m_LastFileIndex = -1;
    LocalIDMap* m_LastFile = nullptr;
    PagedIndexTable<SerializedObjectKey> m_IDToKey{kIDPageLimit};
    int m_HighestInstanceID = 0;
    int m_RangeFirst = 0;
    int m_RangeLast = 0;
    int m_RangeFileIndex = -1;
};
