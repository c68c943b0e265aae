#pragma once

#include "Runtime/Animation/AnimationCurve.h"

#include <cstdint>

// Two cubic segments split at one time: what a keyed curve of up to three keys on [0, 1] turns
// into, so that worker jobs evaluate curves with one compare and one cubic and never touch a
// keyed curve's cache. Coefficients are (a, b, c, d) of ((a·u + b)·u + c)·u + d.
struct PolynomialCurve
{
    float segments[2][4] = {{0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}};
    float split = 1.0f;
    // Where each segment's variable starts: 0, then the split.
    float start[2] = {0.0f, 1.0f};

    // Segment 0 at t up to the split, segment 1 at t − split beyond it; t is not clamped.
    float Evaluate(float t) const
    {
        // Both segments' cubics from fixed members, then the one for t: the coefficients stay in
        // registers over a loop instead of being loaded through an index that waits on the
        // compare.
        const float* c0 = segments[0];
        const float* c1 = segments[1];
        const float u = t - split;
        const float p0 = ((c0[0] * t + c0[1]) * t + c0[2]) * t + c0[3];
        const float p1 = ((c1[0] * u + c1[1]) * u + c1[2]) * u + c1[3];
        return t > split ? p1 : p0;
    }
    void SetSplit(float time)
    {
        split = time;
        start[1] = time;
    }
};

// At most three keys, and two or three only from time 0 to time 1 (within 1e-4).
bool IsPolynomialCompatible(const AnimationCurve& curve);
// The curve's Hermite segments (the keyed curve's own cubic coefficients) times scale; false,
// poly unchanged, when the curve is not compatible.
bool BuildPolynomialCurve(PolynomialCurve& poly, const AnimationCurve& curve, float scale);
// Keys (0, value) and (1, value), flat, and the matching polynomial.
void SetCurveConstant(AnimationCurve& curve, PolynomialCurve& poly, float value);

// A curve's cached polynomials copied out of it. A loop that stores floats (a spin, a size)
// evaluates this local copy: evaluating the curve itself makes the compiler reload every
// coefficient after each store, since the store might have changed them.
struct MinMaxPolynomials
{
    PolynomialCurve max;
    PolynomialCurve min;
    bool random = false;

    float Evaluate(float t, float r) const
    {
        if (!random)
            return max.Evaluate(t);
        return r * max.Evaluate(t) + (1.0f - r) * min.Evaluate(t);
    }
};

namespace MinMaxCurveState
{
enum : std::int16_t
{
    Scalar = 0,
    Curve = 1,
    RandomBetweenTwoCurves = 2,
    RandomBetweenTwoConstants = 3,
};
}

// An animatable particle quantity: a constant, a curve, or a random blend between two curves or
// two constants. The keyed curves are the stored form; BuildCurves caches them as polynomials
// and must run after any change of the scalar, the state or the keys.
class MinMaxCurve
{
public:
    // Scalar 1; max curve flat at 1, min curve flat at 0.
    MinMaxCurve();

    void BuildCurves();

    // Scalar, the two constants blended by r, or the curve form.
    float Evaluate(float t, float r)
    {
        if (m_MinMaxState == MinMaxCurveState::Scalar)
            return m_Scalar;
        if (m_MinMaxState == MinMaxCurveState::RandomBetweenTwoConstants)
            return r * (m_Scalar * FirstValue(m_MaxCurve)) + (1.0f - r) * (m_Scalar * FirstValue(m_MinCurve));
        return EvaluateCurveForm(t, r);
    }
    // The curves whatever the state: the polynomials when cached, else the keyed curves.
    float EvaluateCurveForm(float t, float r)
    {
        return m_PolynomialsValid ? EvaluatePolynomials(t, r) : EvaluateSlow(t, r);
    }
    float EvaluatePolynomials(float t, float r) const
    {
        // Outside the random states both polynomials are the max curve's: the blend is that.
        if (!m_RandomPolynomials)
            return m_MaxPolynomial.Evaluate(t);
        return r * m_MaxPolynomial.Evaluate(t) + (1.0f - r) * m_MinPolynomial.Evaluate(t);
    }
    // Valid only while ArePolynomialsValid.
    MinMaxPolynomials GetPolynomials() const { return {m_MaxPolynomial, m_MinPolynomial, m_RandomPolynomials}; }
    // The keyed curves (updating their caches); only the two-curve state blends with r.
    float EvaluateSlow(float t, float r);

    // What the general evaluation reads: r only in the two random states, t only in the two
    // curve states.
    bool UsesRandom() const
    {
        return m_MinMaxState == MinMaxCurveState::RandomBetweenTwoCurves ||
               m_MinMaxState == MinMaxCurveState::RandomBetweenTwoConstants;
    }
    bool UsesTime() const
    {
        return m_MinMaxState != MinMaxCurveState::Scalar && m_MinMaxState != MinMaxCurveState::RandomBetweenTwoConstants;
    }

    float GetScalar() const { return m_Scalar; }
    // The caller rebuilds.
    void SetScalar(float scalar) { m_Scalar = scalar; }
    std::int16_t GetMinMaxState() const { return m_MinMaxState; }
    void SetMinMaxState(std::int16_t state) { m_MinMaxState = state; }
    AnimationCurve& GetMaxCurve() { return m_MaxCurve; }
    AnimationCurve& GetMinCurve() { return m_MinCurve; }
    const AnimationCurve& GetMaxCurve() const { return m_MaxCurve; }
    const AnimationCurve& GetMinCurve() const { return m_MinCurve; }
    bool ArePolynomialsValid() const { return m_PolynomialsValid; }
    const PolynomialCurve& GetMaxPolynomial() const { return m_MaxPolynomial; }
    const PolynomialCurve& GetMinPolynomial() const { return m_MinPolynomial; }

    static const char* GetTypeString() { return "MinMaxCurve"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The first key's value, 0 without keys: what the two-constants state blends.
    static float FirstValue(const AnimationCurve& curve)
    {
        return curve.GetKeyCount() > 0 ? curve.GetKey(0).value : 0.0f;
    }

private:

    PolynomialCurve m_MaxPolynomial;
    PolynomialCurve m_MinPolynomial;
    float m_Scalar = 1.0f;
    std::int16_t m_MinMaxState = MinMaxCurveState::Scalar;
    bool m_PolynomialsValid = false;
    bool m_RandomPolynomials = false;
    AnimationCurve m_MaxCurve;
    AnimationCurve m_MinCurve;
};

template <class TransferFunction>
void MinMaxCurve::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Scalar, "scalar");
    transfer.Transfer(m_MaxCurve, "maxCurve");
    transfer.Transfer(m_MinCurve, "minCurve");
    transfer.Transfer(m_MinMaxState, "minMaxState");
    transfer.Align();
    if (transfer.IsReading())
        BuildCurves();
}

template <>
struct SerializeTraits<MinMaxCurve> : RecordWithoutPPtrTraits<MinMaxCurve>
{
};
