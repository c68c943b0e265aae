/*
 * Describes how a surface rubs and bounces, as a plain record of values and as the abstract
 * material a scene makes from it. Shapes refer to a material by its 16-bit index rather than by
 * pointer. loadFromDesc and saveToDesc move the whole set of values, while the setters change one
 * at a time; both are held to what isValid accepts.
 */
#pragma once

#include "Platform/PhysicsKit/NxMath.h"

#include <cmath>
#include <cstdint>

class NxScene;

using NxMaterialIndex = uint16_t;

// Distinct bits, so they combine with OR: anisotropic without friction is 1 | 16 = 17.
enum NxMaterialFlag
{
    NX_MF_ANISOTROPIC = 1,
    NX_MF_DISABLE_FRICTION = 16,
    NX_MF_DISABLE_STRONG_FRICTION = 32,
};

enum NxCombineMode
{
    NX_CM_AVERAGE = 0,
    NX_CM_MIN = 1,
    NX_CM_MULTIPLY = 2,
    NX_CM_MAX = 3,
};

struct NxMaterialDesc
{
    float dynamicFriction = 0.0f;
    float staticFriction = 0.0f;
    float restitution = 0.0f;
    float dynamicFrictionV = 0.0f;
    float staticFrictionV = 0.0f;
    NxVec3 dirOfAnisotropy = NxVec3(1.0f, 0.0f, 0.0f);
    uint32_t flags = 0;
    NxCombineMode frictionCombineMode = NX_CM_AVERAGE;
    NxCombineMode restitutionCombineMode = NX_CM_AVERAGE;

    void setToDefault() { *this = NxMaterialDesc(); }
    bool isValid() const
    {
        // Infinity would pass v >= 0 alone, so finiteness is tested too; NaN fails both.
        auto nonNegative = [](float v) { return std::isfinite(v) && v >= 0.0f; };
        // Restitution must lie in 0 to 1, but friction has no upper limit. The modes are checked
        // by range, so a new one must fall between NX_CM_AVERAGE and NX_CM_MAX or it is refused.
        return nonNegative(dynamicFriction) && nonNegative(staticFriction) && nonNegative(dynamicFrictionV) &&
               nonNegative(staticFrictionV) && std::isfinite(restitution) && restitution >= 0.0f &&
               restitution <= 1.0f && dirOfAnisotropy.isFinite() && frictionCombineMode >= NX_CM_AVERAGE &&
               frictionCombineMode <= NX_CM_MAX && restitutionCombineMode >= NX_CM_AVERAGE &&
               restitutionCombineMode <= NX_CM_MAX;
    }
};

class NxMaterial
{
public:
    virtual ~NxMaterial() = default;
    virtual NxMaterialIndex getMaterialIndex() = 0;
    // An invalid descriptor is refused with a report; the material keeps its values.
    virtual void loadFromDesc(const NxMaterialDesc& desc) = 0;
    virtual void saveToDesc(NxMaterialDesc& desc) const = 0;
    // Each refuses, with a report, a value that would make the descriptor invalid.
    virtual void setDynamicFriction(float value) = 0;
    virtual void setStaticFriction(float value) = 0;
    virtual void setRestitution(float value) = 0;
    virtual void setDynamicFrictionV(float value) = 0;
    virtual void setStaticFrictionV(float value) = 0;
    virtual void setDirOfAnisotropy(const NxVec3& direction) = 0;
    virtual void setFlags(uint32_t flags) = 0;
    virtual uint32_t getFlags() const = 0;
    virtual void setFrictionCombineMode(NxCombineMode mode) = 0;
    virtual void setRestitutionCombineMode(NxCombineMode mode) = 0;
    virtual NxScene& getScene() const = 0;
};
