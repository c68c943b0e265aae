/*
 * Creates objects in storage allocated in runs, one reserve per pair of class and label. Create
 * takes the next block of the matching reserve, refills the reserve when it is used up, and falls
 * back to ordinary creation when no run is to be had. Runs grow as more objects of a class appear
 * but stay within the number the file's table still promises. Release gives back the blocks that
 * no object took.
 */
#include "Runtime/Serialize/ObjectStorageReserve.h"

#include "Runtime/Allocator/BulkAllocation.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Serialize/SerializedFile.h"

#include <algorithm>

// The returned reference holds only until another class is added, since that may move m_Classes.
ObjectStorageReserve::ClassReserve& ObjectStorageReserve::ReserveOf(int classID, MemoryLabel label,
                                                                    const std::vector<SerializedObjectInfo>& table)
{
    // A file's objects mostly come class by class.
    if (m_Last < m_Classes.size() && m_Classes[m_Last].classID == classID && m_Classes[m_Last].label == label)
        return m_Classes[m_Last];
    for (size_t i = 0; i < m_Classes.size(); ++i)
        if (m_Classes[i].classID == classID && m_Classes[i].label == label)
        {
            m_Last = i;
            return m_Classes[i];
        }
    ClassReserve& reserve = m_Classes.emplace_back();
    reserve.classID = classID;
    reserve.label = label;
    // Counted once, when the reserve is made, so the table is not scanned for each object.
    reserve.objectsInFile = static_cast<size_t>(std::count_if(
        table.begin(), table.end(), [classID](const SerializedObjectInfo& info) { return info.classID == classID; }));
    m_Last = m_Classes.size() - 1;
    return reserve;
}

void ObjectStorageReserve::Refill(ClassReserve& reserve, size_t size)
{
    // Create calls this only when every block has been handed out, so clearing the list loses
    // none.
    reserve.blocks.clear();
    reserve.nextBlock = 0;
    const size_t left = reserve.objectsInFile > reserve.created ? reserve.objectsInFile - reserve.created : 0;
    // With a next run of 8 and 5 objects left, 5 blocks are asked for if the byte limit allows.
    // The inner maximum keeps a size above that limit from giving zero.
    const size_t count = std::min({reserve.nextRun, left, std::max<size_t>(kLargestRunBytes / size, 1)});
    // A single block is no run: it comes the ordinary way.
    if (count < 2)
        return;
    reserve.blocks.resize(count);
    // The list shrinks to the number the allocator delivered, so it holds no unfilled entries.
    reserve.blocks.resize(AllocateBulkWithLabel(size, reserve.label, reserve.blocks.data(), count));
    reserve.nextRun = std::min(reserve.nextRun * 2, kLargestRun);
}

Object* ObjectStorageReserve::Create(int classID, int instanceID, MemoryLabel label, ObjectCreationMode mode,
                                     const std::vector<SerializedObjectInfo>& table)
{
    const RTTI* record = Object::ClassIDToRTTI(classID);
    if (record == nullptr || record->placementFactory == nullptr || record->size <= 0)
        return CreateObjectOfClass(classID, instanceID, label, mode);
    ClassReserve& reserve = ReserveOf(classID, label, table);
    if (reserve.nextBlock == reserve.blocks.size())
        Refill(reserve, static_cast<size_t>(record->size));
    // Counted before the fallback as well, so objects created the ordinary way also lower what
    // Refill expects.
    ++reserve.created;
    if (reserve.nextBlock == reserve.blocks.size())
        return CreateObjectOfClass(classID, instanceID, label, mode);
    return CreateObjectOfClassInPlace(reserve.blocks[reserve.nextBlock++], classID, instanceID, label, mode);
}

void ObjectStorageReserve::Release()
{
    // Blocks before nextBlock now belong to their objects and must not be freed here.
    for (ClassReserve& reserve : m_Classes)
        for (size_t i = reserve.nextBlock; i < reserve.blocks.size(); ++i)
            FreeWithLabel(reserve.blocks[i], reserve.label);
    m_Classes.clear();
    m_Last = 0;
}

size_t ObjectStorageReserve::GetUnusedBlockCount() const
{
    size_t unused = 0;
    for (const ClassReserve& reserve : m_Classes)
        unused += reserve.blocks.size() - reserve.nextBlock;
    return unused;
}
