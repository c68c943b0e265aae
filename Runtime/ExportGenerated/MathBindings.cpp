/*
 * Implements the native side of the managed vector, quaternion, matrix, bounds and Mathf calls.
 * Most functions are thin adapters: they dereference the managed pointers, clamp or convert an
 * argument where needed, and hand the work to the engine's math library. Matrices take a detour
 * through ToMatrix and FromMatrix, which copy between the managed layout and the aligned native
 * one. The functions keep no state between calls. The table near the end ties each managed name to
 * its function, and both the getter and the registration function serve that same table.
 */
#include "Runtime/ExportGenerated/MathBindings.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include <mono/utils/mono-publib.h>

#include "Runtime/Export/ColorSpaceConversion.h"
#include "Runtime/Export/PerlinNoise.h"
#include "Runtime/Export/PowerOfTwo.h"
#include "Runtime/ExportGenerated/ScriptingValueTypes.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/FloatMath.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Utilities/LogAssert.h"

// Managed value types cross by reference as raw pointers to their fields and come back by value
// under the platform's C convention, so every native mirror must stay trivially copyable with
// the managed field order. None of these calls raises.
static_assert(sizeof(Vector3f) == 12 && std::is_trivially_copyable_v<Vector3f>);
static_assert(sizeof(Quaternionf) == 16 && std::is_trivially_copyable_v<Quaternionf>);
// 24 bytes is six floats with no padding. A member added to one of these types would shift what
// managed code reads through the same pointer, and the build stops here instead.
static_assert(sizeof(AABB) == 24 && std::is_trivially_copyable_v<AABB>);

namespace
{
// Matrix4x4f is 16-byte aligned, so its vector loads and stores must never touch a managed
// address or the return slot the runtime hands in; values go through a ScriptingMatrix4x4 copy.

Matrix4x4f ToMatrix(const ScriptingMatrix4x4& in)
{
    // The local is aligned by the compiler, and memcpy asks no alignment of its source, so any
    // managed address can be read. The sixteen elements keep their order; nothing is transposed.
    Matrix4x4f out;
    std::memcpy(out.m_Data, in.m, sizeof(in.m));
    return out;
}

ScriptingMatrix4x4 FromMatrix(const Matrix4x4f& in)
{
    ScriptingMatrix4x4 out;
    std::memcpy(out.m, in.m_Data, sizeof(out.m));
    return out;
}

// Shortest forward vector, as a length, that LookRotation still takes as a direction.
constexpr float kVectorEpsilon = 0.00001f;
// Serves two checks: the shortest usable axis length in AxisAngleToQuaternionSafe, and the angle
// in radians below which ToAxisAngleRad reports a fixed axis.
constexpr float kAxisEpsilon = 0.000001f;

// NaN passes unchanged.
float Clamp01(float t)
{
    // Both comparisons are false for NaN, which therefore reaches the last return.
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
    // Written as a negated greater-than because any comparison with NaN is false: a NaN length
    // lands in this branch, where a plain less-or-equal test would let it through to the division.
    if (!(length > kAxisEpsilon))
        return Quaternionf();
    float half = radians * 0.5f;
    // Dividing by the length here saves normalising the axis first. For axis (0, 2, 0) and pi
    // radians, half is pi/2 and s is 1/2, which gives (0, 1, 0) with w near 0: a half turn about
    // y.
    float s = std::sin(half) / length;
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
}

// Clamping t keeps the result between the two inputs: 1.5 acts as 1 and -0.2 as 0.
Vector3f Vector3_CUSTOM_INTERNAL_CALL_Slerp(const Vector3f* from, const Vector3f* to, float t)
{
    return SlerpVector3(*from, *to, Clamp01(t));
}

// Both limits are passed on unclamped, negative values included.
Vector3f Vector3_CUSTOM_INTERNAL_CALL_RotateTowards(const Vector3f* current, const Vector3f* target,
                                                    float maxRadiansDelta, float maxMagnitudeDelta)
{
    return RotateTowards(*current, *target, maxRadiansDelta, maxMagnitudeDelta);
}

// The vectors are changed in place through the caller's pointers, so the managed side has to pass
// its own variables by reference to see the result.
void Vector3_CUSTOM_INTERNAL_CALL_Internal_OrthoNormalize2(Vector3f* normal, Vector3f* tangent)
{
    OrthoNormalize(*normal, *tangent);
}

void Vector3_CUSTOM_INTERNAL_CALL_Internal_OrthoNormalize3(Vector3f* normal, Vector3f* tangent, Vector3f* binormal)
{
    OrthoNormalize3(*normal, *tangent, *binormal);
}

// Takes the angle first and in degrees, the reverse of AxisAngle, which takes the axis first and
// radians. 90 degrees about (0, 1, 0) becomes pi/2 radians and gives about (0, 0.707, 0, 0.707).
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

// Tries three answers in turn: the full rotation from forward and upwards, then the turn that
// takes the z axis onto forward with upwards ignored, and at last the identity with a log message.
Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_LookRotation(const Vector3f* forward, const Vector3f* upwards)
{
    Quaternionf q;
    if (LookRotationToQuaternion(*forward, *upwards, q))
        return q;
    // Upwards parallel to forward still has a direction to look along.
    if (Magnitude(*forward) > kVectorEpsilon)
        return FromToQuaternionSafe(Vector3f::zAxis, *forward);
    // Reached when the full rotation failed and forward is no longer than 0.00001. This is logged
    // as a plain message and the caller gets a usable rotation, so scripts that pass a zero
    // direction keep running.
    LogMessage("Look rotation viewing vector is zero", 0, "Runtime/ExportGenerated/iPhonePlayer-armv7/Math", 53,
               kLogModeLog);
    return Quaternionf();
}

Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_Slerp(const Quaternionf* from, const Quaternionf* to, float t)
{
    return Slerp(*from, *to, Clamp01(t));
}

// Differs from Slerp in passing t on as given, so values below 0 or above 1 reach the
// interpolation.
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
    // The conjugate equals the inverse for unit quaternions, so the caller must pass a normalised
    // rotation. For a quaternion of length 2 the true inverse would be the conjugate divided by 4.
    return QuaternionConjugate(*rotation);
}

Vector3f Quaternion_CUSTOM_INTERNAL_CALL_Internal_ToEulerRad(const Quaternionf* rotation)
{
    // The input is normalised first because scripts can set the four components freely. No
    // conversion to degrees takes place here; the managed side has to do that if it wants them.
    return QuaternionToEuler(QuaternionNormalizeSafe(*rotation));
}

Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_Internal_FromEulerRad(const Vector3f* euler)
{
    return EulerToQuaternion(*euler);
}

// Recovers the angle from w, which is the cosine of half the angle, and the axis by dividing the
// vector part by the sine of that half. Both results go out through the caller's pointers.
void Quaternion_CUSTOM_INTERNAL_CALL_Internal_ToAxisAngleRad(const Quaternionf* rotation, Vector3f* axis, float* angle)
{
    // acos gives NaN outside -1 to 1, and an unnormalised w such as 2 would fall there.
    Quaternionf q = QuaternionNormalizeSafe(*rotation);
    *angle = 2.0f * std::acos(q.w);
    // With almost no rotation the vector part is close to zero and the division below would be by
    // nearly zero. Any axis describes such a rotation, so x is given and the tiny angle is left as
    // computed.
    if (std::fabs(*angle) < kAxisEpsilon)
    {
        *axis = Vector3f(1.0f, 0.0f, 0.0f);
        return;
    }
    // The square root is the sine of the half angle. For a quarter turn about y, q is about (0,
    // 0.707, 0, 0.707): the angle is pi/2, f is about 1.414, and the axis comes out as (0, 1, 0).
    float f = 1.0f / std::sqrt(1.0f - q.w * q.w);
    *axis = Vector3f(q.x * f, q.y * f, q.z * f);
}

MonoBoolean Bounds_CUSTOM_INTERNAL_CALL_Internal_Contains(const AABB* bounds, const Vector3f* point)
{
    return bounds->IsInside(*point);
}

float Bounds_CUSTOM_INTERNAL_CALL_Internal_SqrDistance(const AABB* bounds, const Vector3f* point)
{
    return bounds->SqrDistanceToPoint(*point);
}

MonoBoolean Bounds_CUSTOM_INTERNAL_CALL_Internal_IntersectRay(const ScriptingRay* ray, const AABB* bounds,
                                                             float* distance)
{
    // The native Ray is built from the managed fields instead of casting the pointer, so the two
    // ray types need not share a layout. The distance goes straight to the caller's variable.
    return IntersectRayAABB(Ray(ray->origin, ray->direction), *bounds, *distance);
}

// The three power-of-two calls work on unsigned values, so a negative argument arrives as a large
// number: -1 becomes 4294967295. A result of 2147483648 does not fit an int and comes back as
// -2147483648.
int Mathf_CUSTOM_ClosestPowerOfTwo(int value)
{
    return static_cast<int>(ClosestPowerOfTwo(static_cast<std::uint32_t>(value)));
}

MonoBoolean Mathf_CUSTOM_IsPowerOfTwo(int value)
{
    // The smallest int, -2147483648, reaches the test as 2147483648, a value with a single set
    // bit.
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

// Tolerance for the identity test, so a matrix carrying small rounding errors from earlier
// products can still count as identity.
constexpr float kIdentityEpsilon = 0.00001f;

MonoBoolean Matrix4x4_Get_Custom_PropIsIdentity(const ScriptingMatrix4x4* self)
{
    return ToMatrix(*self).IsIdentity(kIdentityEpsilon);
}

// A singular matrix writes all zeros and answers false.
MonoBoolean Matrix4x4_CUSTOM_INTERNAL_CALL_Invert(const ScriptingMatrix4x4* in, ScriptingMatrix4x4* out)
{
    Matrix4x4f inverse;
    // The input has been copied in full before the output is written, so both pointers may name
    // the same matrix.
    bool invertible = InvertMatrix4x4Full(ToMatrix(*in), inverse);
    *out = FromMatrix(inverse);
    return invertible;
}

ScriptingMatrix4x4 Matrix4x4_CUSTOM_INTERNAL_CALL_Inverse(const ScriptingMatrix4x4* m)
{
    Matrix4x4f inverse;
    // The success flag is dropped: for a singular matrix the caller gets the all-zero result and
    // no other sign. Invert is the call to use when the difference matters.
    InvertMatrix4x4Full(ToMatrix(*m), inverse);
    return FromMatrix(inverse);
}

ScriptingMatrix4x4 Matrix4x4_CUSTOM_INTERNAL_CALL_Transpose(const ScriptingMatrix4x4* m)
{
    Matrix4x4f transposed = ToMatrix(*m);
    // Works in place on the local copy, so the caller's matrix keeps its values.
    transposed.Transpose();
    return FromMatrix(transposed);
}

// The rotation is taken as given: a quaternion that is not unit length also scales.
ScriptingMatrix4x4 Matrix4x4_CUSTOM_INTERNAL_CALL_TRS(const Vector3f* position, const Quaternionf* rotation,
                                                      const Vector3f* scale)
{
    Matrix4x4f trs;
    trs.SetTRS(*position, *rotation, *scale);
    return FromMatrix(trs);
}

// Neither projection checks its planes: equal ones give infinities.
ScriptingMatrix4x4 Matrix4x4_CUSTOM_Ortho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    Matrix4x4f ortho;
    ortho.SetOrtho(left, right, bottom, top, zNear, zFar);
    return FromMatrix(ortho);
}

ScriptingMatrix4x4 Matrix4x4_CUSTOM_Perspective(float fov, float aspect, float zNear, float zFar)
{
    Matrix4x4f perspective;
    // The field of view and the aspect ratio are passed on without conversion or range checks.
    perspective.SetPerspective(fov, aspect, zNear, zFar);
    return FromMatrix(perspective);
}

// Functions that return a Vector3f or Quaternionf go through MakeOutSlotInternalCall; matrices,
// scalars and void results use the plain form. A new entry must follow the same split, and its
// string must match the managed declaration exactly, since the runtime finds the function by that
// name.
const ScriptingInternalCall kMathInternalCalls[] = {
    MakeOutSlotInternalCall<&Vector3_CUSTOM_INTERNAL_CALL_Slerp>("TovakEngine.Vector3::INTERNAL_CALL_Slerp"),
    MakeOutSlotInternalCall<&Vector3_CUSTOM_INTERNAL_CALL_RotateTowards>("TovakEngine.Vector3::INTERNAL_CALL_RotateTowards"),
    MakeScriptingInternalCall("TovakEngine.Vector3::INTERNAL_CALL_Internal_OrthoNormalize2",
                              &Vector3_CUSTOM_INTERNAL_CALL_Internal_OrthoNormalize2),
    MakeScriptingInternalCall("TovakEngine.Vector3::INTERNAL_CALL_Internal_OrthoNormalize3",
                              &Vector3_CUSTOM_INTERNAL_CALL_Internal_OrthoNormalize3),
    MakeOutSlotInternalCall<&Quaternion_CUSTOM_INTERNAL_CALL_Inverse>("TovakEngine.Quaternion::INTERNAL_CALL_Inverse"),
    MakeOutSlotInternalCall<&Quaternion_CUSTOM_INTERNAL_CALL_Internal_FromEulerRad>("TovakEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad"),
    MakeOutSlotInternalCall<&Quaternion_CUSTOM_INTERNAL_CALL_Internal_ToEulerRad>("TovakEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad"),
    MakeScriptingInternalCall("TovakEngine.Quaternion::INTERNAL_CALL_Internal_ToAxisAngleRad",
                              &Quaternion_CUSTOM_INTERNAL_CALL_Internal_ToAxisAngleRad),
    MakeOutSlotInternalCall<&Quaternion_CUSTOM_INTERNAL_CALL_AxisAngle>("TovakEngine.Quaternion::INTERNAL_CALL_AxisAngle"),
    MakeOutSlotInternalCall<&Quaternion_CUSTOM_INTERNAL_CALL_AngleAxis>("TovakEngine.Quaternion::INTERNAL_CALL_AngleAxis"),
    MakeOutSlotInternalCall<&Quaternion_CUSTOM_INTERNAL_CALL_FromToRotation>("TovakEngine.Quaternion::INTERNAL_CALL_FromToRotation"),
    MakeOutSlotInternalCall<&Quaternion_CUSTOM_INTERNAL_CALL_LookRotation>("TovakEngine.Quaternion::INTERNAL_CALL_LookRotation"),
    MakeOutSlotInternalCall<&Quaternion_CUSTOM_INTERNAL_CALL_Slerp>("TovakEngine.Quaternion::INTERNAL_CALL_Slerp"),
    MakeOutSlotInternalCall<&Quaternion_CUSTOM_INTERNAL_CALL_UnclampedSlerp>("TovakEngine.Quaternion::INTERNAL_CALL_UnclampedSlerp"),
    MakeOutSlotInternalCall<&Quaternion_CUSTOM_INTERNAL_CALL_Lerp>("TovakEngine.Quaternion::INTERNAL_CALL_Lerp"),
    MakeScriptingInternalCall("TovakEngine.Matrix4x4::get_isIdentity", &Matrix4x4_Get_Custom_PropIsIdentity),
    MakeScriptingInternalCall("TovakEngine.Matrix4x4::INTERNAL_CALL_Invert", &Matrix4x4_CUSTOM_INTERNAL_CALL_Invert),
    MakeScriptingInternalCall("TovakEngine.Matrix4x4::INTERNAL_CALL_Inverse", &Matrix4x4_CUSTOM_INTERNAL_CALL_Inverse),
    MakeScriptingInternalCall("TovakEngine.Matrix4x4::INTERNAL_CALL_Transpose",
                              &Matrix4x4_CUSTOM_INTERNAL_CALL_Transpose),
    MakeScriptingInternalCall("TovakEngine.Matrix4x4::INTERNAL_CALL_TRS", &Matrix4x4_CUSTOM_INTERNAL_CALL_TRS),
    MakeScriptingInternalCall("TovakEngine.Matrix4x4::Ortho", &Matrix4x4_CUSTOM_Ortho),
    MakeScriptingInternalCall("TovakEngine.Matrix4x4::Perspective", &Matrix4x4_CUSTOM_Perspective),
    MakeScriptingInternalCall("TovakEngine.Bounds::INTERNAL_CALL_Internal_Contains",
                              &Bounds_CUSTOM_INTERNAL_CALL_Internal_Contains),
    MakeScriptingInternalCall("TovakEngine.Bounds::INTERNAL_CALL_Internal_SqrDistance",
                              &Bounds_CUSTOM_INTERNAL_CALL_Internal_SqrDistance),
    MakeScriptingInternalCall("TovakEngine.Bounds::INTERNAL_CALL_Internal_IntersectRay",
                              &Bounds_CUSTOM_INTERNAL_CALL_Internal_IntersectRay),
    MakeScriptingInternalCall("TovakEngine.Mathf::NextPowerOfTwo", &Mathf_CUSTOM_NextPowerOfTwo),
    MakeScriptingInternalCall("TovakEngine.Mathf::ClosestPowerOfTwo", &Mathf_CUSTOM_ClosestPowerOfTwo),
    MakeScriptingInternalCall("TovakEngine.Mathf::IsPowerOfTwo", &Mathf_CUSTOM_IsPowerOfTwo),
    MakeScriptingInternalCall("TovakEngine.Mathf::GammaToLinearSpace", &Mathf_CUSTOM_GammaToLinearSpace),
    MakeScriptingInternalCall("TovakEngine.Mathf::LinearToGammaSpace", &Mathf_CUSTOM_LinearToGammaSpace),
    MakeScriptingInternalCall("TovakEngine.Mathf::PerlinNoise", &Mathf_CUSTOM_PerlinNoise),
};
} // namespace

// The span refers to a static table, so it stays valid for the life of the program.
std::span<const ScriptingInternalCall> GetMathInternalCalls()
{
    return kMathInternalCalls;
}

void RegisterMathInternalCalls()
{
    AddScriptingInternalCalls(kMathInternalCalls);
}
