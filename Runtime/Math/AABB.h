#pragma once

#include "Runtime/Math/FloatMath.h"
#include "Runtime/Math/Vector3f.h"

class MinMaxAABB;

// Axis-aligned box as centre and half size. The operations expect a non-negative extent.
struct AABB
{
    Vector3f m_Center;
    Vector3f m_Extent;

    constexpr AABB() = default;
    constexpr AABB(const Vector3f& center, const Vector3f& extent) : m_Center(center), m_Extent(extent) {}
    explicit AABB(const MinMaxAABB& box) { FromMinMaxAABB(box); }

    static const AABB zero;

    Vector3f GetMin() const { return m_Center - m_Extent; }
    Vector3f GetMax() const { return m_Center + m_Extent; }

    void FromMinMaxAABB(const MinMaxAABB& box);

    // Both faces count as inside; a NaN coordinate passes.
    bool IsInside(const Vector3f& point) const;
    // Sum over the axes of the squared distance beyond the box; 0 inside or on the surface.
    float SqrDistanceToPoint(const Vector3f& point) const;
    // Grows the box to hold the point.
    void Encapsulate(const Vector3f& point);

    bool operator==(const AABB& b) const { return m_Center == b.m_Center && m_Extent == b.m_Extent; }
    bool operator!=(const AABB& b) const { return !(*this == b); }
};

inline constexpr AABB AABB::zero{Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)};

// A box as its two corners; the empty box runs from +infinity to -infinity on each axis so that
// the first encapsulated point becomes both corners.
class MinMaxAABB
{
public:
    Vector3f m_Min{kInfinity, kInfinity, kInfinity};
    Vector3f m_Max{-kInfinity, -kInfinity, -kInfinity};

    MinMaxAABB() = default;
    MinMaxAABB(const Vector3f& min, const Vector3f& max) : m_Min(min), m_Max(max) {}
    explicit MinMaxAABB(const AABB& box) : m_Min(box.GetMin()), m_Max(box.GetMax()) {}

    const Vector3f& GetMin() const { return m_Min; }
    const Vector3f& GetMax() const { return m_Max; }
    Vector3f GetCenter() const { return (m_Max + m_Min) * 0.5f; }
    Vector3f GetExtent() const { return (m_Max - m_Min) * 0.5f; }

    void Init()
    {
        m_Min = Vector3f(kInfinity, kInfinity, kInfinity);
        m_Max = Vector3f(-kInfinity, -kInfinity, -kInfinity);
    }
    void Encapsulate(const Vector3f& point)
    {
        m_Min = Vector3f(point.x < m_Min.x ? point.x : m_Min.x, point.y < m_Min.y ? point.y : m_Min.y,
                         point.z < m_Min.z ? point.z : m_Min.z);
        m_Max = Vector3f(point.x > m_Max.x ? point.x : m_Max.x, point.y > m_Max.y ? point.y : m_Max.y,
                         point.z > m_Max.z ? point.z : m_Max.z);
    }
    AABB ToAABB() const { return AABB(GetCenter(), GetExtent()); }
};

inline void AABB::FromMinMaxAABB(const MinMaxAABB& box)
{
    m_Center = box.GetCenter();
    m_Extent = box.GetExtent();
}

inline bool AABB::IsInside(const Vector3f& point) const
{
    const float p[3] = {point.x, point.y, point.z};
    const float c[3] = {m_Center.x, m_Center.y, m_Center.z};
    const float e[3] = {m_Extent.x, m_Extent.y, m_Extent.z};
    for (int axis = 0; axis < 3; ++axis)
    {
        if (p[axis] < c[axis] - e[axis])
            return false;
        if (p[axis] > c[axis] + e[axis])
            return false;
    }
    return true;
}

inline float AABB::SqrDistanceToPoint(const Vector3f& point) const
{
    const float d[3] = {point.x - m_Center.x, point.y - m_Center.y, point.z - m_Center.z};
    const float e[3] = {m_Extent.x, m_Extent.y, m_Extent.z};
    float sum = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        if (d[axis] < -e[axis])
        {
            const float beyond = d[axis] + e[axis];
            sum += beyond * beyond;
        }
        else if (d[axis] > e[axis])
        {
            const float beyond = d[axis] - e[axis];
            sum += beyond * beyond;
        }
    }
    return sum;
}

inline void AABB::Encapsulate(const Vector3f& point)
{
    MinMaxAABB box(*this);
    box.Encapsulate(point);
    FromMinMaxAABB(box);
}
