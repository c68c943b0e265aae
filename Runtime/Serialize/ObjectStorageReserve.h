#pragma once

#include "Runtime/BaseClasses/Object.h"

#include <cstddef>
#include <vector>

struct SerializedObjectInfo;

// Storage for the objects one file creates. A class's objects are constructed in blocks the
// allocator carves in runs: each run twice the last (up to kLargestRun) while the file keeps
// creating that class, and never more than the file has objects of it. Loading a file then costs
// a few allocations per class instead of one per object. Each object is still freed on its own;
// the blocks not used go back when the reserve is released or destroyed.
class ObjectStorageReserve
{
public:
    static constexpr size_t kFirstRun = 4;
    static constexpr size_t kLargestRun = 64;
    static constexpr size_t kLargestRunBytes = 0x4000;

    ObjectStorageReserve() = default;
    ~ObjectStorageReserve() { Release(); }
    ObjectStorageReserve(const ObjectStorageReserve&) = delete;
    ObjectStorageReserve& operator=(const ObjectStorageReserve&) = delete;

    // As CreateObjectOfClass. The table is the file's, counted once per class to bound its runs.
    Object* Create(int classID, int instanceID, MemoryLabel label, ObjectCreationMode mode,
                   const std::vector<SerializedObjectInfo>& table);
    void Release();
    // Blocks carved and not handed out yet.
    size_t GetUnusedBlockCount() const;

private:
    struct ClassReserve
    {
        int classID = 0;
        MemoryLabel label = kMemBaseObject;
        size_t objectsInFile = 0;
        size_t created = 0;
        size_t nextRun = kFirstRun;
        std::vector<void*> blocks;
        size_t nextBlock = 0;
    };
    ClassReserve& ReserveOf(int classID, MemoryLabel label, const std::vector<SerializedObjectInfo>& table);
    static void Refill(ClassReserve& reserve, size_t size);

    std::vector<ClassReserve> m_Classes;
    size_t m_Last = 0;
};
