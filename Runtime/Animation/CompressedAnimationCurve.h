#pragma once

#include "Runtime/Animation/AnimationClipCurves.h"
#include "Runtime/Filters/Mesh/CompressedMesh.h"

#include <string>

// The stored form of a rotation curve in a compressed clip: times in hundredths of a second as
// differences, values as 32-bit quaternions, slopes in 6 bits.
struct CompressedAnimationCurve
{
    std::string m_Path;
    PackedIntVector m_Times;
    PackedQuatVector m_Values;
    PackedFloatVector m_Slopes;
    int m_PreInfinity = kCurveWrapClamp;
    int m_PostInfinity = kCurveWrapClamp;

    void CompressQuatCurve(const QuaternionCurve& source);
    // False, leaving out untouched, when the stored arrays disagree with each other or with
    // their data.
    bool DecompressQuatCurve(QuaternionCurve& out) const;

    static const char* GetTypeString() { return "CompressedAnimationCurve"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Path, "m_Path");
        transfer.Transfer(m_Times, "m_Times");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_Slopes, "m_Slopes");
        transfer.Transfer(m_PreInfinity, "m_PreInfinity");
        transfer.Transfer(m_PostInfinity, "m_PostInfinity");
    }
};

template <>
struct SerializeTraits<CompressedAnimationCurve> : RecordWithoutPPtrTraits<CompressedAnimationCurve>
{
};

// Key times as tick differences: ticks trunc((time − a) × 100) with a = min(0, first time).
void PackKeyTimes(PackedIntVector& out, const AnimationCurveQuat& curve);
// Resizes the curve to the stored count; times are the running sums × 0.01.
void UnpackKeyTimes(const PackedIntVector& times, AnimationCurveQuat& curve);
