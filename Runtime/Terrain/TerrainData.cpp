/*
 * Brings a terrain asset into a usable state after loading and tells the game objects that use it
 * about changes. A load by way of the loading thread first runs AfterLoadOnLoadingThread, which
 * does the costly base map work, and AfterLoad then finishes on the main thread. Any other load
 * does the whole job in AfterLoad, with the mode bit choosing between the two endings. NotifyUsers
 * carries change flags to the users, which are held by instance ID and not by pointer.
 */
#include "Runtime/Terrain/TerrainData.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Serialize/ObjectTransfer.h"

#include <atomic>
#include <vector>

namespace
{
// Bit 2 of the after-load mode: the object was read on the loading thread.
constexpr int kAfterLoadedOnLoadingThread = 2;

// Shared by all instances and atomic because Step reads it on the loading thread while another
// thread may be exchanging it.
std::atomic<TerrainData::Observer*> s_Observer{nullptr};
} // namespace

TerrainData::Observer* TerrainData::SetObserver(Observer* observer)
{
    return s_Observer.exchange(observer);
}

// Members are built in the header's order, so m_TreeDatabase exists before m_DetailDatabase is
// given its address, and outlives it.
TerrainData::TerrainData(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_SplatDatabase(this), m_TreeDatabase(this), m_DetailDatabase(this, &m_TreeDatabase),
      m_Heightmap(this)
{
}

// The members then go in reverse order: users, heightmap, details, trees, splats.
TerrainData::~TerrainData()
{
    // Sent from the destructor body, while the databases and the user list are still alive for the
    // handlers.
    NotifyUsers(kDataWillBeDestroyed);
}

template <class TransferFunction>
void TerrainData::Transfer(TransferFunction& transfer)
{
    // The names are the keys of the stored data, so renaming one loses that part of existing
    // assets. The tree database and the users get no entry of their own here.
    Super::Transfer(transfer);
    transfer.Transfer(m_SplatDatabase, "m_SplatDatabase");
    transfer.Transfer(m_DetailDatabase, "m_DetailDatabase");
    transfer.Transfer(m_Heightmap, "m_Heightmap");
}

IMPLEMENT_OBJECT_SERIALIZE(TerrainData)

void TerrainData::Step(TerrainDataStep step)
{
    if (Observer* observer = s_Observer.load())
        observer->OnStep(*this, step);
}

void TerrainData::AfterLoadOnLoadingThread()
{
    Super::AfterLoadOnLoadingThread();
    Step(kStepSplatRecalculateBasemapUnregistered);
    m_SplatDatabase.RecalculateBasemap(false);
    m_DetailDatabase.ValidateLoadedPatches();
    Step(kStepDetailSetPrototypesDirty);
    m_DetailDatabase.SetPrototypesDirty();
    Step(kStepDetailSetupPreloadTextureAtlas);
    m_DetailDatabase.SetupPreloadTextureAtlas();
}

void TerrainData::AfterLoad(int mode)
{
    Super::AfterLoad(mode);
    const bool fromLoadingThread = (mode & kAfterLoadedOnLoadingThread) != 0;
    Step(kStepSplatAfterLoad);
    m_SplatDatabase.AfterLoad(mode);
    // Repeated from the loading thread's step because a load that bypassed that thread has not
    // checked its patches yet.
    m_DetailDatabase.ValidateLoadedPatches();
    Step(kStepDetailSetPrototypesDirty);
    m_DetailDatabase.SetPrototypesDirty();
    if (fromLoadingThread)
    {
        Step(kStepDetailUpdatePrototypesIfDirty);
        m_DetailDatabase.UpdateDetailPrototypesIfDirty();
    }
    Step(kStepTreeRefreshPrototypes);
    // A file's prototype indices are only trusted once checked against its prototypes.
    m_TreeDatabase.ValidateTrees();
    m_TreeDatabase.RefreshPrototypes();
    // Handlers run before the height field is rebuilt and the base map is registered or
    // recomputed, so they must not rely on either.
    NotifyUsers(kPrototypesChanged);
    Step(kStepHeightmapRebuildHeightField);
    m_Heightmap.RebuildHeightField();
    if (fromLoadingThread)
    {
        Step(kStepSplatRegisterBasemap);
        m_SplatDatabase.RegisterBasemap();
    }
    else
    {
        Step(kStepSplatRecalculateBasemapIfDirty);
        m_SplatDatabase.RecalculateBasemapIfDirty();
    }
}

void TerrainData::AddUser(GameObject* user)
{
    // A set keeps an ID once, so a user added twice is gone after a single RemoveUser.
    m_Users.insert(user != nullptr ? user->GetInstanceID() : 0);
}

void TerrainData::RemoveUser(GameObject* user)
{
    m_Users.erase(user != nullptr ? user->GetInstanceID() : 0);
}

bool TerrainData::HasUser(GameObject* user) const
{
    return m_Users.count(user != nullptr ? user->GetInstanceID() : 0) != 0;
}

void TerrainData::NotifyUsers(int flags)
{
    if (Observer* observer = s_Observer.load())
        observer->OnNotifyUsers(*this, flags);
    if (m_Users.empty())
        return;
    // Handlers may add or remove users: walk a copy, skipping those that left meanwhile.
    const std::vector<int> users(m_Users.begin(), m_Users.end());
    for (int instanceID : users)
    {
        if (m_Users.count(instanceID) == 0)
            continue;
        // An ID that no longer resolves is skipped but stays in m_Users until RemoveUser takes it
        // out.
        GameObject* gameObject = PPtr<GameObject>::FromInstanceID(instanceID).Resolve();
        if (gameObject == nullptr)
            continue;
        MessageData data = MessageData::Int(flags);
        gameObject->SendMessage(kOnTerrainChanged, data);
    }
}

Object* CreateTerrainDataObject(MemoryLabel label, ObjectCreationMode mode)
{
    return ProduceObject<TerrainData>(label, mode);
}

namespace
{
void RegisterTerrainDataClass()
{
    // The parent class has to be registered first; the test avoids registering it a second time.
    if (Object::ClassIDToRTTI(NamedObject::GetClassIDStatic()) == nullptr)
        RegisterNamedObjectClass();
    Object::RegisterClass(TerrainData::GetClassIDStatic(), NamedObject::GetClassIDStatic(),
                          TerrainData::GetClassStringStatic(), static_cast<int>(sizeof(TerrainData)),
                          &CreateTerrainDataObject, false);
}
} // namespace

void RegisterTerrainDataCallbacks()
{
    RegisterClassCallbacks(TerrainData::GetClassIDStatic(), &RegisterTerrainDataClass, nullptr, nullptr);
}
