#pragma once

#include "Runtime/Graphics/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ParticleSystemModule.h"

#include <cstdint>

class ParticleSystemParticles;
struct ParticleRenderValues;

namespace UVAnimationType
{
enum : std::int32_t
{
    WholeSheet = 0,
    SingleRow = 1,
};
}

// Animates particles through the tiles of a texture sheet: over the whole sheet, or along one
// row per system or per particle.
class UVModule : public ParticleSystemModule
{
public:
    UVModule() : ParticleSystemModule(false) {}

    const char* GetName() const override { return "UVModule"; }
    // In order: frame scalar to [0, 1], tiles at least 1, type to [0, 1], row into the tiles,
    // whole cycles at least 1; the curve rebuilt.
    void Validate() override;

    // sheetFrame: each particle's position on the sheet in [0, 1), row by row.
    void Apply(ParticleSystemParticles& particles, ParticleRenderValues& values);

    MinMaxCurve& GetFrameOverTime() { return m_FrameOverTime; }
    int GetTilesX() const { return m_TilesX; }
    int GetTilesY() const { return m_TilesY; }
    void SetTiles(int x, int y)
    {
        m_TilesX = x;
        m_TilesY = y;
    }
    int GetAnimationType() const { return m_AnimationType; }
    void SetAnimationType(int type) { m_AnimationType = type; }
    int GetRowIndex() const { return m_RowIndex; }
    void SetRowIndex(int row) { m_RowIndex = row; }
    float GetCycles() const { return m_Cycles; }
    void SetCycles(float cycles) { m_Cycles = cycles; }
    bool GetRandomRow() const { return m_RandomRow; }
    void SetRandomRow(bool random) { m_RandomRow = random; }

    static const char* GetTypeString() { return "UVModule"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Enabled, "enabled");
        transfer.Align();
        transfer.Transfer(m_FrameOverTime, "frameOverTime");
        transfer.Transfer(m_TilesX, "tilesX");
        transfer.Transfer(m_TilesY, "tilesY");
        transfer.Transfer(m_AnimationType, "animationType");
        transfer.Transfer(m_RowIndex, "rowIndex");
        transfer.Transfer(m_Cycles, "cycles");
        transfer.Transfer(m_RandomRow, "randomRow");
        transfer.Align();
    }

private:
    MinMaxCurve m_FrameOverTime;
    std::int32_t m_TilesX = 1;
    std::int32_t m_TilesY = 1;
    std::int32_t m_AnimationType = UVAnimationType::WholeSheet;
    std::int32_t m_RowIndex = 0;
    float m_Cycles = 1.0f;
    bool m_RandomRow = true;
};
