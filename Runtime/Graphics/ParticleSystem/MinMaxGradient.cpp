/*
 * Evaluates a particle colour by state, reading the gradients at t and blending from min to max by
 * r.
 */
#include "Runtime/Graphics/ParticleSystem/MinMaxGradient.h"

MinMaxGradient::MinMaxGradient() = default;

ColorRGBAf MinMaxGradient::Evaluate(float t, float r) const
{
    switch (m_MinMaxState)
    {
    case MinMaxGradientState::Gradient:
        return ColorRGBAf(m_MaxGradient.Evaluate(t));
    case MinMaxGradientState::RandomBetweenTwoColors:
        // r becomes a rounded whole weight: 0.5 gives 127.5 + 0.5, so 128.
        return ColorRGBAf(LerpColorRGBA32(m_MinColor, m_MaxColor, static_cast<int>(r * 255.0f + 0.5f)));
    case MinMaxGradientState::RandomBetweenTwoGradients:
        return (1.0f - r) * ColorRGBAf(m_MinGradient.Evaluate(t)) + r * ColorRGBAf(m_MaxGradient.Evaluate(t));
    default:
        return ColorRGBAf(m_MaxColor);
    }
}
