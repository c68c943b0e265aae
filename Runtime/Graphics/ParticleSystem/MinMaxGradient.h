/*
 * Holds a particle colour in one of four forms and evaluates it for a time t and a random value r.
 * The state alone decides which of the two gradients and two colours are read; the others keep
 * their values and are still serialized. Nothing is cached, so changes made through the returned
 * references count from the next evaluation.
 */
#pragma once

#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Serialize/SerializeTraits.h"

#include <cstdint>

namespace MinMaxGradientState
{
// The numbers are written out by Transfer, so changing one changes the meaning of stored data.
enum : std::int16_t
{
    Color = 0,
    Gradient = 1,
    RandomBetweenTwoColors = 2,
    RandomBetweenTwoGradients = 3,
};
}

// A particle colour: a constant, a gradient, or a random blend between two colours or two
// gradients.
class MinMaxGradient
{
public:
    // Default gradients, both colours opaque white, state Color.
    MinMaxGradient();

    // r = 0 gives the min side and r = 1 the max side; a state outside the enum gives the max
    // colour.
    ColorRGBAf Evaluate(float t, float r) const;
    ColorRGBA32 EvaluateToColor32(float t, float r) const
    {
        // A stored byte survives the trip through floats unchanged.
        if (m_MinMaxState == MinMaxGradientState::Color)
            return m_MaxColor;
        return ColorRGBA32(Evaluate(t, r));
    }

    ::Gradient& GetMaxGradient() { return m_MaxGradient; }
    ::Gradient& GetMinGradient() { return m_MinGradient; }
    ColorRGBA32& GetMinColor() { return m_MinColor; }
    ColorRGBA32& GetMaxColor() { return m_MaxColor; }
    const ColorRGBA32& GetMaxColor() const { return m_MaxColor; }
    std::int16_t GetMinMaxState() const { return m_MinMaxState; }
    void SetMinMaxState(std::int16_t state) { m_MinMaxState = state; }

    static const char* GetTypeString() { return "MinMaxGradient"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The order and names define the stored layout; Align follows the 16-bit state to pad what
        // comes after it.
        transfer.Transfer(m_MaxGradient, "maxGradient");
        transfer.Transfer(m_MinGradient, "minGradient");
        transfer.Transfer(m_MinColor, "minColor");
        transfer.Transfer(m_MaxColor, "maxColor");
        transfer.Transfer(m_MinMaxState, "minMaxState");
        transfer.Align();
    }

private:
    ::Gradient m_MaxGradient;
    ::Gradient m_MinGradient;
    ColorRGBA32 m_MinColor{255, 255, 255, 255};
    ColorRGBA32 m_MaxColor{255, 255, 255, 255};
    std::int16_t m_MinMaxState = MinMaxGradientState::Color;
};

// Lets the serializer treat the class as a record by forwarding to its own Transfer.
template <>
struct SerializeTraits<MinMaxGradient>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMayContainPPtr = false;
    static const char* GetTypeString() { return MinMaxGradient::GetTypeString(); }
    template <class TransferFunction>
    static void Transfer(MinMaxGradient& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};
