#pragma once

#include "Platform/PhysicsKit/NxActor.h"
#include "Platform/PhysicsKit/NxCallbacks.h"
#include "Platform/PhysicsKit/NxJoint.h"
#include "Platform/PhysicsKit/NxMaterial.h"
#include "Platform/PhysicsKit/NxMath.h"
#include "Platform/PhysicsKit/NxShape.h"

#include <cmath>
#include <cstdint>

class NxCloth;
struct NxClothDesc;
class NxPhysicsSDK;

enum NxTimeStepMethod
{
    NX_TIMESTEP_FIXED = 0,
    NX_TIMESTEP_VARIABLE = 1,
};

enum NxSceneFlags
{
    NX_SF_DISABLE_SSE = 1,
    NX_SF_DISABLE_COLLISIONS = 2,
    // The scene steps on a thread of its own.
    NX_SF_SIMULATE_SEPARATE_THREAD = 4,
    NX_SF_ENABLE_MULTITHREAD = 8,
};

enum NxSimulationStatus
{
    NX_RIGID_BODY_FINISHED = 1,
    NX_ALL_FINISHED = 1,
};

// Which actors' shapes a query considers.
enum NxShapesType
{
    NX_STATIC_SHAPES = 1,
    NX_DYNAMIC_SHAPES = 2,
    NX_ALL_SHAPES = 3,
};

// What a ray-cast hit is asked to carry; every query here fills all of it.
enum NxRaycastBit
{
    NX_RAYCAST_SHAPE = 1,
    NX_RAYCAST_IMPACT = 2,
    NX_RAYCAST_NORMAL = 4,
    NX_RAYCAST_FACE_INDEX = 8,
    NX_RAYCAST_DISTANCE = 16,
    NX_RAYCAST_UV = 32,
    NX_RAYCAST_FACE_NORMAL = 64,
    NX_RAYCAST_MATERIAL = 128,
    NX_RAYCAST_ALL_HINTS = 255,
};

// Sweep query flags: 3 asks for the first hit, 11 for all hits.
enum NxSweepFlags
{
    NX_SF_STATICS = 1,
    NX_SF_DYNAMICS = 2,
    NX_SF_ALL_HITS = 8,
};

struct NxSceneDesc
{
    NxVec3 gravity;
    float maxTimestep = 1.0f / 60.0f;
    uint32_t maxIter = 8;
    NxTimeStepMethod timeStepMethod = NX_TIMESTEP_FIXED;
    uint32_t flags = NX_SF_SIMULATE_SEPARATE_THREAD;
    NxUserContactReport* userContactReport = nullptr;
    NxUserTriggerReport* userTriggerReport = nullptr;
    NxUserNotify* userNotify = nullptr;

    bool isValid() const
    {
        return gravity.isFinite() && std::isfinite(maxTimestep) && maxTimestep > 0.0f && maxIter >= 1 &&
               (timeStepMethod == NX_TIMESTEP_FIXED || timeStepMethod == NX_TIMESTEP_VARIABLE);
    }
};

// A simulated world. Stepping is synchronous: simulate, flushStream and fetchResults run on the
// caller's thread, and the report callbacks run inside fetchResults.
class NxScene
{
public:
    virtual ~NxScene() = default;
    virtual NxPhysicsSDK& getPhysicsSDK() = 0;
    virtual bool saveToDesc(NxSceneDesc& desc) const = 0;

    virtual void setGravity(const NxVec3& gravity) = 0;
    virtual void getGravity(NxVec3& gravity) const = 0;
    virtual void setTiming(float maxTimestep, uint32_t maxIter, NxTimeStepMethod method) = 0;
    virtual void getTiming(float& maxTimestep, uint32_t& maxIter, NxTimeStepMethod& method) const = 0;

    virtual void simulate(float elapsedTime) = 0;
    virtual void flushStream() = 0;
    virtual bool fetchResults(NxSimulationStatus status, bool block) = 0;
    virtual void flushCaches() = 0;

    virtual void setActorGroupPairFlags(NxActorGroup group1, NxActorGroup group2, uint32_t flags) = 0;
    virtual uint32_t getActorGroupPairFlags(NxActorGroup group1, NxActorGroup group2) const = 0;
    // Groups 0 to 31; the table is symmetric.
    virtual void setGroupCollisionFlag(NxCollisionGroup group1, NxCollisionGroup group2, bool enable) = 0;
    virtual bool getGroupCollisionFlag(NxCollisionGroup group1, NxCollisionGroup group2) const = 0;
    // Per shape pair: NX_IGNORE_PAIR (1) keeps the two shapes from colliding.
    virtual void setShapePairFlags(NxShape& shape1, NxShape& shape2, uint32_t flags) = 0;
    virtual uint32_t getShapePairFlags(NxShape& shape1, NxShape& shape2) const = 0;

    virtual NxMaterial* createMaterial(const NxMaterialDesc& desc) = 0;
    virtual void releaseMaterial(NxMaterial& material) = 0;
    // Index 0 is the default material and always exists; null for an unused index.
    virtual NxMaterial* getMaterialFromIndex(NxMaterialIndex index) = 0;
    virtual uint32_t getNbMaterials() const = 0;

    virtual void setUserTriggerReport(NxUserTriggerReport* report) = 0;
    virtual NxUserTriggerReport* getUserTriggerReport() const = 0;
    virtual void setUserContactReport(NxUserContactReport* report) = 0;
    virtual NxUserContactReport* getUserContactReport() const = 0;
    virtual void setUserNotify(NxUserNotify* notify) = 0;
    virtual NxUserNotify* getUserNotify() const = 0;

    virtual NxActor* createActor(const NxActorDesc& desc) = 0;
    virtual void releaseActor(NxActor& actor) = 0;
    virtual uint32_t getNbActors() const = 0;
    virtual uint32_t getNbStaticShapes() const = 0;
    virtual uint32_t getNbDynamicShapes() const = 0;
    virtual uint32_t getNbJoints() const = 0;
    // Null (reported) when the descriptor is refused. The joint carries the descriptor's user data.
    virtual NxJoint* createJoint(const NxJointDesc& desc) = 0;
    virtual void releaseJoint(NxJoint& joint) = 0;

    // Queries over the shapes of the groups in the mask. Rays take a unit direction; distances
    // are from the origin; a non-finite ray or a negative radius is refused with a report and
    // hits nothing.
    virtual bool raycastAnyShape(const NxRay& worldRay, NxShapesType shapeType, uint32_t groups, float maxDist) = 0;
    virtual NxShape* raycastClosestShape(const NxRay& worldRay, NxShapesType shapeType, NxRaycastHit& hit,
                                         uint32_t groups, float maxDist, uint32_t hintFlags) = 0;
    // One report per hit shape; the count of hits.
    virtual uint32_t raycastAllShapes(const NxRay& worldRay, NxUserRaycastReport& report, NxShapesType shapeType,
                                      uint32_t groups, float maxDist, uint32_t hintFlags) = 0;
    // Up to maxHits hits sorted by fraction into hits; the count written.
    virtual uint32_t linearCapsuleSweep(const NxCapsule& capsule, const NxVec3& motion, uint32_t flags,
                                        void* userData, uint32_t maxHits, NxSweepQueryHit* hits,
                                        NxUserEntityReport<NxSweepQueryHit>* callback, uint32_t groups) = 0;
    // Shapes whose bounds overlap the sphere's (accurate false) to the callback in batches, or
    // into the array; the count.
    virtual uint32_t overlapSphereShapes(const NxSphere& sphere, NxShapesType shapeType, uint32_t maxShapes,
                                         NxShape** shapes, NxUserEntityReport<NxShape*>* callback, uint32_t groups,
                                         bool accurate) = 0;
    virtual bool checkOverlapSphere(const NxSphere& sphere, NxShapesType shapeType, uint32_t groups) = 0;
    virtual bool checkOverlapCapsule(const NxCapsule& capsule, NxShapesType shapeType, uint32_t groups) = 0;

    // Null, with a report, for a refused descriptor or lent buffers smaller than the mesh; the
    // cloth steps inside simulate and writes its results inside fetchResults.
    virtual NxCloth* createCloth(const NxClothDesc& desc) = 0;
    virtual uint32_t getNbCloths() const = 0;
    virtual NxCloth** getCloths() = 0;
    virtual void releaseCloth(NxCloth& cloth) = 0;
};
