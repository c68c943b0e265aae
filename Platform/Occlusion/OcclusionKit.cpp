/*
 * Loads a precomputed visibility blob and answers which static objects a camera can see. Load
 * checks the blob and copies it, and the OcclusionData pointer is that copy itself, so the
 * accessors compute section offsets from the header on each call. A query builds the clip planes,
 * finds the viewer's cell, then filters the statics by cell set, closed gates and planes. It
 * leaves planes, cell and bounds in the scratch state, which later box tests read. The data must
 * therefore outlive both the query and the tests on its scratch block.
 */
#include "Platform/Occlusion/OcclusionKit.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace
{
constexpr std::size_t kHeaderSize = 24;
constexpr std::size_t kBoxSize = 24;
constexpr std::size_t kIndexedBoxSize = 28;

struct Header
{
    std::uint32_t magic, version, total, cells, statics, gates;
};

// Assembles the value byte by byte, so p needs no alignment and the host's byte order does not
// matter. Load relies on this when it reads the caller's bytes before the aligned copy exists.
std::uint32_t ReadU32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

float ReadF32(const unsigned char* p)
{
    const std::uint32_t bits = ReadU32(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

Header ReadHeader(const unsigned char* p)
{
    return Header{ReadU32(p), ReadU32(p + 4), ReadU32(p + 8), ReadU32(p + 12), ReadU32(p + 16), ReadU32(p + 20)};
}

// Number of 32-bit words that hold the given number of bits: 0 gives 0, 32 gives 1 and 33 gives 2.
std::uint64_t Words(std::uint64_t bits)
{
    return (bits + 31) / 32;
}

// Byte offsets of the sections, computed in 64 bits so that no count can wrap them.
struct Layout
{
    std::uint64_t cellBoxes, statics, gates, cellSets, gateSets, end;
    std::uint64_t staticWords, cellWords;
};

// Places each section directly behind the one before. With 2 cells, 40 statics and 1 gate there
// are 2 static words and 1 cell word; the statics start at 24 + 48 = 72, the gates at 72 + 1120 =
// 1192, the cell sets at 1220, the gate sets at 1220 + 4 * 2 * 3 = 1244, and the end is 1252.
Layout ComputeLayout(const Header& h)
{
    Layout l;
    l.staticWords = Words(h.statics);
    l.cellWords = Words(h.cells);
    l.cellBoxes = kHeaderSize;
    l.statics = l.cellBoxes + kBoxSize * std::uint64_t(h.cells);
    l.gates = l.statics + kIndexedBoxSize * std::uint64_t(h.statics);
    l.cellSets = l.gates + kIndexedBoxSize * std::uint64_t(h.gates);
    l.gateSets = l.cellSets + 4 * std::uint64_t(h.cells) * (l.staticWords + l.cellWords);
    l.end = l.gateSets + 4 * std::uint64_t(h.gates) * l.staticWords;
    return l;
}

// Accepts flat boxes, where low equals high, and refuses infinities, NaN and swapped corners. The
// minimum corner takes the first 12 bytes and the maximum corner the next 12.
bool BoxIsValid(const unsigned char* p)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        const float lo = ReadF32(p + 4 * axis);
        const float hi = ReadF32(p + 12 + 4 * axis);
        if (!std::isfinite(lo) || !std::isfinite(hi) || lo > hi)
            return false;
    }
    return true;
}

const unsigned char* Bytes(const OcclusionData* data)
{
    return reinterpret_cast<const unsigned char*>(data);
}

void ReadBox(const unsigned char* p, Vector3f& min, Vector3f& max)
{
    min = Vector3f(ReadF32(p), ReadF32(p + 4), ReadF32(p + 8));
    max = Vector3f(ReadF32(p + 12), ReadF32(p + 16), ReadF32(p + 20));
}

// The index is not checked: i must lie below the bit count the set was written for. Bit 37 is bit
// 5 of word 1.
bool TestBit(const std::uint32_t* words, int i)
{
    return (words[i >> 5] >> (i & 31)) & 1u;
}

// A point is inside a plane when normal dot point plus distance is not negative. If even the
// furthest corner fails, the whole box is outside: normal (1, 0, 0), distance -5 and a box ending
// at x = 4 give -1. A box outside the volume near an edge may still pass, so the test errs towards
// visible.
bool BoxPassesPlanes(const Plane* planes, int count, const Vector3f& min, const Vector3f& max)
{
    for (int i = 0; i < count; ++i)
    {
        const Vector3f& n = planes[i].normal;
        // The box corner furthest along the normal.
        const Vector3f corner(n.x >= 0.0f ? max.x : min.x, n.y >= 0.0f ? max.y : min.y, n.z >= 0.0f ? max.z : min.z);
        if (Dot(n, corner) + planes[i].distance < 0.0f)
            return false;
    }
    return true;
}

// Touching faces count as overlap, so a box that ends on a cell border belongs to both cells.
bool Overlaps(const Vector3f& aMin, const Vector3f& aMax, const Vector3f& bMin, const Vector3f& bMax)
{
    return aMin.x <= bMax.x && aMax.x >= bMin.x && aMin.y <= bMax.y && aMax.y >= bMin.y && aMin.z <= bMax.z &&
           aMax.z >= bMin.z;
}

bool Inside(const Vector3f& p, const Vector3f& min, const Vector3f& max)
{
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
}
} // namespace

#if !defined(TOVAK_NULL_OCCLUSION_KIT)
OcclusionData* OcclusionData::Load(const void* bytes, std::size_t byteCount, void*)
{
    if (bytes == nullptr || byteCount < kHeaderSize)
        return nullptr;
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    const Header h = ReadHeader(p);
    // The stored total must equal the bytes handed in, so neither truncated data nor trailing
    // bytes get through.
    if (std::memcmp(p, "TOC1", 4) != 0 || h.version != kOcclusionDataVersion || h.total != byteCount)
        return nullptr;
    const Layout l = ComputeLayout(h);
    // The section sizes derived from the counts must fill the blob exactly. This has to hold
    // before the box loops below, which use the counts to step through the bytes.
    if (l.end != byteCount)
        return nullptr;
    for (std::uint64_t i = 0; i < h.cells; ++i)
        if (!BoxIsValid(p + l.cellBoxes + kBoxSize * i))
            return nullptr;
    // Static and gate records have the same size and lie back to back, so one loop covers both.
    // The extra 4 steps over the user index in front of each box.
    for (std::uint64_t i = 0; i < std::uint64_t(h.statics) + h.gates; ++i)
        if (!BoxIsValid(p + l.statics + kIndexedBoxSize * i + 4))
            return nullptr;
    // The copy is word-aligned, so the bit sets can be read in place.
    void* copy = ::operator new(byteCount, std::align_val_t(16), std::nothrow);
    if (copy == nullptr)
        return nullptr;
    std::memcpy(copy, bytes, byteCount);
    return static_cast<OcclusionData*>(copy);
}
#else
OcclusionData* OcclusionData::Load(const void*, std::size_t, void*)
{
    return nullptr;
}
#endif

void OcclusionData::Release(OcclusionData* data, void*)
{
    // The alignment must match the one used by operator new in Load.
    if (data != nullptr)
        ::operator delete(static_cast<void*>(data), std::align_val_t(16));
}

std::size_t OcclusionData::GetSerializedSize() const
{
    return ReadHeader(Bytes(this)).total;
}

int OcclusionData::GetCellCount() const
{
    return static_cast<int>(ReadHeader(Bytes(this)).cells);
}

int OcclusionData::GetStaticObjectCount() const
{
    return static_cast<int>(ReadHeader(Bytes(this)).statics);
}

int OcclusionData::GetGateCount() const
{
    return static_cast<int>(ReadHeader(Bytes(this)).gates);
}

int OcclusionData::GetStaticObjectUserIndex(int object) const
{
    const Layout l = ComputeLayout(ReadHeader(Bytes(this)));
    return static_cast<int>(ReadU32(Bytes(this) + l.statics + kIndexedBoxSize * std::uint64_t(object)));
}

int OcclusionData::GetGateUserIndex(int gate) const
{
    const Layout l = ComputeLayout(ReadHeader(Bytes(this)));
    return static_cast<int>(ReadU32(Bytes(this) + l.gates + kIndexedBoxSize * std::uint64_t(gate)));
}

int OcclusionData::GetGateStateSize() const
{
    // Size in bytes of the buffer a GateStateVector works on, in whole words: 33 gates need 2
    // words, so 8 bytes.
    return static_cast<int>(4 * Words(ReadHeader(Bytes(this)).gates));
}

void OcclusionData::GetCellBox(int cell, Vector3f& min, Vector3f& max) const
{
    // Cell boxes start right behind the header whatever the counts are, so no layout is needed
    // here.
    ReadBox(Bytes(this) + kHeaderSize + kBoxSize * std::uint64_t(cell), min, max);
}

void OcclusionData::GetStaticBox(int object, Vector3f& min, Vector3f& max) const
{
    const Layout l = ComputeLayout(ReadHeader(Bytes(this)));
    ReadBox(Bytes(this) + l.statics + kIndexedBoxSize * std::uint64_t(object) + 4, min, max);
}

// Each cell owns one run of words, its static set followed by its cell set. The stride is
// therefore the sum of both lengths, and cell is not range-checked.
const std::uint32_t* OcclusionData::GetCellStatics(int cell) const
{
    const Layout l = ComputeLayout(ReadHeader(Bytes(this)));
    return reinterpret_cast<const std::uint32_t*>(Bytes(this) + l.cellSets +
                                                  4 * std::uint64_t(cell) * (l.staticWords + l.cellWords));
}

const std::uint32_t* OcclusionData::GetCellCells(int cell) const
{
    const Layout l = ComputeLayout(ReadHeader(Bytes(this)));
    return GetCellStatics(cell) + l.staticWords;
}

const std::uint32_t* OcclusionData::GetGateHidden(int gate) const
{
    const Layout l = ComputeLayout(ReadHeader(Bytes(this)));
    return reinterpret_cast<const std::uint32_t*>(Bytes(this) + l.gateSets + 4 * std::uint64_t(gate) * l.staticWords);
}

void GateStateVector::SetState(int gate, int open)
{
    // Gate 37 is bit 5 of word 1. The buffer belongs to the caller and must cover the highest gate
    // number used.
    const std::uint32_t bit = 1u << (gate & 31);
    if (open != 0)
        m_Words[gate >> 5] |= bit;
    else
        m_Words[gate >> 5] &= ~bit;
}

void OcclusionCamera::AddClipPlanes(const Plane* planes, int count)
{
    // Planes are appended to those from earlier calls; once 16 are held, the rest are dropped.
    for (int i = 0; i < count && extraPlaneCount < kMaxExtraPlanes; ++i)
        extraPlanes[extraPlaneCount++] = planes[i];
}

void OcclusionCamera::SetTransform(const Matrix4x4f& matrix, const Vector3f& viewer, int, int)
{
    worldToClip = matrix;
    position = viewer;
}

// Result of one query, kept in the caller's block. The plane array has room for the 6 frustum
// planes and the 16 extra planes a camera can hold, so the query can fill it without a check.
struct OcclusionScratch::State
{
    const OcclusionData* data;
    int mode;
    int viewerCell;
    int planeCount;
    Plane planes[6 + OcclusionCamera::kMaxExtraPlanes];
    Vector3f boundsMin, boundsMax;
};

static_assert(sizeof(OcclusionScratch::State) <= kOcclusionScratchSize, "occlusion scratch state does not fit");
static_assert(sizeof(OcclusionQuery) <= kOcclusionQueryStorageSize, "occlusion query does not fit its storage");

// Builds the state at the very start of the block, which is what lets the static IsAABBVisible
// cast the block pointer back. Before a query there are no planes and no data, so each box counts
// as visible.
OcclusionScratch::OcclusionScratch(void* block) : m_State(new (block) State())
{
    m_State->data = nullptr;
    m_State->planeCount = 0;
    m_State->viewerCell = -1;
    m_State->mode = 0;
}

int OcclusionScratch::IsAABBVisible(const Vector3f& min, const Vector3f& max) const
{
    return IsAABBVisible(m_State, min, max);
}

// Tests the planes first, then looks for a cell that the viewer's cell sees and the box touches.
// Without cell mode, without a viewer cell or without data, passing the planes is enough.
int OcclusionScratch::IsAABBVisible(const void* block, const Vector3f& min, const Vector3f& max)
{
    const State& s = *static_cast<const State*>(block);
    if (!BoxPassesPlanes(s.planes, s.planeCount, min, max))
        return 0;
    if ((s.mode & kOcclusionQueryUseCells) == 0 || s.viewerCell < 0 || s.data == nullptr)
        return 1;
    // Cells tile their overall bounds: a box leaving them may be seen from anywhere.
    if (!(Inside(min, s.boundsMin, s.boundsMax) && Inside(max, s.boundsMin, s.boundsMax)))
        return 1;
    const std::uint32_t* seen = s.data->GetCellCells(s.viewerCell);
    for (int c = 0; c < s.data->GetCellCount(); ++c)
    {
        if (!TestBit(seen, c))
            continue;
        Vector3f cellMin, cellMax;
        s.data->GetCellBox(c, cellMin, cellMax);
        if (Overlaps(min, max, cellMin, cellMax))
            return 1;
    }
    return 0;
}

OcclusionQuery::OcclusionQuery(void*, const OcclusionData* data) : m_Data(data)
{
}

void OcclusionQuery::QueryVisibleObjects(int mode, VisibleObjectList& list, void*, const OcclusionCamera& camera)
{
    list.m_Count = 0;
    if (m_Scratch == nullptr || m_Data == nullptr)
        return;
    OcclusionScratch::State& s = *m_Scratch->m_State;
    s.data = m_Data;
    s.mode = mode;
    // Frustum planes from the rows of world-to-clip: row 3 plus and minus rows 0, 1 and 2.
    const Matrix4x4f& m = camera.worldToClip;
    // The count restarts with each query, since the scratch may still hold the planes of the last
    // one.
    s.planeCount = 0;
    for (int row = 0; row < 3; ++row)
        for (float sign : {1.0f, -1.0f})
        {
            Plane plane(Vector3f(m.Get(3, 0) + sign * m.Get(row, 0), m.Get(3, 1) + sign * m.Get(row, 1),
                                 m.Get(3, 2) + sign * m.Get(row, 2)),
                        m.Get(3, 3) + sign * m.Get(row, 3));
            // A zero normal has no length to divide by, so such a plane is stored as it is.
            if (Magnitude(plane.normal) > 0.0f)
                plane.Normalize();
            s.planes[s.planeCount++] = plane;
        }
    // The extra planes are taken as given, without normalising; the sign test does not depend on
    // the length of the normal.
    for (int i = 0; i < camera.extraPlaneCount; ++i)
        s.planes[s.planeCount++] = camera.extraPlanes[i];

    const int cells = m_Data->GetCellCount();
    s.viewerCell = -1;
    for (int c = 0; c < cells; ++c)
    {
        Vector3f cellMin, cellMax;
        m_Data->GetCellBox(c, cellMin, cellMax);
        if (c == 0)
        {
            s.boundsMin = cellMin;
            s.boundsMax = cellMax;
        }
        else
        {
            s.boundsMin = Vector3f(std::fmin(s.boundsMin.x, cellMin.x), std::fmin(s.boundsMin.y, cellMin.y),
                                   std::fmin(s.boundsMin.z, cellMin.z));
            s.boundsMax = Vector3f(std::fmax(s.boundsMax.x, cellMax.x), std::fmax(s.boundsMax.y, cellMax.y),
                                   std::fmax(s.boundsMax.z, cellMax.z));
        }
        // The first cell that contains the viewer wins, so on a shared face the lower index is
        // taken. With no match the cell stays -1 and the cell sets are not used.
        if (s.viewerCell < 0 && Inside(camera.position, cellMin, cellMax))
            s.viewerCell = c;
    }

    const bool useCells = (mode & kOcclusionQueryUseCells) != 0 && s.viewerCell >= 0;
    const std::uint32_t* seen = useCells ? m_Data->GetCellStatics(s.viewerCell) : nullptr;
    const int statics = m_Data->GetStaticObjectCount();
    const int gates = m_Data->GetGateCount();
    // The closed gates' hidden sets, found once per query.
    std::vector<const std::uint32_t*> closed;
    // Without gate states, each gate counts as closed and hides its set.
    for (int g = 0; g < gates; ++g)
        if (!(m_HasGates && m_Gates.IsOpen(g)))
            closed.push_back(m_Data->GetGateHidden(g));
    const unsigned char* records = Bytes(m_Data) + ComputeLayout(ReadHeader(Bytes(m_Data))).statics;
    // Stops when the list is full, so lower indices win. The list receives static indices;
    // GetStaticObjectUserIndex turns them into user indices.
    for (int i = 0; i < statics && list.m_Count < list.m_Capacity; ++i)
    {
        if (seen != nullptr && !TestBit(seen, i))
            continue;
        bool hidden = false;
        for (const std::uint32_t* set : closed)
            if (TestBit(set, i))
            {
                hidden = true;
                break;
            }
        if (hidden)
            continue;
        Vector3f min, max;
        ReadBox(records + kIndexedBoxSize * static_cast<std::uint64_t>(i) + 4, min, max);
        if (BoxPassesPlanes(s.planes, s.planeCount, min, max))
            list.m_Buffer[list.m_Count++] = i;
    }
}
