#pragma once

#include "Platform/PhysicsKit/NxMath.h"

#include <cstdint>

class NxActor;
class NxScene;
class NxUserAllocator;
class NxUserControllerHitReport;

// A second group filter of 128 bits; controllers here take none.
struct NxGroupsMask
{
    uint32_t bits0 = 0;
    uint32_t bits1 = 0;
    uint32_t bits2 = 0;
    uint32_t bits3 = 0;
};

// A position kept in double precision: controllers walk far from the origin.
struct NxExtendedVec3
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    NxExtendedVec3() = default;
    NxExtendedVec3(double px, double py, double pz) : x(px), y(py), z(pz) {}
};

enum NxControllerType
{
    NX_CONTROLLER_BOX = 0,
    NX_CONTROLLER_CAPSULE = 1,
};

enum NxHeightFieldAxis
{
    NX_X = 0,
    NX_Y = 1,
    NX_Z = 2,
};

enum NxCapsuleClimbingMode
{
    CLIMB_EASY = 0,
    CLIMB_CONSTRAINED = 1,
};

// How a controller treats other controllers; 2 leaves it to the kit's filter.
enum NxCCTInteractionFlag
{
    NXIF_INTERACTION_INCLUDE = 0,
    NXIF_INTERACTION_EXCLUDE = 1,
    NXIF_INTERACTION_USE_FILTER = 2,
};

// The result bits of a move.
enum NxControllerFlag
{
    NXCC_COLLISION_SIDES = 1,
    NXCC_COLLISION_UP = 2,
    NXCC_COLLISION_DOWN = 4,
};

// An upright capsule: radius, and the cylinder's height between the hemisphere centres.
struct NxCapsuleControllerDesc
{
    NxControllerType type = NX_CONTROLLER_CAPSULE;
    NxExtendedVec3 position;
    NxHeightFieldAxis upDirection = NX_Y;
    // The cosine of the steepest walkable slope.
    float slopeLimit = 0.707f;
    float skinWidth = 0.1f;
    float stepOffset = 0.5f;
    NxUserControllerHitReport* callback = nullptr;
    NxCCTInteractionFlag interactionFlag = NXIF_INTERACTION_INCLUDE;
    void* userData = nullptr;
    float radius = 0.0f;
    float height = 0.0f;
    NxCapsuleClimbingMode climbingMode = CLIMB_CONSTRAINED;

    bool isValid() const
    {
        return radius > 0.0f && height > 0.0f && skinWidth >= 0.0f && stepOffset >= 0.0f && slopeLimit >= 0.0f &&
               upDirection == NX_Y;
    }
};

// A capsule moved by collide-and-slide in script time. Its kit actor (kinematic, one capsule
// shape) stands for it in the scene; updateControllers brings that actor to the controller.
class NxController
{
public:
    virtual ~NxController() = default;
    // Moves by disp against the shapes whose group bit is in activeGroups; collisionFlags gets
    // the NxControllerFlag bits. Hits go to the hit report during the move.
    virtual void move(const NxVec3& disp, uint32_t activeGroups, float minDist, uint32_t& collisionFlags,
                      float sharpness = 1.0f, const NxGroupsMask* groupsMask = nullptr) = 0;
    // A teleport.
    virtual bool setPosition(const NxExtendedVec3& position) = 0;
    virtual const NxExtendedVec3& getPosition() const = 0;
    // The unfiltered centre.
    virtual const NxExtendedVec3& getDebugPosition() const = 0;
    virtual NxActor* getActor() const = 0;
    virtual void setStepOffset(float offset) = 0;
    virtual void setCollision(bool enabled) = 0;
    virtual void setInteraction(NxCCTInteractionFlag flag) = 0;
    virtual NxCCTInteractionFlag getInteraction() const = 0;
    // The scene changed outside the controller's moves.
    virtual void reportSceneChanged() = 0;
    virtual void* getUserData() const = 0;
    virtual NxControllerType getType() const = 0;
};

class NxCapsuleController : public NxController
{
public:
    virtual bool setRadius(float radius) = 0;
    virtual float getRadius() const = 0;
    virtual bool setHeight(float height) = 0;
    virtual float getHeight() const = 0;
    virtual NxCapsuleClimbingMode getClimbingMode() const = 0;
    virtual bool setClimbingMode(NxCapsuleClimbingMode mode) = 0;
    NxControllerType getType() const override { return NX_CONTROLLER_CAPSULE; }
};

class NxControllerManager
{
public:
    virtual ~NxControllerManager() = default;
    virtual uint32_t getNbControllers() const = 0;
    virtual NxController* getController(uint32_t index) = 0;
    // Null, with a report, for an invalid descriptor or when the actor cannot be made.
    virtual NxController* createController(NxScene* scene, const NxCapsuleControllerDesc& desc) = 0;
    virtual void releaseController(NxController& controller) = 0;
    virtual void purgeControllers() = 0;
    // Each controller's actor takes a kinematic move to the controller's position.
    virtual void updateControllers() = 0;
};
