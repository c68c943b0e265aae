/*
 * Runs kit scenes on Bullet worlds and holds the SDK object that owns them. A scene stores its
 * actors and settings first and builds its world when GetWorld is first called, as simulate and
 * PrepareQueries do. Each simulate call splits the time into equal steps, runs joints, wheels,
 * bodies and cloth in each, and reports at the end. Collision filtering narrows in stages: actor
 * pairs in the broadphase, directly held shapes in the dispatcher, compound children in a global
 * callback, with the scene's rules behind each. Bullet's allocation hooks and callbacks are
 * process-wide, and the hooks serve one SDK at a time.
 */
#include "Platform/PhysicsKit/Bullet/BulletPhysicsKit.h"

#include "Platform/PhysicsKit/Bullet/BulletHeightField.h"

#include "Platform/PhysicsKit/Bullet/BulletActor.h"
#include "Platform/PhysicsKit/Bullet/BulletMeshes.h"

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <algorithm>
#include <cmath>

namespace
{
// Bullet's allocation hooks take no user data; this is the allocator of the live SDK.
NxUserAllocator* s_BulletAllocator = nullptr;
// Set from the SDK's constructor to its destructor; CreatePhysicsSDK refuses a second SDK while it
// is not null.
BulletPhysicsSDK* s_LiveSDK = nullptr;

// No null check is needed: the hooks are installed only after s_BulletAllocator is set, and
// removed before it is cleared.
void* AllocateForBullet(size_t size)
{
    return s_BulletAllocator->malloc(size);
}

// The engine's allocator answers 16-byte aligned blocks, which is all Bullet asks for.
void* AllocateAlignedForBullet(size_t size, int /*alignment*/)
{
    return s_BulletAllocator->malloc(size);
}

void FreeForBullet(void* memory)
{
    s_BulletAllocator->free(memory);
}

// The user pointer passes through void*, so it must have been stored as an NxShape* and not as a
// pointer to a derived class. Null means the shape has no kit shape behind it.
NxShape* KitShapeOf(const btCollisionShape* shape)
{
    return shape != nullptr ? static_cast<NxShape*>(shape->getUserPointer()) : nullptr;
}

// Child pairs of two compounds: the kit's layer table, ignore pairs, disabled actors and
// triggers (whose overlaps are reported elsewhere) keep them apart. A trigger's probe meets the
// solid shapes its layer and ignore pairs allow; a query's probe (no kit shape) meets everything.
bool ChildPairMayCollide(const btCollisionShape* shape0, const btCollisionShape* shape1)
{
    // With one kit shape missing the pair is let through, with both missing it is refused. Only
    // when both exist do the scene's rules decide.
    NxShape* a = KitShapeOf(shape0);
    NxShape* b = KitShapeOf(shape1);
    if (a == nullptr || b == nullptr)
        return a != nullptr || b != nullptr;
    auto& scene = static_cast<BulletActor&>(a->getActor()).GetBulletScene();
    // The probe's side decides the argument order, because TriggerMayTouch treats its first shape
    // as the trigger.
    if (shape0->getUserIndex() == kTriggerProbeIndex)
        return scene.TriggerMayTouch(*a, *b);
    if (shape1->getUserIndex() == kTriggerProbeIndex)
        return scene.TriggerMayTouch(*b, *a);
    return scene.ShapesMayCollide(*a, *b);
}

// The mode with the larger enumerator wins, so the result does not depend on which shape comes
// first.
NxCombineMode Combine(NxCombineMode a, NxCombineMode b)
{
    return std::max(a, b);
}

// For 0.2 and 0.6 the average is 0.4, the minimum 0.2, the product 0.12 and the maximum 0.6. A
// value outside the four modes answers a.
float CombineValues(NxCombineMode mode, float a, float b)
{
    switch (mode)
    {
    case NX_CM_AVERAGE:
        return 0.5f * (a + b);
    case NX_CM_MIN:
        return std::min(a, b);
    case NX_CM_MULTIPLY:
        return a * b;
    case NX_CM_MAX:
        return std::max(a, b);
    }
    return a;
}

// An unknown index falls back to material 0, and if that is missing too, the descriptor keeps its
// default values.
NxMaterialDesc MaterialOf(NxScene& scene, NxMaterialIndex index)
{
    NxMaterialDesc desc;
    NxMaterial* material = scene.getMaterialFromIndex(index);
    if (material == nullptr)
        material = scene.getMaterialFromIndex(0);
    if (material != nullptr)
        material->saveToDesc(desc);
    return desc;
}

// Friction and restitution of the touching pair from the two kit materials; static friction,
// the second frictions and anisotropy are kept without effect here.
// A triangle of a concave child (height field) reaches here in the triangle's wrapper, with
// the triangle's part and index on the point: the point gets its child's index back, and the
// triangle gives the material.
NxShape* ContactSide(const btCollisionObjectWrapper* wrap, int& partId, int& index, NxMaterialIndex& material)
{
    // The wrapper Bullet passes may be for a single triangle; the owner is the one whose shape
    // carries the kit shape.
    const btCollisionObjectWrapper* owner = FindKitShapeWrapper(wrap);
    NxShape* shape = owner != nullptr ? KitShapeOf(owner->getCollisionShape()) : nullptr;
    if (shape == nullptr)
        return nullptr;
    material = shape->getMaterial();
    if (owner != wrap)
    {
        // The part and index still name the triangle here, so the material must be looked up
        // before the two lines below overwrite them.
        if (const BulletTriangleSource* triangles = TriangleSourceOf(*shape))
            material = triangles->GetTriangleMaterial(partId, index);
        partId = -1;
        index = owner->m_index;
    }
    return shape;
}

// Bullet calls this only for pairs where at least one object has CF_CUSTOM_MATERIAL_CALLBACK set.
// Without that flag the kit materials have no effect on the contact. When either side has no kit
// shape, the point keeps the friction and restitution Bullet gave it.
bool OnContactAdded(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int, int,
                    const btCollisionObjectWrapper* wrap1, int, int)
{
    NxMaterialIndex indexA = 0;
    NxMaterialIndex indexB = 0;
    NxShape* a = ContactSide(wrap0, point.m_partId0, point.m_index0, indexA);
    NxShape* b = ContactSide(wrap1, point.m_partId1, point.m_index1, indexB);
    if (a == nullptr || b == nullptr)
        return false;
    // Every point of a pair asks again: the scene keeps the answer per pair of materials.
    auto& scene = static_cast<BulletActor&>(a->getActor()).GetBulletScene();
    const BulletScene::PairMaterial combined = scene.GetPairMaterial(indexA, indexB);
    point.m_combinedFriction = combined.friction;
    point.m_combinedRestitution = combined.restitution;
    return true;
}

// First and coarsest filter: a pair refused here never reaches the dispatcher or the child
// callbacks. Objects without a kit actor in their user pointer pass. It holds a reference to the
// scene, so it must not be used after the scene is gone.
struct ActorPairFilter : btOverlapFilterCallback
{
    explicit ActorPairFilter(BulletScene& owner) : scene(owner) {}
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override
    {
        auto* object0 = static_cast<btCollisionObject*>(proxy0->m_clientObject);
        auto* object1 = static_cast<btCollisionObject*>(proxy1->m_clientObject);
        auto* a = static_cast<BulletActor*>(object0->getUserPointer());
        auto* b = static_cast<BulletActor*>(object1->getUserPointer());
        if (a == nullptr || b == nullptr)
            return true;
        return scene.ActorsMayCollide(*a, *b);
    }
    BulletScene& scene;
};

// Pairs of two shapes held directly by their bodies meet no compound callback: the same shape
// rules apply here, before each pair is processed.
class KitDispatcher : public btCollisionDispatcher
{
public:
    KitDispatcher(btCollisionConfiguration* configuration, BulletScene& owner)
        : btCollisionDispatcher(configuration), scene(owner)
    {
    }
    bool needsCollision(const btCollisionObject* body0, const btCollisionObject* body1) override
    {
        if (!btCollisionDispatcher::needsCollision(body0, body1))
            return false;
        // User index 2 packs the filter state of a body: flag bits plus the collision group in the
        // low bits. It lets most direct pairs be decided without touching the actors or their
        // shapes.
        const int filter0 = body0->getUserIndex2();
        const int filter1 = body1->getUserIndex2();
        if ((filter0 & filter1 & BulletActor::kDirectFilter) != 0)
        {
            // Neither is a trigger (direct shapes never are): the layers, the disabled actors,
            // then the ignore pairs, when there are any.
            if (((filter0 | filter1) & BulletActor::kCollisionOff) != 0)
                return false;
            const auto group0 = static_cast<NxCollisionGroup>(filter0 & BulletActor::kFilterGroupMask);
            const auto group1 = static_cast<NxCollisionGroup>(filter1 & BulletActor::kFilterGroupMask);
            // Bit n of a group's mask tells whether it collides with group n. With a mask of 8 for
            // group0 and group1 equal to 3, (8 >> 3) & 1 is 1 and the pair goes on.
            if (((scene.GetGroupCollisionMask(group0) >> group1) & 1u) == 0)
                return false;
            if (!scene.HasShapePairFlags())
                return true;
        }
        // Reached by direct pairs when pair flags exist, and by pairs where at least one body is
        // not direct. If either has no direct shape the pair is accepted, and its children are
        // filtered in ChildPairMayCollide.
        const auto* a = static_cast<const BulletActor*>(body0->getUserPointer());
        const auto* b = static_cast<const BulletActor*>(body1->getUserPointer());
        if (a == nullptr || b == nullptr || a->GetDirectShape() == nullptr || b->GetDirectShape() == nullptr)
            return true;
        return scene.ShapesMayCollide(*a->GetDirectShape(), *b->GetDirectShape());
    }

private:
    BulletScene& scene;
};

constexpr int kManifoldPoolSize = 1024;
constexpr int kCollisionAlgorithmPoolSize = 1024;

// These are global variables of Bullet, shared by every world, so the handlers find their scene
// through the shape's actor. Installing them again for another scene writes the same values. A
// body must stay below its sleep thresholds for 0.4 seconds before it may fall asleep.
void InstallBulletCallbacks()
{
    gCompoundChildShapePairCallback = &ChildPairMayCollide;
    gCompoundCompoundChildShapePairCallback = &ChildPairMayCollide;
    gContactAddedCallback = &OnContactAdded;
    gDeactivationTime = 0.4f;
}
} // namespace

// No Bullet object is made here; GetWorld builds them on first need.
BulletScene::BulletScene(BulletPhysicsSDK& sdk, const NxSceneDesc& desc, const KitReporter& reporter)
    : StoredScene(sdk, desc, reporter), m_BulletSDK(sdk)
{
}

BulletScene::~BulletScene()
{
    // Joints and actors leave the world, then the world goes before the rest it refers to.
    m_Joints.clear();
    // Actors go while the world still exists, because taking a body out of it needs a live world,
    // broadphase and dispatcher.
    m_Actors.clear();
    m_World.reset();
    m_Solver.reset();
    m_Broadphase.reset();
    m_Dispatcher.reset();
    m_Configuration.reset();
    // Slots from AllocateBodySlot point into these blocks, so they are freed only after the actors
    // and the world are gone.
    for (void* block : m_BodyBlocks)
        btAlignedFree(block);
}

namespace
{
// Rounds the size up to a multiple of 16, so that every slot in a 16-byte aligned block is aligned
// as well. A size of 700 would give 715 & ~15, which is 704.
constexpr size_t kBodySlotSize = (sizeof(btRigidBody) + 15) & ~static_cast<size_t>(15);
constexpr size_t kBodiesPerBlock = 64;
} // namespace

// Answers raw memory for one btRigidBody; the caller constructs the body in it. When no slot is
// free, a block of 64 is added, and blocks are kept until the scene is destroyed.
void* BulletScene::AllocateBodySlot()
{
    if (m_FreeBodySlots.empty())
    {
        auto* block = static_cast<char*>(btAlignedAlloc(kBodySlotSize * kBodiesPerBlock, 16));
        m_BodyBlocks.push_back(block);
        // Handed out from the block's start.
        for (size_t i = kBodiesPerBlock; i-- > 0;)
            m_FreeBodySlots.push_back(block + i * kBodySlotSize);
    }
    void* slot = m_FreeBodySlots.back();
    m_FreeBodySlots.pop_back();
    return slot;
}

// The body must already be destroyed, since no destructor runs here. The slot goes on the end of
// the list and is the next one handed out.
void BulletScene::FreeBodySlot(void* slot)
{
    m_FreeBodySlots.push_back(slot);
}

BulletScene::PairMaterial BulletScene::CombineMaterials(NxScene& scene, NxMaterialIndex a, NxMaterialIndex b)
{
    const NxMaterialDesc ma = MaterialOf(scene, a);
    const NxMaterialDesc mb = MaterialOf(scene, b);
    const NxCombineMode friction = Combine(ma.frictionCombineMode, mb.frictionCombineMode);
    const NxCombineMode restitution = Combine(ma.restitutionCombineMode, mb.restitutionCombineMode);
    // One material with the flag is enough to remove friction from the pair, whatever the combine
    // mode says.
    const bool noFriction = ((ma.flags | mb.flags) & NX_MF_DISABLE_FRICTION) != 0;
    PairMaterial combined;
    combined.friction = noFriction ? 0.0f : CombineValues(friction, ma.dynamicFriction, mb.dynamicFriction);
    // Restitution is held to 0..1, so two materials of 0.8 and 1.5 under the maximum mode give 1
    // and a bounce adds no energy.
    combined.restitution = std::clamp(CombineValues(restitution, ma.restitution, mb.restitution), 0.0f, 1.0f);
    return combined;
}

BulletScene::PairMaterial BulletScene::RememberPairMaterial(NxMaterialIndex a, NxMaterialIndex b)
{
    // A small table with one entry per slot: pairs that fall on the same slot overwrite each
    // other, which costs a new combination but no wrong answer, as the entry records both indices.
    // The order matters to the slot: (2, 3) hashes to 65 and (3, 2) to 95 before the modulo.
    PairMaterialEntry& entry = m_PairMaterials[(a * 31u + b) % kPairMaterialEntries];
    // The generation marks which state of the materials the result was made from, so that an entry
    // from before a material change can be told apart.
    entry.generation = GetMaterialGeneration();
    entry.a = a;
    entry.b = b;
    entry.combined = CombineMaterials(*this, a, b);
    return entry.combined;
}

// Builds the world on the first call and answers the same one afterwards. Actors made earlier
// exist only in m_Actors, because AddActorToWorld skips a missing world, and they are all added
// here.
btDiscreteDynamicsWorld& BulletScene::GetWorld()
{
    if (m_World == nullptr)
    {
        // The default pools hold 4096 manifolds and 4096 algorithms, every byte of which is
        // written when they are made (4.4 MB); past a pool's end Bullet takes the heap.
        btDefaultCollisionConstructionInfo pools;
        pools.m_defaultMaxPersistentManifoldPoolSize = kManifoldPoolSize;
        pools.m_defaultMaxCollisionAlgorithmPoolSize = kCollisionAlgorithmPoolSize;
        m_Configuration = std::make_unique<btDefaultCollisionConfiguration>(pools);
        m_Dispatcher = std::make_unique<KitDispatcher>(m_Configuration.get(), *this);
        m_Broadphase = std::make_unique<btDbvtBroadphase>();
        m_Solver = std::make_unique<btSequentialImpulseConstraintSolver>();
        m_World = std::make_unique<btDiscreteDynamicsWorld>(m_Dispatcher.get(), m_Broadphase.get(), m_Solver.get(),
                                                            m_Configuration.get());
        // The tick callback gets the scene back through the world's user info, which is the second
        // argument here.
        m_World->setInternalTickCallback(&BulletScene::OnInternalTick, this);
        m_World->setGravity(btVector3(m_Desc.gravity.x, m_Desc.gravity.y, m_Desc.gravity.z));
        // The filter must be in place before any body is added, because adding a body already
        // creates its overlapping pairs. Gravity comes first too, as addRigidBody passes the
        // world's gravity on to the body.
        m_Filter = std::make_unique<ActorPairFilter>(*this);
        m_World->getPairCache()->setOverlapFilterCallback(m_Filter.get());
        InstallBulletCallbacks();
        ApplyParameters();
        for (const auto& actor : m_Actors)
            m_World->addRigidBody(&actor->GetBody());
        AddJointsToWorld();
        BroadphaseChanged();
    }
    return *m_World;
}

void BulletScene::ApplyParameters()
{
    // The kit parameter and Bullet's threshold have opposite signs: a parameter of -2 gives a
    // threshold of 2. Without a world there is nothing to set, and GetWorld calls this again once
    // it exists.
    if (m_World != nullptr)
        m_World->getSolverInfo().m_restitutionVelocityThreshold = -m_BulletSDK.getParameter(NX_BOUNCE_THRESHOLD);
}

// Bullet calls this at the end of each step. The angular limit is read anew every time, so a
// changed parameter holds from the next tick without being pushed to the scenes.
void BulletScene::OnInternalTick(btDynamicsWorld* world, float timeStep)
{
    auto* scene = static_cast<BulletScene*>(world->getWorldUserInfo());
    ++scene->m_TickCount;
    scene->m_LastTickLength = timeStep;
    const float maxAngular = scene->m_BulletSDK.getParameter(NX_MAX_ANGULAR_VELOCITY);
    for (const auto& actor : scene->m_Actors)
        actor->AfterTick(timeStep, maxAngular);
}

void BulletScene::setGravity(const NxVec3& gravity)
{
    StoredScene::setGravity(gravity);
    // Bullet hands the new value only to awake bodies, so the loop below visits every dynamic
    // actor. It sets the disable flag to the value it already has, for the call's effect on the
    // body.
    if (m_World != nullptr)
        m_World->setGravity(btVector3(m_Desc.gravity.x, m_Desc.gravity.y, m_Desc.gravity.z));
    // Each body carries its own gravity (off for some).
    for (const auto& actor : m_Actors)
        if (actor->isDynamic())
            actor->readBodyFlag(NX_BF_DISABLE_GRAVITY) ? actor->raiseBodyFlag(NX_BF_DISABLE_GRAVITY)
                                                       : actor->clearBodyFlag(NX_BF_DISABLE_GRAVITY);
}

void BulletScene::simulate(float elapsedTime)
{
    if (!IsValidTimeStep(elapsedTime))
        return;
    btDiscreteDynamicsWorld& world = GetWorld();
    BroadphaseChanged();
    // A zero step moves nothing: it only refreshes the contacts and sends the reports.
    if (elapsedTime == 0.0f)
    {
        world.performDiscreteCollisionDetection();
        ++m_CollisionPassCount;
        GenerateReports(0.0f);
        return;
    }
    // With 0.05 s, a maxTimestep of 0.02 and a maxIter of 8, 2.5 rounds up to 3 steps of about
    // 0.0167 s. With a maxIter of 2 it becomes 2 steps of 0.025 s: the whole time is still
    // covered, in steps longer than maxTimestep. Limiting the value as a double keeps the cast to
    // int in range.
    const double steps = std::ceil(static_cast<double>(elapsedTime) / m_Desc.maxTimestep);
    const int count = static_cast<int>(std::max(1.0, std::min(steps, static_cast<double>(m_Desc.maxIter))));
    const float step = elapsedTime / static_cast<float>(count);
    // The largest solver count over the awake bodies.
    uint32_t iterations = 0;
    for (const auto& actor : m_Actors)
        if (actor->isDynamic() && !actor->isSleeping())
            iterations = std::max(iterations, actor->GetSolverIterationCount());
    // With every body asleep the count stays as the last call left it.
    if (iterations > 0)
        world.getSolverInfo().m_numIterations = static_cast<int>(iterations);
    // No sub-steps: Bullet runs exactly one step of the given length and interpolates nothing.
    for (int i = 0; i < count; ++i)
    {
        // Joints run on both sides of the world step; the flag tells the pass before it from the
        // pass after.
        StepJoints(step, true);
        StepWheels(step);
        world.stepSimulation(step, 0);
        StepJoints(step, false);
        // Cloth steps after the bodies, against their new poses.
        for (uint32_t c = 0; c < getNbCloths(); ++c)
            static_cast<KitCloth*>(getCloths()[c])->Simulate(step, m_Desc.gravity, this);
    }
    GenerateReports(elapsedTime);
}

// Everything is checked before the actor is built, so a refused descriptor leaves the scene
// unchanged. An actor with a body may have no shapes, a static one may not.
NxActor* BulletScene::createActor(const NxActorDesc& desc)
{
    if (!desc.isValid())
    {
        KIT_REPORT(m_Reporter, NXE_INVALID_PARAMETER, "NxScene::createActor: invalid descriptor");
        return nullptr;
    }
    for (const NxShapeDesc* shape : desc.shapes)
    {
        if (shape == nullptr || !shape->isValid())
        {
            KIT_REPORT(m_Reporter, NXE_INVALID_PARAMETER, "NxScene::createActor: invalid shape descriptor");
            return nullptr;
        }
    }
    if (desc.body == nullptr && desc.shapes.empty())
    {
        KIT_REPORT(m_Reporter, NXE_INVALID_PARAMETER, "NxScene::createActor: a static actor needs a shape");
        return nullptr;
    }
    m_Actors.push_back(std::make_unique<BulletActor>(*this, desc));
    m_Actors.back()->SetSerial(m_NextSerial++);
    return m_Actors.back().get();
}

void BulletScene::releaseActor(NxActor& actor)
{
    auto found = std::find_if(m_Actors.begin(), m_Actors.end(), [&](const auto& a) { return a.get() == &actor; });
    if (found == m_Actors.end())
    {
        KIT_REPORT(m_Reporter, NXE_INVALID_OPERATION, "NxScene::releaseActor: not an actor of this scene");
        return;
    }
    // The actor leaves the list at once but lives until this function returns, because the joints,
    // pairs and shapes handled below still refer to it.
    std::unique_ptr<BulletActor> released = std::move(*found);
    m_Actors.erase(found);
    DetachJointsOf(*released);
    // Its touching pairs end at the next report, with the actor marked deleted.
    for (auto it = m_Touching.begin(); it != m_Touching.end();)
    {
        if (it->first.first != &actor && it->first.second != &actor)
        {
            ++it;
            continue;
        }
        // The group flags are read now, while both actors exist; the pointer to the released one
        // is nulled right after.
        LostPair lost{{it->first.first, it->first.second},
                      getActorGroupPairFlags(it->first.first->getGroup(), it->first.second->getGroup())};
        for (BulletActor*& side : lost.actors)
            if (side == &actor)
                side = nullptr;
        m_LostPairs.push_back(lost);
        it = m_Touching.erase(it);
    }
    // Pairs lost earlier and still waiting to be reported may name this actor as well.
    for (LostPair& lost : m_LostPairs)
        for (BulletActor*& side : lost.actors)
            if (side == &actor)
                side = nullptr;
    // Contacts gathered but not yet delivered stay in the queue, with this side's actor and shapes
    // nulled and marked. A released actor on side 0 adds 8 to each point's flags, on side 1 it
    // adds 16.
    for (PendingContact& report : m_PendingContacts)
        for (int side = 0; side < 2; ++side)
            if (report.pair.actors[side] == &actor)
            {
                report.pair.actors[side] = nullptr;
                report.pair.isDeletedActor[side] = true;
                for (NxContactPoint& point : report.points)
                {
                    point.shapes[side] = nullptr;
                    point.flags |= side == 0 ? 8u : 16u;
                }
            }
    for (uint32_t i = 0; i < released->getNbShapes(); ++i)
        ForgetShape(*released->getShapes()[i]);
}

uint32_t BulletScene::getNbStaticShapes() const
{
    uint32_t count = 0;
    for (const auto& actor : m_Actors)
        if (!actor->isDynamic())
            count += actor->getNbShapes();
    return count;
}

uint32_t BulletScene::getNbDynamicShapes() const
{
    uint32_t count = 0;
    for (const auto& actor : m_Actors)
        if (actor->isDynamic())
            count += actor->getNbShapes();
    return count;
}

// The change is counted even without a world, so a scene filled before its first query gets its
// tree rebuilt by that query.
void BulletScene::AddActorToWorld(BulletActor& actor)
{
    ++m_TreeChanges;
    BroadphaseChanged();
    if (m_World != nullptr)
        m_World->addRigidBody(&actor.GetBody());
}

void BulletScene::RemoveActorFromWorld(BulletActor& actor)
{
    ++m_TreeChanges;
    BroadphaseChanged();
    if (m_World != nullptr)
        m_World->removeRigidBody(&actor.GetBody());
}

// Has to run before queries walk the broadphase. It also builds the world when nothing has been
// simulated yet. After 31 additions or removals the tree is left alone; the 32nd makes the next
// call rebuild it and start counting from zero.
void BulletScene::PrepareQueries()
{
    // Insertions alone leave the tree unbalanced until steps refine it; queries between
    // building a scene and its first steps would walk it at length.
    constexpr int kChangesBeforeRebuild = 32;
    btDiscreteDynamicsWorld& world = GetWorld();
    if (m_TreeChanges < kChangesBeforeRebuild)
        return;
    m_TreeChanges = 0;
    static_cast<btDbvtBroadphase*>(world.getBroadphase())->optimize();
    BroadphaseChanged();
}

// Drops the cached collision algorithms of the body's pairs, and their contacts with them, but
// keeps the pairs. The next pass makes new ones and asks the filters again. A body without a
// broadphase handle is not in the world and has no pairs.
void BulletScene::CleanPairsOf(btRigidBody& body)
{
    if (m_World != nullptr && body.getBroadphaseHandle() != nullptr)
        m_World->getPairCache()->cleanProxyFromPairs(body.getBroadphaseHandle(), m_Dispatcher.get());
}

// Refreshes the body's box in the broadphase at once, so that queries before the next step find it
// in its new place.
void BulletScene::UpdateStaticAabb(btRigidBody& body)
{
    if (m_World != nullptr && body.getBroadphaseHandle() != nullptr)
    {
        m_World->updateSingleAabb(&body);
        BroadphaseChanged();
    }
}

// Answers whether any shape of one actor could meet any of the other, by groups alone; the exact
// test per shape follows in ShapesMayCollide. If a has groups 1 and 3, maskA is 10; if b has group
// 2, maskB is 4. The pair passes when the mask of group 1 or of group 3 contains bit 2. An actor
// with an empty mask meets nothing.
bool BulletScene::ActorsMayCollide(const BulletActor& a, const BulletActor& b) const
{
    const bool aMoves = a.isDynamic();
    const bool bMoves = b.isDynamic();
    if (!aMoves && !bMoves)
        return false;
    if (a.readActorFlag(NX_AF_DISABLE_COLLISION) || b.readActorFlag(NX_AF_DISABLE_COLLISION))
        return false;
    const uint32_t maskA = a.GetSolidGroupMask();
    const uint32_t maskB = b.GetSolidGroupMask();
    for (uint32_t group = 0; group < 32; ++group)
        if ((maskA & (1u << group)) != 0 && (GetGroupCollisionMask(static_cast<NxCollisionGroup>(group)) & maskB) != 0)
            return true;
    return false;
}

// The full rule for two solid shapes, shared by the dispatcher and the compound callback. All four
// tests must pass, and swapping the shapes asks the same questions.
bool BulletScene::ShapesMayCollide(NxShape& a, NxShape& b)
{
    if (a.getFlag(NX_TRIGGER_ENABLE) || b.getFlag(NX_TRIGGER_ENABLE))
        return false;
    if (a.getActor().readActorFlag(NX_AF_DISABLE_COLLISION) || b.getActor().readActorFlag(NX_AF_DISABLE_COLLISION))
        return false;
    if (!getGroupCollisionFlag(a.getGroup(), b.getGroup()))
        return false;
    return (getShapePairFlags(a, b) & NX_IGNORE_PAIR) == 0;
}

// The first argument must be the trigger, since only the second is tested for being one.
bool BulletScene::TriggerMayTouch(NxShape& trigger, NxShape& other)
{
    // Two triggers never report to each other (our rule).
    if (other.getFlag(NX_TRIGGER_ENABLE))
        return false;
    if (!getGroupCollisionFlag(trigger.getGroup(), other.getGroup()))
        return false;
    return (getShapePairFlags(trigger, other) & NX_IGNORE_PAIR) == 0;
}

void BulletScene::setShapePairFlags(NxShape& shape1, NxShape& shape2, uint32_t flags)
{
    StoredScene::setShapePairFlags(shape1, shape2, flags);
    // Cached pairs were made under the old flags, so both actors drop theirs after the new flags
    // are stored.
    static_cast<BulletActor&>(shape1.getActor()).CleanPairs();
    static_cast<BulletActor&>(shape2.getActor()).CleanPairs();
}

void BulletScene::setGroupCollisionFlag(NxCollisionGroup group1, NxCollisionGroup group2, bool enable)
{
    StoredScene::setGroupCollisionFlag(group1, group2, enable);
    // Any actor may have shapes in either group, so the pairs of all of them are dropped; the cost
    // grows with the size of the scene.
    for (const auto& actor : m_Actors)
        actor->CleanPairs();
}

BulletPhysicsSDK::BulletPhysicsSDK(const NxPhysicsSDKDesc& desc, NxUserAllocator* allocator,
                                   NxUserOutputStream* stream)
    : StoredSDK(desc, stream)
{
    s_LiveSDK = this;
    // The hooks must be in place before Bullet allocates for this SDK, or a block could be freed
    // by an allocator that did not make it. With a null allocator Bullet keeps its own functions.
    if (allocator != nullptr)
    {
        s_BulletAllocator = allocator;
        btAlignedAllocSetCustom(&AllocateForBullet, &FreeForBullet);
        btAlignedAllocSetCustomAligned(&AllocateAlignedForBullet, &FreeForBullet);
    }
}

BulletPhysicsSDK::~BulletPhysicsSDK()
{
    // Every Bullet block was taken from the allocator; the worlds go before the hooks.
    ReleaseAllScenes();
    // Meshes go after the scenes, whose shapes wrap them, and before the hooks, which free their
    // Bullet memory.
    m_TriangleMeshes.clear();
    m_ConvexMeshes.clear();
    if (s_BulletAllocator != nullptr)
    {
        // Null makes Bullet return to its default functions.
        btAlignedAllocSetCustom(nullptr, nullptr);
        btAlignedAllocSetCustomAligned(nullptr, nullptr);
        s_BulletAllocator = nullptr;
    }
    s_LiveSDK = nullptr;
}

bool BulletPhysicsSDK::setParameter(NxParameter parameter, float value)
{
    if (!StoredSDK::setParameter(parameter, value))
        return false;
    // Only this parameter is copied into the worlds. A refused value returns above and reaches no
    // scene.
    if (parameter == NX_BOUNCE_THRESHOLD)
        for (uint32_t i = 0; i < getNbScenes(); ++i)
            static_cast<BulletScene*>(getScene(i))->ApplyParameters();
    return true;
}

NxScene* BulletPhysicsSDK::createScene(const NxSceneDesc& desc)
{
    if (!desc.isValid())
    {
        KIT_REPORT(m_Reporter, NXE_INVALID_PARAMETER, "NxPhysicsSDK::createScene: invalid descriptor");
        return nullptr;
    }
    return AddScene(std::make_unique<BulletScene>(*this, desc, m_Reporter));
}

// The version must match exactly. A reporter of its own is needed because the errors arise before
// there is an SDK to report through. The caller gets a raw pointer, and destroying that SDK makes
// room for the next one.
NxPhysicsSDK* BulletPhysicsKit::CreatePhysicsSDK(uint32_t version, NxUserAllocator* allocator,
                                                 NxUserOutputStream* outputStream, const NxPhysicsSDKDesc& desc)
{
    KitReporter reporter(outputStream);
    if (version != kPhysicsKitVersion)
    {
        KIT_REPORT(reporter, NXE_INVALID_PARAMETER, "CreatePhysicsSDK: unsupported kit version");
        return nullptr;
    }
    if (s_LiveSDK != nullptr)
    {
        KIT_REPORT(reporter, NXE_INVALID_OPERATION, "CreatePhysicsSDK: an SDK already exists");
        return nullptr;
    }
    return new BulletPhysicsSDK(desc, allocator, outputStream);
}

bool BulletPhysicsKit::InitCooking(NxUserAllocator* /*allocator*/, NxUserOutputStream* outputStream)
{
    // The stream is borrowed, not owned: it must stay alive until CloseCooking lets go of it. The
    // allocator is ignored, and the call always succeeds.
    m_CookingOutput = outputStream;
    return true;
}

void BulletPhysicsKit::CloseCooking()
{
    m_CookingOutput = nullptr;
}
