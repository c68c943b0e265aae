#pragma once

#include "Platform/PhysicsKit/NxCallbacks.h"
#include "Platform/PhysicsKit/NxCloth.h"
#include "Platform/PhysicsKit/NxMeshes.h"
#include "Platform/PhysicsKit/NxScene.h"

#include <cstdint>

// Numbers of the SDK's parameters.
enum NxParameter
{
    NX_PENALTY_FORCE = 0,
    NX_SKIN_WIDTH = 1,
    NX_DEFAULT_SLEEP_LIN_VEL_SQUARED = 2,
    NX_DEFAULT_SLEEP_ANG_VEL_SQUARED = 3,
    NX_BOUNCE_THRESHOLD = 4,
    NX_MAX_ANGULAR_VELOCITY = 7,
    NX_CONTINUOUS_CD = 8,
    NX_CCD_EPSILON = 73,
    NX_ASYNCHRONOUS_MESH_CREATION = 98,
    NX_PARAMS_NUM_VALUES = 99,
};

// Seven words of start-up settings; the kits keep them and do nothing with them.
struct NxPhysicsSDKDesc
{
    uint32_t pageSize = 65536;
    uint32_t pageCount = 256;
    uint32_t convexLimit = 2048;
    uint32_t threadMask = 0;
    uint32_t flags = 0;
    uint32_t heapSize = 128;
    uint32_t cacheSize = 0xffffffffu;
};

// The kit's root object: parameters and scenes.
class NxPhysicsSDK
{
public:
    virtual ~NxPhysicsSDK() = default;
    // False, with a report, for an unknown number or a non-finite value.
    virtual bool setParameter(NxParameter parameter, float value) = 0;
    virtual float getParameter(NxParameter parameter) const = 0;
    virtual NxScene* createScene(const NxSceneDesc& desc) = 0;
    virtual void releaseScene(NxScene& scene) = 0;
    virtual uint32_t getNbScenes() const = 0;
    virtual NxScene* getScene(uint32_t index) = 0;
    virtual const NxPhysicsSDKDesc& getDesc() const = 0;

    // Shared collision data, from cooked streams (the height field from its samples); null,
    // with a report, when the data is refused.
    virtual NxTriangleMesh* createTriangleMesh(const NxStream& stream) = 0;
    virtual void releaseTriangleMesh(NxTriangleMesh& mesh) = 0;
    virtual NxConvexMesh* createConvexMesh(const NxStream& stream) = 0;
    virtual void releaseConvexMesh(NxConvexMesh& mesh) = 0;
    virtual NxHeightField* createHeightField(const NxHeightFieldDesc& desc) = 0;
    virtual void releaseHeightField(NxHeightField& heightField) = 0;
    virtual NxClothMesh* createClothMesh(const NxStream& stream) = 0;
    virtual void releaseClothMesh(NxClothMesh& mesh) = 0;
    // Null, with a report, for an invalid mesh or an index past the points.
    virtual NxCCDSkeleton* createCCDSkeleton(const NxSimpleTriangleMesh& mesh) = 0;
    virtual void releaseCCDSkeleton(NxCCDSkeleton& skeleton) = 0;
    // Releases every scene and the SDK itself.
    virtual void release() = 0;
};
