/*
 * Turns keyed curves into pairs of cubics and keeps a MinMaxCurve's cached pair in step with its
 * keys, scalar and state. BuildCurves converts the max curve and then the min curve through
 * BuildPolynomialCurve; if either conversion fails, the cache is marked invalid and evaluation
 * falls back to EvaluateSlow on the keys. The scalar is multiplied into the cached coefficients,
 * so a new scalar has no effect on them until BuildCurves runs again.
 */
#include "Runtime/Graphics/ParticleSystem/MinMaxCurve.h"

#include <cmath>

bool IsPolynomialCompatible(const AnimationCurve& curve)
{
    const int count = curve.GetKeyCount();
    if (count > 3)
        return false;
    if (count <= 1)
        return true;
    return std::fabs(curve.GetKey(0).time) < 0.0001f && std::fabs(curve.GetKey(count - 1).time - 1.0f) < 0.0001f;
}

bool BuildPolynomialCurve(PolynomialCurve& poly, const AnimationCurve& curve, float scale)
{
    if (!IsPolynomialCompatible(curve))
        return false;
    // Starts from all zeros, so a curve without keys becomes the constant 0.
    PolynomialCurve built;
    const int count = curve.GetKeyCount();
    if (count == 1)
    {
        // Only the constant terms are set, so both segments give the key's value at any time.
        built.segments[0][3] = built.segments[1][3] = curve.GetKey(0).value;
    }
    else if (count >= 2)
    {
        // The keyed curve's own segment cubics, so both forms agree.
        AnimationCurve::Cache cache;
        for (int s = 0; s < 2; ++s)
        {
            if (s + 1 < count)
            {
                curve.CalculateCacheData(cache, s, s + 1, 0.0f);
                for (int c = 0; c < 4; ++c)
                    built.segments[s][c] = cache.coeff[c];
            }
            else
            {
                // Two keys make one cubic. With the split at 1, the copy serves times past the
                // end, so t = 1.25 gives the value at 0.25.
                for (int c = 0; c < 4; ++c)
                    built.segments[1][c] = built.segments[0][c];
            }
        }
        built.SetSplit(count == 3 ? curve.GetKey(1).time : 1.0f);
    }
    // A cubic is linear in its coefficients, so scaling them scales the result.
    for (auto& segment : built.segments)
        for (float& coefficient : segment)
            coefficient *= scale;
    poly = built;
    return true;
}

void SetCurveConstant(AnimationCurve& curve, PolynomialCurve& poly, float value)
{
    const AnimationCurve::Key keys[2] = {AnimationCurve::Key(0.0f, value), AnimationCurve::Key(1.0f, value)};
    curve.Assign(keys, 2);
    curve.InvalidateCache();
    // Scale 1: the polynomial holds the bare value, without any scalar.
    BuildPolynomialCurve(poly, curve, 1.0f);
}

MinMaxCurve::MinMaxCurve()
{
    const AnimationCurve::Key maxKeys[2] = {AnimationCurve::Key(0.0f, 1.0f), AnimationCurve::Key(1.0f, 1.0f)};
    const AnimationCurve::Key minKeys[2] = {AnimationCurve::Key(0.0f, 0.0f), AnimationCurve::Key(1.0f, 0.0f)};
    m_MaxCurve.Assign(maxKeys, 2);
    m_MinCurve.Assign(minKeys, 2);
    BuildCurves();
}

void MinMaxCurve::BuildCurves()
{
    bool valid = BuildPolynomialCurve(m_MaxPolynomial, m_MaxCurve, m_Scalar);
    if (valid)
    {
        // Outside the two random states the min polynomial repeats the max one, so the blend
        // by r changes nothing.
        const bool twoCurves = m_MinMaxState == MinMaxCurveState::RandomBetweenTwoCurves ||
                               m_MinMaxState == MinMaxCurveState::RandomBetweenTwoConstants;
        // In the single-curve states the min curve is not examined, so its keys cannot make the
        // cache invalid.
        valid = BuildPolynomialCurve(m_MinPolynomial, twoCurves ? m_MinCurve : m_MaxCurve, m_Scalar);
        m_RandomPolynomials = twoCurves;
    }
    m_PolynomialsValid = valid;
}

float MinMaxCurve::EvaluateSlow(float t, float r)
{
    const float v = m_Scalar * m_MaxCurve.Evaluate(t);
    // v already contains the scalar, the min term adds its own. With scalar 2, curve values 3 and
    // 1 and r = 0.25: 0.25 x 6 + 0.75 x 2 x 1 = 3.
    if (m_MinMaxState == MinMaxCurveState::RandomBetweenTwoCurves)
        return r * v + (1.0f - r) * m_Scalar * m_MinCurve.Evaluate(t);
    return v;
}
