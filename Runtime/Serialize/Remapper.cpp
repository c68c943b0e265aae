#include "Runtime/Serialize/Remapper.h"

#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr size_t kRemapperPoolChunkSize = 0x4000;
} // namespace

size_t Remapper::NodeBlockSize()
{
    static const size_t size = [] {
        const size_t keyNode =
            MeasureNodeSize<KeyMap<NodeSizeMeter<int>>>([](auto& map) { map[SerializedObjectKey()]; });
        const size_t idNode = MeasureNodeSize<IDMap<NodeSizeMeter<int>>>([](auto& map) { map[0]; });
        return keyNode > idNode ? keyNode : idNode;
    }();
    return size;
}

Remapper::Remapper()
    : m_Pool("Remapper pool", NodeBlockSize(), kRemapperPoolChunkSize, kMemSerialization),
      m_KeyToID(PoolNodeAllocator<int>(&m_Pool)),
      m_IDToKey(PoolNodeAllocator<int>(&m_Pool))
{
}

Remapper::~Remapper() = default;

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

    auto [found, inserted] = m_KeyToID.try_emplace(key, 0);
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
    m_KeyToID.erase(found->second);
    m_IDToKey.erase(found);
}

void Remapper::RemoveFile(int serializedFileIndex, std::vector<int>& removedIDs)
{
    auto begin = m_KeyToID.lower_bound({serializedFileIndex, std::numeric_limits<int32_t>::min()});
    auto end = m_KeyToID.upper_bound({serializedFileIndex, std::numeric_limits<int32_t>::max()});
    for (auto i = begin; i != end; ++i)
    {
        if (i->first.serializedFileIndex != serializedFileIndex)
            ErrorString("i->first.serializedFileIndex != serializedFileIndex");
        m_IDToKey.erase(i->second);
        removedIDs.push_back(i->second);
    }
    m_KeyToID.erase(begin, end);
}

void Remapper::CollectLoadedIDsOfFile(int serializedFileIndex, std::set<int>& out) const
{
    auto begin = m_KeyToID.lower_bound({serializedFileIndex, std::numeric_limits<int32_t>::min()});
    auto end = m_KeyToID.upper_bound({serializedFileIndex, std::numeric_limits<int32_t>::max()});
    for (auto i = begin; i != end; ++i)
        if (FindObjectByInstanceId(i->second) != nullptr)
            out.insert(i->second);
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
