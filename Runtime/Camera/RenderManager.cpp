#include "Runtime/Camera/RenderManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Serialize/ObjectTransfer.h"

RenderManager::RenderManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
}

template <class TransferFunction>
void RenderManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(RenderManager)

RenderManager& GetRenderManager()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        return *manager;
    static RenderManager detached(kMemRenderer, kCreateObjectDefault);
    return detached;
}

RenderManager* GetRenderManagerPtr()
{
    return static_cast<RenderManager*>(GetManagerPtrFromContext(kRenderManager));
}

void RegisterRenderManagerClass()
{
    RegisterClassAfterBase<RenderManager>(&RegisterGlobalGameManagerClass, false);
}

void RegisterRenderManagerCallbacks()
{
    RegisterClassCallbacks(RenderManager::GetClassIDStatic(), &RegisterRenderManagerClass, nullptr, nullptr);
}
