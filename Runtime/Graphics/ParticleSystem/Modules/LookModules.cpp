/*
 * Applies the colour, size, rotation and sheet-frame curves to live particles. The two rotation
 * updates take a range of particles and add to angularVelocity, which is not cleared here, so what
 * several modules contribute sums up. The Apply methods walk all particles and multiply into size
 * and colour values that must already be filled for that count; only the sheet frames are sized
 * and overwritten here. Curves are read by age or by speed, with the particle's stored random
 * value as the blend.
 */
#include "Runtime/Graphics/ParticleSystem/Modules/ColorBySpeedModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ColorModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ModuleMath.h"
#include "Runtime/Graphics/ParticleSystem/Modules/RotationBySpeedModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/RotationModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/SizeBySpeedModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/SizeModule.h"
#include "Runtime/Graphics/ParticleSystem/Modules/UVModule.h"
#include "Runtime/Graphics/ParticleSystem/ParticleRandom.h"
#include "Runtime/Graphics/ParticleSystem/ParticleRenderValues.h"

#include <algorithm>
#include <cmath>

// The colour, size, rotation and texture-sheet modules: the rotations add to the step's spin,
// the others only shape what is drawn.

void RotationModule::Update(ParticleSystemParticles& particles, int first, int end)
{
    float* angularVelocity = particles.angularVelocity.data();
    // Without valid polynomials the curve is evaluated directly; a change to what one loop adds
    // belongs in the other as well.
    if (!m_Curve.ArePolynomialsValid())
    {
        for (int i = first; i < end; ++i)
            angularVelocity[i] +=
                m_Curve.EvaluateSlow(NormalizedAge(particles, i), RandomValueToFloat(particles.randomValue[i]));
        return;
    }
    const MinMaxPolynomials curve = m_Curve.GetPolynomials();
    for (int i = first; i < end; ++i)
        angularVelocity[i] += curve.Evaluate(NormalizedAge(particles, i), RandomValueToFloat(particles.randomValue[i]));
}

void RotationBySpeedModule::Validate()
{
    // SpeedFraction divides by y − x, so equal or reversed ends are pulled apart by moving the
    // upper one: (5, 2) becomes (5, 5.001).
    m_Range.y = std::max(m_Range.y, m_Range.x + 0.001f);
}

void RotationBySpeedModule::Update(ParticleSystemParticles& particles, int first, int end)
{
    float* angularVelocity = particles.angularVelocity.data();
    const Vector2f range = m_Range;
    if (!m_Curve.ArePolynomialsValid())
    {
        for (int i = first; i < end; ++i)
            angularVelocity[i] +=
                m_Curve.EvaluateSlow(SpeedFraction(particles, i, range), RandomValueToFloat(particles.randomValue[i]));
        return;
    }
    const MinMaxPolynomials curve = m_Curve.GetPolynomials();
    for (int i = first; i < end; ++i)
        angularVelocity[i] +=
            curve.Evaluate(SpeedFraction(particles, i, range), RandomValueToFloat(particles.randomValue[i]));
}

void SizeModule::Apply(ParticleSystemParticles& particles, ParticleRenderValues& values)
{
    const int count = particles.GetCount();
    // A negative curve value gives size 0, not a negative size: size 2 with a curve value of −0.5
    // becomes 0.
    for (int i = 0; i < count; ++i)
        values.size[i] *= std::max(
            m_Curve.EvaluateCurveForm(NormalizedAge(particles, i), RandomValueToFloat(particles.randomValue[i])), 0.0f);
}

void SizeBySpeedModule::Validate()
{
    // Here the lower end gives way, unlike in the rotation module: (5, 2) becomes (1.999, 2).
    m_Range.x = std::min(m_Range.x, m_Range.y - 0.001f);
}

void SizeBySpeedModule::Apply(ParticleSystemParticles& particles, ParticleRenderValues& values)
{
    const int count = particles.GetCount();
    for (int i = 0; i < count; ++i)
        values.size[i] *= std::max(m_Curve.EvaluateCurveForm(SpeedFraction(particles, i, m_Range),
                                                             RandomValueToFloat(particles.randomValue[i])),
                                   0.0f);
}

void ColorModule::Apply(ParticleSystemParticles& particles, ParticleRenderValues& values)
{
    const int count = particles.GetCount();
    for (int i = 0; i < count; ++i)
        values.color[i] = MultiplyColorRGBA32(
            values.color[i],
            m_Gradient.EvaluateToColor32(NormalizedAge(particles, i), RandomValueToFloat(particles.randomValue[i])));
}

void ColorBySpeedModule::Validate()
{
    m_Range.x = std::min(m_Range.x, m_Range.y - 0.001f);
}

void ColorBySpeedModule::Apply(ParticleSystemParticles& particles, ParticleRenderValues& values)
{
    const int count = particles.GetCount();
    for (int i = 0; i < count; ++i)
        values.color[i] = MultiplyColorRGBA32(
            values.color[i], m_Gradient.EvaluateToColor32(SpeedFraction(particles, i, m_Range),
                                                          RandomValueToFloat(particles.randomValue[i])));
}

void UVModule::Validate()
{
    m_FrameOverTime.SetScalar(std::clamp(m_FrameOverTime.GetScalar(), 0.0f, 1.0f));
    // At least one tile each way: Apply divides by their product, and the row clamp below needs
    // m_TilesY − 1 to be no less than 0.
    m_TilesX = std::max(m_TilesX, 1);
    m_TilesY = std::max(m_TilesY, 1);
    m_AnimationType = std::clamp(m_AnimationType, static_cast<std::int32_t>(UVAnimationType::WholeSheet),
                                 static_cast<std::int32_t>(UVAnimationType::SingleRow));
    m_RowIndex = std::clamp(m_RowIndex, 0, m_TilesY - 1);
    // A whole number of cycles, at least one; NaN gives one.
    m_Cycles = m_Cycles > 1.0f ? std::floor(m_Cycles) : 1.0f;
    m_FrameOverTime.BuildCurves();
}

void UVModule::Apply(ParticleSystemParticles& particles, ParticleRenderValues& values)
{
    const int count = particles.GetCount();
    values.sheetFrame.resize(static_cast<std::size_t>(count));
    const float tilesX = static_cast<float>(m_TilesX);
    // Height of one row as a fraction of the sheet; 4 by 4 tiles give 4 × 1/16 = 0.25.
    const float rowFraction = tilesX * (1.0f / (tilesX * static_cast<float>(m_TilesY)));
    const bool singleRow = m_AnimationType == UVAnimationType::SingleRow;
    for (int i = 0; i < count; ++i)
    {
        const float random = RandomValueToFloat(particles.randomValue[i]);
        const float f = m_FrameOverTime.Evaluate(NormalizedAge(particles, i), random);
        const float x = m_Cycles * f;
        // Keeps only the fraction, so the cycles repeat: 3 cycles at f = 0.5 give 1.5, then 0.5. A
        // whole result such as 1.0 wraps to 0.
        const float p = x - std::floor(x);
        if (!singleRow)
        {
            values.sheetFrame[i] = p;
            continue;
        }
        // The random row comes from the stored random value, not a new draw, so it holds for as
        // long as that value does.
        const float row = m_RandomRow ? std::floor(static_cast<float>(m_TilesY) * random)
                                      : std::floor(static_cast<float>(m_RowIndex) * rowFraction * m_TilesY);
        // p slides between the row's start and its end: row 2 of 4 with p = 0.5 gives 0.5 × 0.75 +
        // 0.5 × 0.5 = 0.625.
        const float start = rowFraction * row;
        values.sheetFrame[i] = p * (start + rowFraction) + (1.0f - p) * start;
    }
}
