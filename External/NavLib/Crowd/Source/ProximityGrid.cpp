/*
 * Finds nearby ids by hashing ground cells into buckets. Adding a box puts one item in each cell
 * it covers, taken from a fixed pool and chained by 16-bit index; a query reads the cell under a
 * point and up to three neighbours. Results are candidates by cell, with no distance test. Items
 * are not removed singly: Clear empties the buckets and rewinds the pool, and the items are added
 * again.
 */
#include "External/NavLib/Crowd/Source/ProximityGrid.h"

#include <cmath>
#include <cstring>

#include "External/NavLib/Mesh/Source/NavAlloc.h"
#include "External/NavLib/Mesh/Source/NavMath.h"
#include "Runtime/Allocator/MemoryLabel.h"
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
// A list needs two bytes per id plus 15: 992 ids come to exactly 1999 and stay on the stack, 993
// come to 2001 and use the temporary block.
constexpr int kStackListBytes = 1999;

// A cell coordinate within the 16-bit range the items store; NaN lands on 0.
int CellOf(float world, float invCellSize)
{
    const float cell = std::floor(world * invCellSize);
    // The negated test also catches NaN. The range is settled before the cast, which is undefined
    // for a float that does not fit an int.
    if (!(cell >= -32768.0f))
        return cell > 0.0f ? 32767 : (cell == cell ? -32768 : 0);
    if (cell > 32767.0f)
        return 32767;
    return static_cast<int>(cell);
}
} // namespace

ProximityGrid::~ProximityGrid()
{
    Free();
}

void ProximityGrid::Free()
{
    NavFree(m_Pool);
    NavFree(m_Buckets);
    m_Pool = nullptr;
    m_Buckets = nullptr;
    m_PoolSize = 0;
    m_BucketsSize = 0;
}

bool ProximityGrid::Init(int poolSize, float cellSize)
{
    Free();
    if (poolSize <= 0 || poolSize > kMaxPoolSize || !(cellSize > 0.0f))
        return false;
    m_CellSize = cellSize;
    m_InvCellSize = 1.0f / cellSize;
    // A power of two, because Bucket masks with the size minus one: a pool of 100 gets 128 buckets
    // and mask 127.
    m_BucketsSize = static_cast<int>(NextPow2(static_cast<std::uint32_t>(poolSize)));
    m_Buckets = static_cast<std::uint16_t*>(NavAlloc(sizeof(std::uint16_t) * static_cast<std::size_t>(m_BucketsSize)));
    m_Pool = static_cast<Item*>(NavAlloc(sizeof(Item) * static_cast<std::size_t>(poolSize)));
    if (m_Buckets == nullptr || m_Pool == nullptr)
    {
        Free();
        return false;
    }
    m_PoolSize = poolSize;
    Clear();
    return true;
}

void ProximityGrid::Clear()
{
    // Bytes of 0xFF make each 16-bit bucket 0xFFFF, which has to equal kNullIndex for the chains
    // to read as empty.
    if (m_Buckets != nullptr)
        std::memset(m_Buckets, 0xFF, sizeof(std::uint16_t) * static_cast<std::size_t>(m_BucketsSize));
    m_PoolHead = 0;
    // The bounds start inverted and outside the 16-bit cell range, so the first box sets all four.
    m_Bounds[0] = 0xFFFF;
    m_Bounds[1] = 0xFFFF;
    m_Bounds[2] = -0xFFFF;
    m_Bounds[3] = -0xFFFF;
}

std::uint32_t ProximityGrid::Bucket(int x, int y) const
{
    // Different cells can share a bucket, so the code walking a chain must compare x and y as
    // well.
    const std::uint32_t n = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u;
    return n & static_cast<std::uint32_t>(m_BucketsSize - 1);
}

// Both ends of the box are included: with cells of size 2, a box from x 1 to 5 within one row
// takes cells 0, 1 and 2, and so three pool items.
void ProximityGrid::AddItem(std::uint16_t id, float minX, float minZ, float maxX, float maxZ)
{
    if (m_Pool == nullptr)
        return;
    const int iminx = CellOf(minX, m_InvCellSize);
    const int iminy = CellOf(minZ, m_InvCellSize);
    const int imaxx = CellOf(maxX, m_InvCellSize);
    const int imaxy = CellOf(maxZ, m_InvCellSize);
    m_Bounds[0] = iminx < m_Bounds[0] ? iminx : m_Bounds[0];
    m_Bounds[1] = iminy < m_Bounds[1] ? iminy : m_Bounds[1];
    m_Bounds[2] = imaxx > m_Bounds[2] ? imaxx : m_Bounds[2];
    m_Bounds[3] = imaxy > m_Bounds[3] ? imaxy : m_Bounds[3];
    // A huge box ends with the pool instead of walking every cell.
    for (int y = iminy; y <= imaxy && m_PoolHead < m_PoolSize; ++y)
    {
        for (int x = iminx; x <= imaxx && m_PoolHead < m_PoolSize; ++x)
        {
            const std::uint32_t h = Bucket(x, y);
            const std::uint16_t index = static_cast<std::uint16_t>(m_PoolHead++);
            Item& item = m_Pool[index];
            item.x = static_cast<std::int16_t>(x);
            item.y = static_cast<std::int16_t>(y);
            item.id = id;
            item.next = m_Buckets[h];
            m_Buckets[h] = index;
        }
    }
}

int ProximityGrid::GatherCell(int x, int y, std::uint16_t* ids, int n, int maxIds, std::uint16_t* scratch) const
{
    int gathered = 0;
    for (std::uint16_t i = m_Buckets[Bucket(x, y)]; i != kNullIndex && gathered < maxIds; i = m_Pool[i].next)
        if (m_Pool[i].x == x && m_Pool[i].y == y)
            scratch[gathered++] = m_Pool[i].id;
    // A box over several cells has its id in each of them, so ids already listed are passed over.
    for (int k = 0; k < gathered && n < maxIds; ++k)
    {
        bool present = false;
        for (int j = 0; j < n && !present; ++j)
            present = ids[j] == scratch[k];
        if (!present)
            ids[n++] = scratch[k];
    }
    return n;
}

int ProximityGrid::QueryItems(float x, float z, float range, std::uint16_t* ids, int maxIds) const
{
    if (m_Pool == nullptr || maxIds <= 0)
        return 0;
    const int cx = CellOf(x, m_InvCellSize);
    const int cz = CellOf(z, m_InvCellSize);
    int n = 0;
    for (std::uint16_t i = m_Buckets[Bucket(cx, cz)]; i != kNullIndex && n < maxIds; i = m_Pool[i].next)
        if (m_Pool[i].x == cx && m_Pool[i].y == cz)
            ids[n++] = m_Pool[i].id;

    // A neighbour is needed only where the range reaches past the cell, and then just on the
    // nearer side. With cells of size 4 and range 1.5, x 10 lies 2 into cell 2 and needs none,
    // while x 9 lies 1 into it and gives dx -1.
    const float lx = x - static_cast<float>(cx) * m_CellSize;
    const float lz = z - static_cast<float>(cz) * m_CellSize;
    const float half = m_CellSize * 0.5f;
    const int dx = (range < lx && lx < m_CellSize - range) ? 0 : (lx < half ? -1 : 1);
    const int dz = (range < lz && lz < m_CellSize - range) ? 0 : (lz < half ? -1 : 1);
    int cells[3][2];
    int cellCount = 0;
    if (dx != 0 && dz != 0)
    {
        // The closer neighbour goes first, as ids may fill up before the others are read; the
        // diagonal cell comes last.
        if (std::fabs(lx - half) > std::fabs(lz - half))
        {
            cells[cellCount][0] = cx + dx, cells[cellCount++][1] = cz;
            cells[cellCount][0] = cx, cells[cellCount++][1] = cz + dz;
        }
        else
        {
            cells[cellCount][0] = cx, cells[cellCount++][1] = cz + dz;
            cells[cellCount][0] = cx + dx, cells[cellCount++][1] = cz;
        }
        cells[cellCount][0] = cx + dx, cells[cellCount++][1] = cz + dz;
    }
    else if (dx != 0 || dz != 0)
    {
        // One of dx and dz is 0 here, so this is the single cell across the edge.
        cells[cellCount][0] = cx + dx, cells[cellCount++][1] = cz + dz;
    }
    if (cellCount == 0 || n >= maxIds)
        return n;

    // The extra cells' ids go through a list on the stack when it is small, else a temporary block.
    const std::size_t bytes = static_cast<std::size_t>(maxIds) * 2 + 15;
    alignas(16) unsigned char stackList[kStackListBytes + 1];
    void* heapList = nullptr;
    std::uint16_t* scratch = reinterpret_cast<std::uint16_t*>(stackList);
    if (bytes > static_cast<std::size_t>(kStackListBytes))
    {
        heapList = AllocateWithLabel(bytes, 16, kMemUtilityTemp, 0, "External/NavLib/Crowd/Source/NavProximityGrid", 238);
        scratch = static_cast<std::uint16_t*>(heapList);
    }
    for (int c = 0; c < cellCount && n < maxIds; ++c)
        n = GatherCell(cells[c][0], cells[c][1], ids, n, maxIds, scratch);
    if (heapList != nullptr)
        FreeWithLabel(heapList, kMemUtilityTemp);
    return n;
}

int ProximityGrid::GetItemCountAt(int x, int y) const
{
    if (m_Pool == nullptr)
        return 0;
    int n = 0;
    for (std::uint16_t i = m_Buckets[Bucket(x, y)]; i != kNullIndex; i = m_Pool[i].next)
        if (m_Pool[i].x == x && m_Pool[i].y == y)
            ++n;
    return n;
}
