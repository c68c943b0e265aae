/*
 * Keeps grids of height samples, each in one array with row after row, and owns the grids an SDK
 * has created. Both ways of changing a grid check their input first, then copy, raise a counter
 * and tell the registered users. A refused call therefore changes nothing, and a user that is told
 * already sees the new samples and sizes. A grid can be released only when no user is registered
 * on it.
 */
#include "Platform/PhysicsKit/KitHeightField.h"

#include <algorithm>
#include <cstring>

bool KitHeightField::loadFromDesc(const NxHeightFieldDesc& desc)
{
    // Each grid point is one 32-bit sample; a wider stride leaves the rest of each word unread.
    if (!desc.isValid() || desc.nbRows > 65536 || desc.nbColumns > 65536)
    {
        KIT_REPORT(m_Reporter, NXE_INVALID_PARAMETER, "NxHeightField::loadFromDesc: invalid descriptor");
        return false;
    }
    // Widened before multiplying: the largest grid let through, 65536 by 65536, has 2^32 points,
    // which would wrap to 0 in 32 bits.
    const size_t count = static_cast<size_t>(desc.nbRows) * desc.nbColumns;
    std::vector<NxHeightFieldSample> samples(count);
    const auto* source = static_cast<const uint8_t*>(desc.samples);
    for (size_t i = 0; i < count; ++i)
        std::memcpy(&samples[i], source + i * desc.sampleStride, sizeof(NxHeightFieldSample));
    m_Samples = std::move(samples);
    m_Rows = desc.nbRows;
    m_Columns = desc.nbColumns;
    m_ConvexEdgeThreshold = desc.convexEdgeThreshold;
    ++m_LoadCount;
    NotifyUsers();
    return true;
}

bool KitHeightField::replaceSamples(uint32_t firstRow, uint32_t firstColumn, uint32_t rowCount, uint32_t columnCount,
                                    uint32_t strideBytes, const void* samples)
{
    // The sums need 64 bits: in 32 bits a firstRow of 0xFFFFFFFF plus 2 rows would wrap to 1 and
    // pass.
    const bool inside = static_cast<uint64_t>(firstRow) + rowCount <= m_Rows &&
                        static_cast<uint64_t>(firstColumn) + columnCount <= m_Columns;
    if (!inside || samples == nullptr ||
        static_cast<uint64_t>(strideBytes) < static_cast<uint64_t>(columnCount) * sizeof(NxHeightFieldSample))
    {
        KIT_REPORT(m_Reporter, NXE_INVALID_PARAMETER, "NxHeightField::replaceSamples: block outside the grid");
        return false;
    }
    const auto* source = static_cast<const uint8_t*>(samples);
    // Copied row by row because the block and the grid can have different strides. In a grid of 10
    // columns, a block at row 2, column 3 puts its second row at sample 3 * 10 + 3 = 33.
    for (uint32_t r = 0; r < rowCount; ++r)
        std::memcpy(&m_Samples[static_cast<size_t>(firstRow + r) * m_Columns + firstColumn],
                    source + static_cast<size_t>(r) * strideBytes, columnCount * sizeof(NxHeightFieldSample));
    ++m_ReplaceCount;
    NotifyUsers();
    return true;
}

NxHeightFieldSample KitHeightField::getSample(uint32_t row, uint32_t column) const
{
    if (row >= m_Rows || column >= m_Columns)
        return NxHeightFieldSample();
    return m_Samples[static_cast<size_t>(row) * m_Columns + column];
}

void KitHeightField::RemoveUser(KitHeightFieldUser& user)
{
    // Drops every entry of this user, so one that was added twice is gone after a single call.
    m_Users.erase(std::remove(m_Users.begin(), m_Users.end(), &user), m_Users.end());
}

void KitHeightField::NotifyUsers()
{
    // A user may not add or remove users while it refreshes.
    for (KitHeightFieldUser* user : m_Users)
        user->HeightFieldChanged();
}

NxHeightField* KitHeightFieldStore::Create(const NxHeightFieldDesc& desc, const KitReporter& reporter)
{
    auto field = std::make_unique<KitHeightField>(reporter);
    if (!field->loadFromDesc(desc))
        return nullptr;
    m_Fields.push_back(std::move(field));
    return m_Fields.back().get();
}

void KitHeightFieldStore::Release(NxHeightField& heightField, const KitReporter& reporter)
{
    auto found = std::find_if(m_Fields.begin(), m_Fields.end(), [&](const auto& f) { return f.get() == &heightField; });
    if (found == m_Fields.end())
    {
        KIT_REPORT(reporter, NXE_INVALID_OPERATION, "NxPhysicsSDK::releaseHeightField: not an object of this SDK");
        return;
    }
    if ((*found)->HasUsers())
    {
        KIT_REPORT(reporter, NXE_INVALID_OPERATION, "NxPhysicsSDK::releaseHeightField: shapes still use it");
        return;
    }
    m_Fields.erase(found);
}
