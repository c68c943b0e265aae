/*
 * Puts a terrain into the physics scene: a height-field shape built from the heightmap of the
 * terrain data, plus one capsule actor for each tree whose prefab has a capsule collider. Create
 * drops what was there, fills the shape description from the heightmap, links this collider into
 * the heightmap's user list once a shape exists, and adds the trees while the world plays. Cleanup
 * undoes all three, and also runs when a message reports that the terrain data goes away. Changing
 * the terrain data runs one or the other, depending on whether the collider is active and enabled.
 */
#include "Runtime/Graphics/Heightmap/TerrainCollider.h"

#include "Platform/PhysicsKit/NxConversions.h"
#include "Platform/PhysicsKit/NxHeightFieldShapeDesc.h"
#include "Platform/PhysicsKit/NxScene.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Graphics/Heightmap/Heightmap.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>

namespace
{
// Floor for capsule radius and height, so that a tree scaled to zero still describes a capsule of
// positive size.
constexpr float kMinimumSize = 0.00001f;
// "OnTerrainChanged" with this flag: the terrain data goes away.
constexpr int kTerrainRemoved = 256;

// Other flags are ignored here. The downcast holds because InitializeClass registers this handler
// for the TerrainCollider class.
void OnTerrainChanged(Tovak::Component* receiver, int, MessageData& data)
{
    if (data.GetInt() == kTerrainRemoved)
        static_cast<TerrainCollider*>(receiver)->Cleanup();
}

// The lower bit wins when both are set: a mask of 3 gives group 2, a mask of 2 gives group 1.
NxActorGroup ReportGroupOf(GameObject& gameObject)
{
    const int mask = gameObject.GetSupportedMessages();
    if (mask & 1)
        return 2;
    if (mask & 2)
        return 1;
    return 0;
}
} // namespace

// The list node is given this collider, so that a walk over the heightmap's users arrives back
// here. The inverse size stays at one until Create computes it.
TerrainCollider::TerrainCollider(MemoryLabel label, ObjectCreationMode mode)
    : Collider(label, mode), m_CreateTreeColliders(true), m_HeightmapUser(this), m_CachedInvSize(1.0f, 1.0f, 1.0f)
{
}

TerrainCollider::~TerrainCollider()
{
    ReleaseTreeColliders();
    m_HeightmapUser.RemoveFromList();
}

void TerrainCollider::InitializeClass()
{
    RegisterMessageCallback(GetClassIDStatic(), kOnTerrainChanged, &OnTerrainChanged, kMessageDataInt);
}

// The order of these calls is the stored layout. The shape, the tree list and the inverse size are
// not stored; Create makes them anew.
template <class TransferFunction>
void TerrainCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(m_TerrainData, "m_TerrainData");
    transfer.Transfer(m_CreateTreeColliders, "m_CreateTreeColliders");
}

IMPLEMENT_OBJECT_SERIALIZE(TerrainCollider)

TerrainData* TerrainCollider::GetTerrainData() const
{
    return m_TerrainData.Resolve();
}

void TerrainCollider::SetTerrainData(PPtr<TerrainData> terrainData)
{
    if (m_TerrainData == terrainData)
        return;
    m_TerrainData = terrainData;
    // As every collider: only an active, enabled one holds a shape.
    if (IsActive() && m_Enabled)
        Create(nullptr);
    else
        Cleanup();
}

void TerrainCollider::Create(Rigidbody* ignore)
{
    // No transform, no shape: refused with its error when loaded.
    if (QueryColliderTransform() == nullptr)
        return;
    // From here on the old shape is gone, so missing terrain data or a refused height field leaves
    // the collider without one.
    Cleanup();
    TerrainData* terrainData = GetTerrainData();
    if (terrainData == nullptr)
        return;
    Heightmap& heightmap = terrainData->GetHeightmap();
    NxHeightField* heightField = heightmap.GetHeightField();
    if (heightField == nullptr)
        return;

    const Vector3f& scale = heightmap.GetScale();
    NxHeightFieldShapeDesc desc;
    desc.heightField = heightField;
    // Maps the largest stored sample to scale.y: with scale.y = 600, a sample of 16383 stands 300
    // high. Rows run along x and columns along z.
    desc.heightScale = scale.y / static_cast<float>(Heightmap::kMaxHeight);
    desc.rowScale = scale.x;
    desc.columnScale = scale.z;
    // The kit joins these with each sample's seven material bits into the whole index.
    desc.materialIndexHighBits = static_cast<NxMaterialIndex>(heightmap.GetMaterialIndex() & ~127);
    desc.holeMaterial = 1;
    desc.meshFlags = 1;
    const Vector3f size = heightmap.GetSize();
    m_CachedInvSize = Vector3f(1.0f / size.x, 1.0f / size.y, 1.0f / size.z);

    FinalizeCreate(desc, true, ignore);
    if (m_Shape == nullptr)
        return;
    // Joined only after the shape exists, because the heightmap's user list holds just the
    // colliders with a shape on its height field.
    heightmap.AddUser(m_HeightmapUser);
    if (m_CreateTreeColliders && IsWorldPlaying())
        CreateTreeColliders();
}

// Only the shapes are kept, so each actor is reached through its shape. The list is emptied even
// without a scene, which leaves no stale pointers behind.
void TerrainCollider::ReleaseTreeColliders()
{
    NxScene* scene = GetPhysicsScene();
    if (scene != nullptr)
        for (NxShape* shape : m_TreeShapes)
            scene->releaseActor(shape->getActor());
    m_TreeShapes.clear();
}

void TerrainCollider::Cleanup()
{
    Collider::Cleanup();
    ReleaseTreeColliders();
    m_HeightmapUser.RemoveFromList();
}

// Takes the position alone, so the transform's rotation never reaches the shape. The caller must
// make sure that m_Shape is not null, as TransformChanged does.
void TerrainCollider::UpdateStaticPose()
{
    NxMat34 pose;
    pose.t = ToNx(GetTransform().GetPosition());
    m_Shape->setGlobalPose(pose);
}

void TerrainCollider::TransformChanged(int mask)
{
    Collider::TransformChanged(mask);
    if (m_Shape != nullptr)
        UpdateStaticPose();
}

// One capsule description serves all trees: the actor description holds its address, so the values
// changed in the loop are what the next createActor sees.
void TerrainCollider::CreateTreeColliders()
{
    NxScene* scene = GetPhysicsScene();
    TerrainData* terrainData = GetTerrainData();
    if (scene == nullptr || terrainData == nullptr)
        return;
    GameObject& gameObject = *GetGameObject();
    NxCapsuleShapeDesc capsule;
    capsule.radius = 1.0f;
    capsule.height = 1.0f;
    capsule.materialIndex = GetMaterialIndex();
    capsule.userData = this;
    capsule.group = static_cast<NxCollisionGroup>(gameObject.GetLayer());
    NxActorDesc actorDesc;
    actorDesc.group = ReportGroupOf(gameObject);
    actorDesc.shapes.push_back(&capsule);

    const std::vector<TreePrototype>& prototypes = terrainData->GetTreeDatabase().GetTreePrototypes();
    const Vector3f size = terrainData->GetHeightmap().GetSize();
    const Vector3f origin = GetTransform().GetPosition();
    for (const TreeInstance& tree : terrainData->GetTreeDatabase().GetInstances())
    {
        // A bad index costs only its own tree; a prefab without a capsule collider is skipped
        // silently.
        if (tree.index < 0 || static_cast<size_t>(tree.index) >= prototypes.size())
        {
            ErrorString("Prototype for tree missing.");
            continue;
        }
        GameObject* prefab = prototypes[tree.index].prefab.Resolve();
        CapsuleCollider* source = prefab != nullptr ? prefab->QueryComponent<CapsuleCollider>() : nullptr;
        if (source == nullptr)
            continue;
        const float r = source->GetRadius() * std::fabs(tree.widthScale);
        capsule.radius = std::max(kMinimumSize, r);
        // The kit's capsule height leaves out the round ends. A source of radius 0.5 and height 4
        // with scales 2 and 1.5 gives r = 1 and a height of 6 - 2 = 4; a capsule shorter than its
        // two ends falls back to the minimum.
        capsule.height =
            std::max(kMinimumSize, std::max(kMinimumSize, std::fabs(source->GetHeight() * tree.heightScale)) - 2.0f * r);
        capsule.group = static_cast<NxCollisionGroup>(prefab->GetLayer());
        // Tree positions are fractions of the terrain size: 0.25 on a side of 500 lies 125 from
        // the origin. The capsule's centre is scaled by width on x and z, and by height on y.
        const Vector3f& c = source->GetCenter();
        actorDesc.globalPose = NxMat34();
        actorDesc.globalPose.t = ToNx(origin + Vector3f(size.x * tree.position.x + tree.widthScale * c.x,
                                                        size.y * tree.position.y + tree.heightScale * c.y,
                                                        size.z * tree.position.z + tree.widthScale * c.z));
        NxActor* actor = scene->createActor(actorDesc);
        // All or nothing: one failed actor also removes the tree capsules made before it, while
        // the terrain shape stays.
        if (actor == nullptr || actor->getNbShapes() == 0)
        {
            if (actor != nullptr)
                scene->releaseActor(*actor);
            ErrorString("Could not create tree colliders. Maybe there are more Trees then the physics kit can handle?");
            ReleaseTreeColliders();
            return;
        }
        m_TreeShapes.push_back(actor->getShapes()[0]);
    }
}

namespace
{
void RegisterTerrainColliderClass()
{
    RegisterClassAfterBase<TerrainCollider>(&RegisterColliderClass, false);
}
} // namespace

// InitializeClass has to be passed along with the registration, since it is what attaches the
// terrain message handler.
void RegisterTerrainColliderCallbacks()
{
    RegisterClassCallbacks(TerrainCollider::GetClassIDStatic(), &RegisterTerrainColliderClass,
                           &TerrainCollider::InitializeClass, nullptr);
}
