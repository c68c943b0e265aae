#pragma once

#include "Platform/PhysicsKit/NxCallbacks.h"
#include "Platform/PhysicsKit/NxController.h"
#include "Platform/PhysicsKit/NxPhysicsSDK.h"

#include <cstdint>

// Kit version words: major << 24 | minor << 16 | bugfix << 8.
constexpr uint32_t kPhysicsKitVersion = (2u << 24) | (8u << 16) | (3u << 8);

// One implementation of the kit: the Bullet one by default, the recording fake in tests.
class PhysicsKitFactory
{
public:
    virtual ~PhysicsKitFactory() = default;
    virtual NxPhysicsSDK* CreatePhysicsSDK(uint32_t version, NxUserAllocator* allocator,
                                           NxUserOutputStream* outputStream, const NxPhysicsSDKDesc& desc) = 0;
    virtual bool InitCooking(NxUserAllocator* allocator, NxUserOutputStream* outputStream) = 0;
    virtual void CloseCooking() = 0;
    // Our cooked format into the stream (KitCooking.h); false, with a report to the cooking
    // output stream, for refused input. Safe on any thread.
    virtual bool CookTriangleMesh(const NxTriangleMeshDesc& desc, NxStream& stream);
    virtual bool CookConvexMesh(const NxConvexMeshDesc& desc, NxStream& stream);
    virtual bool CookClothMesh(const NxClothMeshDesc& desc, NxStream& stream);
    // The character controllers' manager; null from a kit without controllers.
    virtual NxControllerManager* CreateControllerManager(NxUserAllocator* allocator);
    virtual void ReleaseControllerManager(NxControllerManager& manager);

protected:
    // Set by InitCooking; where cooking refusals go.
    NxUserOutputStream* m_CookingOutput = nullptr;
};

// Null restores the Bullet kit. Set before the physics start-up runs.
void SetPhysicsKitFactory(PhysicsKitFactory* factory);
PhysicsKitFactory& GetPhysicsKitFactory();

// Null for a version the kit does not serve or when the kit cannot start.
NxPhysicsSDK* CreatePhysicsSDK(uint32_t version, NxUserAllocator* allocator, NxUserOutputStream* outputStream,
                               const NxPhysicsSDKDesc& desc);
bool InitCooking(NxUserAllocator* allocator, NxUserOutputStream* outputStream);
void CloseCooking();
bool NxCookTriangleMesh(const NxTriangleMeshDesc& desc, NxStream& stream);
bool NxCookConvexMesh(const NxConvexMeshDesc& desc, NxStream& stream);
bool NxCookClothMesh(const NxClothMeshDesc& desc, NxStream& stream);
NxControllerManager* NxCreateControllerManager(NxUserAllocator* allocator);
void NxReleaseControllerManager(NxControllerManager& manager);
