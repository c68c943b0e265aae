/*
 * Defines the records that tie a curve to the thing it animates. Rotation and vector records need
 * only a transform path, while a float record also names the attribute, class and script. Each
 * record's Transfer lists its stored fields, and their order is the serialized layout.
 */
#pragma once

#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Scripting/MonoScript.h"

#include <string>

// The curve records of a clip. The binding hash is filled in lazily by whoever binds the curve
// to its target and is never serialized.
struct QuaternionCurve
{
    std::string path;
    AnimationCurveQuat curve;
    int hash = 0;

    static const char* GetTypeString() { return "QuaternionCurve"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(path, "path");
    }
};

struct Vector3Curve
{
    std::string path;
    AnimationCurveVec3 curve;
    int hash = 0;

    static const char* GetTypeString() { return "Vector3Curve"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(path, "path");
    }
};

struct FloatCurve
{
    std::string path;
    std::string attribute;
    // Together with path, attribute and script this identifies the animated property.
    int classID = 0;
    PPtr<MonoScript> script;
    AnimationCurve curve;
    int hash = 0;

    static const char* GetTypeString() { return "FloatCurve"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(attribute, "attribute");
        transfer.Transfer(path, "path");
        transfer.Transfer(classID, "classID");
        transfer.Transfer(script, "script");
    }
};

// This record and the vector one hold no object references, so they use the traits for such
// records. FloatCurve has a script pointer and is therefore left out.
template <>
struct SerializeTraits<QuaternionCurve> : RecordWithoutPPtrTraits<QuaternionCurve>
{
};
template <>
struct SerializeTraits<Vector3Curve> : RecordWithoutPPtrTraits<Vector3Curve>
{
};
