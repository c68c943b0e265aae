#include "Runtime/ExportGenerated/MathBindings.h"

#include <cmath>
#include <cstdint>
#include <type_traits>

#include <mono/metadata/loader.h>
#include <mono/utils/mono-publib.h>

#include "Runtime/Export/AABBQueries.h"
#include "Runtime/Export/ColorSpaceConversion.h"
#include "Runtime/Export/PerlinNoise.h"
#include "Runtime/Export/PowerOfTwo.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/FloatMath.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Utilities/LogAssert.h"

// Managed value types cross by reference as raw pointers to their fields and come back by value
// under the platform's C convention, so every native mirror must stay trivially copyable with
// the managed field order. None of these calls raises.
static_assert(sizeof(Vector3f) == 12 && std::is_trivially_copyable_v<Vector3f>);
static_assert(sizeof(Quaternionf) == 16 && std::is_trivially_copyable_v<Quaternionf>);
static_assert(sizeof(AABB) == 24 && std::is_trivially_copyable_v<AABB>);

namespace
{
// The managed Ray: origin, then unit direction.
struct ScriptingRay
{
    Vector3f origin;
    Vector3f direction;
};

constexpr float kVectorEpsilon = 0.00001f;
constexpr float kAxisEpsilon = 0.000001f;

// NaN passes unchanged.
float Clamp01(float t)
{
    if (t < 0.0f)
        return 0.0f;
    if (t > 1.0f)
        return 1.0f;
    return t;
}

// The axis need not be unit length: its length divides the sine. Too short an axis (or NaN)
// gives the identity.
Quaternionf AxisAngleToQuaternionSafe(const Vector3f& axis, float radians)
{
    float length = Magnitude(axis);
    if (!(length > kAxisEpsilon))
        return Quaternionf();
    float half = radians * 0.5f;
    float s = std::sin(half) / length;
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
}

Vector3f Vector3_CUSTOM_INTERNAL_CALL_Slerp(const Vector3f* from, const Vector3f* to, float t)
{
    return SlerpVector3(*from, *to, Clamp01(t));
}

Vector3f Vector3_CUSTOM_INTERNAL_CALL_RotateTowards(const Vector3f* current, const Vector3f* target,
                                                    float maxRadiansDelta, float maxMagnitudeDelta)
{
    return RotateTowards(*current, *target, maxRadiansDelta, maxMagnitudeDelta);
}

void Vector3_CUSTOM_INTERNAL_CALL_Internal_OrthoNormalize2(Vector3f* normal, Vector3f* tangent)
{
    OrthoNormalize(*normal, *tangent);
}

void Vector3_CUSTOM_INTERNAL_CALL_Internal_OrthoNormalize3(Vector3f* normal, Vector3f* tangent, Vector3f* binormal)
{
    OrthoNormalize3(*normal, *tangent, *binormal);
}

Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_AngleAxis(float degrees, const Vector3f* axis)
{
    return AxisAngleToQuaternionSafe(*axis, Deg2Rad(degrees));
}

Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_AxisAngle(const Vector3f* axis, float radians)
{
    return AxisAngleToQuaternionSafe(*axis, radians);
}

Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_FromToRotation(const Vector3f* fromDirection, const Vector3f* toDirection)
{
    return FromToQuaternionSafe(*fromDirection, *toDirection);
}

Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_LookRotation(const Vector3f* forward, const Vector3f* upwards)
{
    Quaternionf q;
    if (LookRotationToQuaternion(*forward, *upwards, q))
        return q;
    // Upwards parallel to forward still has a direction to look along.
    if (Magnitude(*forward) > kVectorEpsilon)
        return FromToQuaternionSafe(Vector3f::zAxis, *forward);
    LogMessage("Look rotation viewing vector is zero", 0, "Runtime/ExportGenerated/iPhonePlayer-armv7/Math", 53,
               kLogModeLog);
    return Quaternionf();
}

Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_Slerp(const Quaternionf* from, const Quaternionf* to, float t)
{
    return Slerp(*from, *to, Clamp01(t));
}

Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_UnclampedSlerp(const Quaternionf* from, const Quaternionf* to, float t)
{
    return Slerp(*from, *to, t);
}

Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_Lerp(const Quaternionf* from, const Quaternionf* to, float t)
{
    return QuaternionLerp(*from, *to, Clamp01(t));
}

Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_Inverse(const Quaternionf* rotation)
{
    return QuaternionConjugate(*rotation);
}

Vector3f Quaternion_CUSTOM_INTERNAL_CALL_Internal_ToEulerRad(const Quaternionf* rotation)
{
    return QuaternionToEuler(QuaternionNormalizeSafe(*rotation));
}

Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_Internal_FromEulerRad(const Vector3f* euler)
{
    return EulerToQuaternion(*euler);
}

void Quaternion_CUSTOM_INTERNAL_CALL_Internal_ToAxisAngleRad(const Quaternionf* rotation, Vector3f* axis, float* angle)
{
    Quaternionf q = QuaternionNormalizeSafe(*rotation);
    *angle = 2.0f * std::acos(q.w);
    if (std::fabs(*angle) < kAxisEpsilon)
    {
        *axis = Vector3f(1.0f, 0.0f, 0.0f);
        return;
    }
    float f = 1.0f / std::sqrt(1.0f - q.w * q.w);
    *axis = Vector3f(q.x * f, q.y * f, q.z * f);
}

MonoBoolean Bounds_CUSTOM_INTERNAL_CALL_Internal_Contains(const AABB* bounds, const Vector3f* point)
{
    return AABBContainsPoint(*bounds, *point);
}

float Bounds_CUSTOM_INTERNAL_CALL_Internal_SqrDistance(const AABB* bounds, const Vector3f* point)
{
    return AABBSqrDistanceToPoint(*bounds, *point);
}

MonoBoolean Bounds_CUSTOM_INTERNAL_CALL_Internal_IntersectRay(const ScriptingRay* ray, const AABB* bounds,
                                                             float* distance)
{
    return AABBIntersectRayDistance(*bounds, ray->origin, ray->direction, *distance);
}

int Mathf_CUSTOM_ClosestPowerOfTwo(int value)
{
    return static_cast<int>(ClosestPowerOfTwo(static_cast<std::uint32_t>(value)));
}

MonoBoolean Mathf_CUSTOM_IsPowerOfTwo(int value)
{
    return IsPowerOfTwo(static_cast<std::uint32_t>(value));
}

int Mathf_CUSTOM_NextPowerOfTwo(int value)
{
    return static_cast<int>(NextPowerOfTwo(static_cast<std::uint32_t>(value)));
}

float Mathf_CUSTOM_GammaToLinearSpace(float value)
{
    return GammaToLinearSpace(value);
}

float Mathf_CUSTOM_LinearToGammaSpace(float value)
{
    return LinearToGammaSpace(value);
}

float Mathf_CUSTOM_PerlinNoise(float x, float y)
{
    return PerlinNoiseNormalized(x, y);
}

template <typename Function>
ScriptingInternalCall Entry(const char* name, Function* function)
{
    return MakeScriptingInternalCall(name, function);
}

const ScriptingInternalCall kMathInternalCalls[] = {
    Entry("TovakEngine.Vector3::INTERNAL_CALL_Slerp", &Vector3_CUSTOM_INTERNAL_CALL_Slerp),
    Entry("TovakEngine.Vector3::INTERNAL_CALL_RotateTowards", &Vector3_CUSTOM_INTERNAL_CALL_RotateTowards),
    Entry("TovakEngine.Vector3::INTERNAL_CALL_Internal_OrthoNormalize2",
          &Vector3_CUSTOM_INTERNAL_CALL_Internal_OrthoNormalize2),
    Entry("TovakEngine.Vector3::INTERNAL_CALL_Internal_OrthoNormalize3",
          &Vector3_CUSTOM_INTERNAL_CALL_Internal_OrthoNormalize3),
    Entry("TovakEngine.Quaternion::INTERNAL_CALL_Inverse", &Quaternion_CUSTOM_INTERNAL_CALL_Inverse),
    Entry("TovakEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad",
          &Quaternion_CUSTOM_INTERNAL_CALL_Internal_FromEulerRad),
    Entry("TovakEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad",
          &Quaternion_CUSTOM_INTERNAL_CALL_Internal_ToEulerRad),
    Entry("TovakEngine.Quaternion::INTERNAL_CALL_Internal_ToAxisAngleRad",
          &Quaternion_CUSTOM_INTERNAL_CALL_Internal_ToAxisAngleRad),
    Entry("TovakEngine.Quaternion::INTERNAL_CALL_AxisAngle", &Quaternion_CUSTOM_INTERNAL_CALL_AxisAngle),
    Entry("TovakEngine.Quaternion::INTERNAL_CALL_AngleAxis", &Quaternion_CUSTOM_INTERNAL_CALL_AngleAxis),
    Entry("TovakEngine.Quaternion::INTERNAL_CALL_FromToRotation", &Quaternion_CUSTOM_INTERNAL_CALL_FromToRotation),
    Entry("TovakEngine.Quaternion::INTERNAL_CALL_LookRotation", &Quaternion_CUSTOM_INTERNAL_CALL_LookRotation),
    Entry("TovakEngine.Quaternion::INTERNAL_CALL_Slerp", &Quaternion_CUSTOM_INTERNAL_CALL_Slerp),
    Entry("TovakEngine.Quaternion::INTERNAL_CALL_UnclampedSlerp", &Quaternion_CUSTOM_INTERNAL_CALL_UnclampedSlerp),
    Entry("TovakEngine.Quaternion::INTERNAL_CALL_Lerp", &Quaternion_CUSTOM_INTERNAL_CALL_Lerp),
    Entry("TovakEngine.Bounds::INTERNAL_CALL_Internal_Contains", &Bounds_CUSTOM_INTERNAL_CALL_Internal_Contains),
    Entry("TovakEngine.Bounds::INTERNAL_CALL_Internal_SqrDistance", &Bounds_CUSTOM_INTERNAL_CALL_Internal_SqrDistance),
    Entry("TovakEngine.Bounds::INTERNAL_CALL_Internal_IntersectRay", &Bounds_CUSTOM_INTERNAL_CALL_Internal_IntersectRay),
    Entry("TovakEngine.Mathf::NextPowerOfTwo", &Mathf_CUSTOM_NextPowerOfTwo),
    Entry("TovakEngine.Mathf::ClosestPowerOfTwo", &Mathf_CUSTOM_ClosestPowerOfTwo),
    Entry("TovakEngine.Mathf::IsPowerOfTwo", &Mathf_CUSTOM_IsPowerOfTwo),
    Entry("TovakEngine.Mathf::GammaToLinearSpace", &Mathf_CUSTOM_GammaToLinearSpace),
    Entry("TovakEngine.Mathf::LinearToGammaSpace", &Mathf_CUSTOM_LinearToGammaSpace),
    Entry("TovakEngine.Mathf::PerlinNoise", &Mathf_CUSTOM_PerlinNoise),
};
} // namespace

std::span<const ScriptingInternalCall> GetMathInternalCalls()
{
    return kMathInternalCalls;
}

void RegisterMathInternalCalls()
{
    for (const ScriptingInternalCall& call : kMathInternalCalls)
        mono_add_internal_call(call.name, call.function);
}
