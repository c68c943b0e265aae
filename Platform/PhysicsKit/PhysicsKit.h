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
    // The character controllers' manager; null from a kit without controllers.
    virtual NxControllerManager* CreateControllerManager(NxUserAllocator* allocator);
    virtual void ReleaseControllerManager(NxControllerManager& manager);
};

// Null restores the Bullet kit. Set before the physics start-up runs.
void SetPhysicsKitFactory(PhysicsKitFactory* factory);
PhysicsKitFactory& GetPhysicsKitFactory();

// Null for a version the kit does not serve or when the kit cannot start.
NxPhysicsSDK* CreatePhysicsSDK(uint32_t version, NxUserAllocator* allocator, NxUserOutputStream* outputStream,
                               const NxPhysicsSDKDesc& desc);
bool InitCooking(NxUserAllocator* allocator, NxUserOutputStream* outputStream);
void CloseCooking();
NxControllerManager* NxCreateControllerManager(NxUserAllocator* allocator);
void NxReleaseControllerManager(NxControllerManager& manager);
