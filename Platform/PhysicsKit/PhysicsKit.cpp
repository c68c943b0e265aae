/*
 * Routes the free physics and cooking functions to one replaceable kit object. The forwarding
 * functions look the kit up anew on each call, so a kit set with SetPhysicsKitFactory serves the
 * calls that follow, while objects made by the former kit are left as they are. The base class
 * cooks through shared functions and offers no controller manager; a kit overrides what it does
 * differently.
 */
#include "Platform/PhysicsKit/PhysicsKit.h"

#include "Platform/PhysicsKit/Bullet/BulletPhysicsKit.h"
#include "Platform/PhysicsKit/KitCooking.h"

namespace
{
// Not owned: nothing here deletes it, so whoever sets a kit keeps it alive while it is installed.
PhysicsKitFactory* s_Factory = nullptr;
} // namespace

void SetPhysicsKitFactory(PhysicsKitFactory* factory)
{
    s_Factory = factory;
}

PhysicsKitFactory& GetPhysicsKitFactory()
{
    if (s_Factory != nullptr)
        return *s_Factory;
    // Constructed by the first call that finds no kit set, so a run that installs its own kit
    // beforehand and keeps it never builds this one.
    static BulletPhysicsKit bullet;
    return bullet;
}

NxPhysicsSDK* CreatePhysicsSDK(uint32_t version, NxUserAllocator* allocator, NxUserOutputStream* outputStream,
                               const NxPhysicsSDKDesc& desc)
{
    return GetPhysicsKitFactory().CreatePhysicsSDK(version, allocator, outputStream, desc);
}

bool InitCooking(NxUserAllocator* allocator, NxUserOutputStream* outputStream)
{
    return GetPhysicsKitFactory().InitCooking(allocator, outputStream);
}

void CloseCooking()
{
    GetPhysicsKitFactory().CloseCooking();
}

NxControllerManager* PhysicsKitFactory::CreateControllerManager(NxUserAllocator*)
{
    return nullptr;
}

void PhysicsKitFactory::ReleaseControllerManager(NxControllerManager& manager)
{
    // The manager must come from new; a kit that allocates it in another way has to override this
    // along with CreateControllerManager.
    delete &manager;
}

NxControllerManager* NxCreateControllerManager(NxUserAllocator* allocator)
{
    return GetPhysicsKitFactory().CreateControllerManager(allocator);
}

void NxReleaseControllerManager(NxControllerManager& manager)
{
    GetPhysicsKitFactory().ReleaseControllerManager(manager);
}

bool PhysicsKitFactory::CookTriangleMesh(const NxTriangleMeshDesc& desc, NxStream& stream)
{
    // The reporter gets whatever m_CookingOutput holds at the time of the call, which is null
    // until a kit's InitCooking stores a stream.
    return CookTriangleMeshInto(desc, stream, KitReporter(m_CookingOutput));
}

bool PhysicsKitFactory::CookConvexMesh(const NxConvexMeshDesc& desc, NxStream& stream)
{
    return CookConvexMeshInto(desc, stream, KitReporter(m_CookingOutput));
}

bool PhysicsKitFactory::CookClothMesh(const NxClothMeshDesc& desc, NxStream& stream)
{
    return CookClothMeshInto(desc, stream, KitReporter(m_CookingOutput));
}

bool NxCookClothMesh(const NxClothMeshDesc& desc, NxStream& stream)
{
    return GetPhysicsKitFactory().CookClothMesh(desc, stream);
}

bool NxCookTriangleMesh(const NxTriangleMeshDesc& desc, NxStream& stream)
{
    return GetPhysicsKitFactory().CookTriangleMesh(desc, stream);
}

bool NxCookConvexMesh(const NxConvexMeshDesc& desc, NxStream& stream)
{
    return GetPhysicsKitFactory().CookConvexMesh(desc, stream);
}
