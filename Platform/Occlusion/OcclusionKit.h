#pragma once

#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector3f.h"

#include <cstddef>
#include <cstdint>

// Cell-and-gate visibility over precomputed data. The data is the blob itself (little-endian):
// "TOC1", version, total byte size, cell count C, static count S, gate count G; C cell boxes;
// S statics (user index, box); G gates (user index, box); per cell a bit set of the statics it
// sees and one of the cells it sees; per gate a bit set of the statics it hides while closed.

constexpr std::size_t kOcclusionQueryStorageSize = 118784;
constexpr std::size_t kOcclusionScratchSize = 34816;
constexpr std::uint32_t kOcclusionDataVersion = 1;
// Query mode bit: use the viewer cell's visibility sets.
constexpr int kOcclusionQueryUseCells = 1;

class OcclusionData
{
public:
    // Validates and copies the blob; null when it is not well-formed data (or the kit is absent).
    static OcclusionData* Load(const void* bytes, std::size_t byteCount, void* allocator);
    static void Release(OcclusionData* data, void* allocator);

    // The data occupies exactly these bytes from its own start.
    std::size_t GetSerializedSize() const;
    int GetStaticObjectCount() const;
    int GetStaticObjectUserIndex(int object) const;
    int GetGateCount() const;
    int GetGateUserIndex(int gate) const;
    int GetGateStateSize() const;

    // Layout access for the query.
    int GetCellCount() const;
    void GetCellBox(int cell, Vector3f& min, Vector3f& max) const;
    void GetStaticBox(int object, Vector3f& min, Vector3f& max) const;
    const std::uint32_t* GetCellStatics(int cell) const;
    const std::uint32_t* GetCellCells(int cell) const;
    const std::uint32_t* GetGateHidden(int gate) const;

    OcclusionData() = delete;
};

// A view over a caller's gate-state buffer: one bit per gate, 1 = open.
class GateStateVector
{
public:
    GateStateVector(void* buffer, int, int) : m_Words(static_cast<std::uint32_t*>(buffer)) {}
    void SetState(int gate, int open);
    bool IsOpen(int gate) const { return (m_Words[gate >> 5] >> (gate & 31)) & 1u; }

private:
    std::uint32_t* m_Words;
};

class OcclusionCamera
{
public:
    static constexpr int kMaxExtraPlanes = 16;
    OcclusionCamera() = default;
    void AddClipPlanes(const Plane* planes, int count);
    void SetTransform(const Matrix4x4f& worldToClip, const Vector3f& position, int, int);

    Plane extraPlanes[kMaxExtraPlanes];
    int extraPlaneCount = 0;
    Matrix4x4f worldToClip;
    Vector3f position;
};

class VisibleObjectList
{
public:
    VisibleObjectList(std::int32_t* buffer, int capacity) : m_Buffer(buffer), m_Capacity(capacity) {}
    int GetCount() const { return m_Count; }

private:
    friend class OcclusionQuery;
    std::int32_t* m_Buffer;
    int m_Capacity;
    int m_Count = 0;
};

// Lives in a caller block of kOcclusionScratchSize bytes; after a query it holds the result
// the box test reads.
class OcclusionScratch
{
public:
    explicit OcclusionScratch(void* block);
    int IsAABBVisible(const Vector3f& min, const Vector3f& max) const;
    // The same test on a block a query has written its result into.
    static int IsAABBVisible(const void* block, const Vector3f& min, const Vector3f& max);

    // Defined by the kit; it fits the block.
    struct State;

private:
    friend class OcclusionQuery;
    State* m_State;
};

// Constructed in caller storage of kOcclusionQueryStorageSize bytes.
class OcclusionQuery
{
public:
    OcclusionQuery(void* storage, const OcclusionData* data);
    ~OcclusionQuery() = default;

    void SetGateStates(const GateStateVector& gates) { m_Gates = gates; m_HasGates = true; }
    void SetScratch(OcclusionScratch* scratch) { m_Scratch = scratch; }
    void QueryVisibleObjects(int mode, VisibleObjectList& list, void*, const OcclusionCamera& camera);
    int IsResultFrustumCulled() const { return 1; }

private:
    const OcclusionData* m_Data;
    GateStateVector m_Gates{nullptr, 0, 0};
    bool m_HasGates = false;
    OcclusionScratch* m_Scratch = nullptr;
};
