#pragma once

#include "Platform/PhysicsKit/KitStore.h"
#include "Platform/PhysicsKit/NxMeshes.h"

#include <cstdint>
#include <vector>

// A shape of a kit that follows the samples of its height field.
class KitHeightFieldUser
{
public:
    virtual ~KitHeightFieldUser() = default;
    virtual void HeightFieldChanged() = 0;
};

// The height field both kits keep: a copy of the samples, row by row (rows = x, columns = z),
// changed in place by replaceSamples, and the shapes that use it.
class KitHeightField : public NxHeightField
{
public:
    explicit KitHeightField(const KitReporter& reporter) : m_Reporter(reporter) {}

    uint32_t getNbRows() const override { return m_Rows; }
    uint32_t getNbColumns() const override { return m_Columns; }
    bool loadFromDesc(const NxHeightFieldDesc& desc) override;
    bool replaceSamples(uint32_t firstRow, uint32_t firstColumn, uint32_t rowCount, uint32_t columnCount,
                        uint32_t strideBytes, const void* samples) override;
    NxHeightFieldSample getSample(uint32_t row, uint32_t column) const override;

    const std::vector<NxHeightFieldSample>& GetSamples() const { return m_Samples; }
    // What the last descriptor said beyond the samples.
    float GetConvexEdgeThreshold() const { return m_ConvexEdgeThreshold; }
    void AddUser(KitHeightFieldUser& user) { m_Users.push_back(&user); }
    void RemoveUser(KitHeightFieldUser& user);
    bool HasUsers() const { return !m_Users.empty(); }
    // Counts of the two changes, for the kits' checks.
    int GetLoadCount() const { return m_LoadCount; }
    int GetReplaceCount() const { return m_ReplaceCount; }

private:
    void NotifyUsers();

    KitReporter m_Reporter;
    uint32_t m_Rows = 0;
    uint32_t m_Columns = 0;
    float m_ConvexEdgeThreshold = 0.0f;
    std::vector<NxHeightFieldSample> m_Samples;
    std::vector<KitHeightFieldUser*> m_Users;
    int m_LoadCount = 0;
    int m_ReplaceCount = 0;
};

// The SDK's height fields; releasing one that shapes still use is refused with a report.
class KitHeightFieldStore
{
public:
    NxHeightField* Create(const NxHeightFieldDesc& desc, const KitReporter& reporter);
    void Release(NxHeightField& heightField, const KitReporter& reporter);
    uint32_t GetCount() const { return static_cast<uint32_t>(m_Fields.size()); }

private:
    std::vector<std::unique_ptr<KitHeightField>> m_Fields;
};
