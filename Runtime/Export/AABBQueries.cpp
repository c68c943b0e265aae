/*
 * Tests points and rays against a box held as centre and half-size, working axis by axis on local
 * float arrays so each rule is written once for x, y and z. The functions share no state and do
 * not call each other. The point tests look at each axis by itself, while the ray test carries one
 * interval of ray parameters across the axes and narrows it at each slab.
 */
#include "Runtime/Export/AABBQueries.h"

#include <cmath>

#include "Runtime/Math/FloatMath.h"

bool AABBContainsPoint(const AABB& box, const Vector3f& point)
{
    const float p[3] = {point.x, point.y, point.z};
    const float c[3] = {box.m_Center.x, box.m_Center.y, box.m_Center.z};
    const float e[3] = {box.m_Extent.x, box.m_Extent.y, box.m_Extent.z};
    for (int axis = 0; axis < 3; ++axis)
    {
        if (p[axis] < c[axis] - e[axis])
            return false;
        if (p[axis] > c[axis] + e[axis])
            return false;
    }
    return true;
}

float AABBSqrDistanceToPoint(const AABB& box, const Vector3f& point)
{
    const Vector3f d = point - box.m_Center;
    const float offsets[3] = {d.x, d.y, d.z};
    const float e[3] = {box.m_Extent.x, box.m_Extent.y, box.m_Extent.z};
    float sum = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        // Only the part beyond a face counts: with extent 1, an offset of -3 gives -2 and adds 4,
        // while an offset of 0.5 adds nothing.
        if (offsets[axis] < -e[axis])
        {
            float beyond = offsets[axis] + e[axis];
            sum += beyond * beyond;
        }
        else if (offsets[axis] > e[axis])
        {
            float beyond = offsets[axis] - e[axis];
            sum += beyond * beyond;
        }
    }
    return sum;
}

bool AABBIntersectRayDistance(const AABB& box, const Vector3f& origin, const Vector3f& direction, float& outDistance)
{
    const Vector3f toCenter = box.m_Center - origin;
    const float d[3] = {toCenter.x, toCenter.y, toCenter.z};
    const float e[3] = {box.m_Extent.x, box.m_Extent.y, box.m_Extent.z};
    const float dir[3] = {direction.x, direction.y, direction.z};

    float tmin = -kInfinity;
    float tmax = kInfinity;
    for (int axis = 0; axis < 3; ++axis)
    {
        // A ray parallel to a slab: 1/0 would give 0 * infinity = NaN for an origin on a face,
        // and the NaN comparisons would decide by the sign of the zero. The slab either holds
        // the origin (faces included) and leaves the interval alone, or excludes the ray.
        if (dir[axis] == 0.0f)
        {
            if (std::fabs(d[axis]) > e[axis])
                return false;
            continue;
        }
        // For centre 5, extent 1, origin 0 and direction 1, t1 is 6 and t2 is 4, so the ray is
        // inside this slab from 4 to 6. A negative direction swaps which of the two is the entry,
        // hence the comparison.
        float inverse = 1.0f / dir[axis];
        float t1 = (d[axis] + e[axis]) * inverse;
        float t2 = (d[axis] - e[axis]) * inverse;
        if (t1 < t2)
        {
            if (t1 > tmin)
                tmin = t1;
            if (t2 < tmax)
                tmax = t2;
        }
        else
        {
            if (t2 > tmin)
                tmin = t2;
            if (t1 < tmax)
                tmax = t1;
        }
        // An empty interval means the slabs are never occupied together; a negative tmax means the
        // box lies wholly behind the origin. Equal ends still count as a hit.
        if (tmin > tmax || tmax < 0.0f)
            return false;
    }
    // Measured in lengths of direction: an entry 4 units away gives 2 for a direction of length 2.
    outDistance = tmin;
    return true;
}
