/*
 * Checks the physics manager against a kit that records the calls it receives, from start-up and
 * settings to body poses, queued events and cloth scenes. The fixture installs the kit, starts
 * physics, creates the manager and a time manager, and then clears the recording, so a test sees
 * only the calls it causes. Tests that look at start-up itself destroy the manager, shut physics
 * down and start again in that order. Many checks compare both ends, the value the manager returns
 * and the value or call that reached the kit.
 */
#include "Runtime/Dynamics/PhysicsManager.h"

#include "Platform/PhysicsKit/Fake/FakeJoints.h"
#include "Platform/PhysicsKit/NxConversions.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Dynamics/ErrorStream.h"
#include "Runtime/Graphics/Transform/TransformTestSupport.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/FieldRename.h"
#include "Runtime/Serialize/TypeTree.h"
#include "TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
// A rigid body as the manager sees it.
struct BodyDouble : PhysicsBody
{
    // Stores the pointers without owning what they point to. The node and the interpolation info
    // below point back at this object, so it must stay where it was created while the manager's
    // lists refer to it; a copy would carry links to the original.
    BodyDouble(NxActor* bodyActor, Transform* bodyTransform) : actor(bodyActor), transform(bodyTransform) {}
    NxActor* GetActor() override { return actor; }
    Transform* GetBodyTransform() override { return transform; }
    int GetInterpolate() const override { return interpolate; }
    bool GetPosePushed() const override { return posePushed; }

    NxActor* actor;
    Transform* transform;
    // The pose test uses 1 for drawing between the last two poses and 2 for drawing ahead by
    // velocity; 0 leaves the body out of both.
    int interpolate = 0;
    // When set, the fixed step leaves the transform as it is even though the actor is awake.
    bool posePushed = false;
    // Two separate memberships: this one files the body by hierarchy depth for the write-back
    // after a step, and the info's own node puts it into the list of interpolated bodies.
    PhysicsBodyNode node{this};
    InterpolationInfo info{this};
};

class PhysicsManagerTest : public TransformTest
{
protected:
    void SetUp() override
    {
        TransformTest::SetUp();
        // The kit must be installed before physics starts, because InitializePhysics creates its
        // SDK and scenes through it. The manager comes after that, since its constructor already
        // sets parameters on the kit.
        m_Kit.Install();
        InitializePhysics();
        m_Manager = NewTestObject<PhysicsManager>();
        m_Time = NewTestObject<TimeManager>();
        SetManagerInContext(kTimeManager, m_Time);
        m_Kit.ClearCalls();
    }
    void TearDown() override
    {
        SetManagerInContext(kTimeManager, nullptr);
        DestroySingleObject(m_Time);
        // Unregisters the manager only if it is still the one in the context; tests that create a
        // second manager may have changed the entry.
        if (GetManagerPtrFromContext(kPhysicsManager) == m_Manager)
            SetManagerInContext(kPhysicsManager, nullptr);
        DestroySingleObject(m_Manager);
        // Runs after the manager is gone and before the factory is removed, the reverse of SetUp.
        CleanupPhysics();
        SetPhysicsKitFactory(nullptr);
        TransformTest::TearDown();
    }

    // Looked up on each call instead of being stored, because a restart or RecreateScene replaces
    // the scene. A stored reference would then point at the old one.
    FakeScene& Scene() { return *static_cast<FakeScene*>(GetPhysicsScene()); }
    NxActor* MakeActor(const Vector3f& position, const Vector3f& velocity = Vector3f(),
                       const Vector3f& angular = Vector3f())
    {
        // Giving the actor a body description makes it dynamic. The description is a local, so the
        // kit can only use it during createActor.
        NxBodyDesc body;
        body.linearVelocity = ToNx(velocity);
        body.angularVelocity = ToNx(angular);
        NxActorDesc desc;
        desc.body = &body;
        desc.globalPose.t = ToNx(position);
        return Scene().createActor(desc);
    }
    // Last value the kit was given for a parameter.
    double LastParameter(int parameter) const
    {
        // Returned when the parameter was not set since the last ClearCalls; a value no test
        // expects, so a missing call fails the comparison. Later calls overwrite earlier ones.
        double value = -12345.0;
        for (const FakePhysicsKit::Call& call : m_Kit.Calls("NxPhysicsSDK::setParameter"))
            if (call.args[0] == parameter)
                value = call.args[1];
        return value;
    }

    FakePhysicsKit m_Kit;
    PhysicsManager* m_Manager = nullptr;
    TimeManager* m_Time = nullptr;
};
} // namespace

TEST_F(PhysicsManagerTest, SettingsMapOntoTheKitParameters)
{
    // Plain functions rather than member-function pointers: the undefined-behaviour sanitizer's
    // alignment check misreads gcc's unoptimised calls through the latter.
    struct Case
    {
        void (*set)(PhysicsManager&, float);
        float (*get)(const PhysicsManager&);
        float value;
        int parameter;
        float stored;
    };
    // Each row gives the value passed to the manager, the kit parameter number and the value the
    // kit must hold. Both sleep velocities are stored squared, 0.15 as 0.0225 and 0.3 as 0.09, and
    // the bounce threshold is stored negated, 2 as -2. The getters have to undo this.
    const Case cases[] = {
        {[](PhysicsManager& m, float v) { m.SetMinPenetrationForPenalty(v); },
         [](const PhysicsManager& m) { return m.GetMinPenetrationForPenalty(); }, 0.05f, 1, 0.05f},
        {[](PhysicsManager& m, float v) { m.SetSleepVelocity(v); },
         [](const PhysicsManager& m) { return m.GetSleepVelocity(); }, 0.15f, 2, 0.15f * 0.15f},
        {[](PhysicsManager& m, float v) { m.SetSleepAngularVelocity(v); },
         [](const PhysicsManager& m) { return m.GetSleepAngularVelocity(); }, 0.3f, 3, 0.3f * 0.3f},
        {[](PhysicsManager& m, float v) { m.SetBounceThreshold(v); },
         [](const PhysicsManager& m) { return m.GetBounceThreshold(); }, 2.0f, 4, -2.0f},
        {[](PhysicsManager& m, float v) { m.SetMaxAngularVelocity(v); },
         [](const PhysicsManager& m) { return m.GetMaxAngularVelocity(); }, 9.0f, 7, 9.0f},
    };
    for (const Case& c : cases)
    {
        c.set(*m_Manager, c.value);
        // Three checks for one setting: the recorded call, the kit's current value, and the
        // manager's getter, which must return the number originally passed in.
        EXPECT_FLOAT_EQ(static_cast<float>(LastParameter(c.parameter)), c.stored) << c.parameter;
        EXPECT_FLOAT_EQ(GetPhysicsSDK()->getParameter(static_cast<NxParameter>(c.parameter)), c.stored);
        EXPECT_FLOAT_EQ(c.get(*m_Manager), c.value) << c.parameter;
    }
    // The count is clamped to 1 to 100, so 0 becomes 1 and 250 becomes 100, while 12 is kept.
    m_Manager->SetSolverIterationCount(0);
    EXPECT_EQ(m_Manager->GetSolverIterationCount(), 1);
    m_Manager->SetSolverIterationCount(250);
    EXPECT_EQ(m_Manager->GetSolverIterationCount(), 100);
    m_Manager->SetSolverIterationCount(12);
    EXPECT_EQ(m_Manager->GetSolverIterationCount(), 12);
}

TEST_F(PhysicsManagerTest, ConstructionSetsTheFixedParametersAndInstallsTheReports)
{
    m_Kit.ClearCalls();
    // A second manager is built on the running scene, so the calls recorded here are those of its
    // constructor alone.
    PhysicsManager* other = NewTestObject<PhysicsManager>();
    EXPECT_EQ(LastParameter(1), static_cast<double>(0.01f));
    EXPECT_EQ(LastParameter(8), 1.0);
    EXPECT_EQ(LastParameter(73), static_cast<double>(0.01f));
    NxMaterialDesc material;
    Scene().getMaterialFromIndex(0)->saveToDesc(material);
    EXPECT_FLOAT_EQ(material.dynamicFriction, 0.6f);
    EXPECT_FLOAT_EQ(material.staticFriction, 0.6f);
    EXPECT_NE(Scene().getUserTriggerReport(), nullptr);
    EXPECT_NE(Scene().getUserContactReport(), nullptr);
    EXPECT_NE(Scene().getUserNotify(), nullptr);
    EXPECT_EQ(other->GetColliderClassIDs(), (std::vector<int>{64, 65, 135, 136, 140, 143, 146, 154}));
    DestroySingleObject(other);
    // Destroying the manager takes its reports out of the scene; left in place, they would be
    // called on an object that no longer exists.
    EXPECT_EQ(Scene().getUserTriggerReport(), nullptr);
    EXPECT_EQ(Scene().getUserNotify(), nullptr);
}

TEST_F(PhysicsManagerTest, LayerCollisionsStaySymmetricAndRefuseOutOfRangeLayers)
{
    LogCapture log;
    const std::vector<uint32_t> before = m_Manager->GetLayerCollisionMatrix();
    // Valid layers are 0 to 31, although the message says 32. The value 32 itself is refused,
    // since the matrix has one 32-bit word for a row and no bit for it.
    m_Manager->IgnoreLayerCollision(-1, 3, true);
    m_Manager->IgnoreLayerCollision(32, 3, true);
    EXPECT_FALSE(m_Manager->GetIgnoreLayerCollision(40, 1));
    EXPECT_EQ(m_Manager->GetLayerCollisionMatrix(), before);
    // A refused call must stop before both the matrix and the scene. The three bad calls, with -1,
    // 32 and 40, give one error each.
    EXPECT_EQ(m_Kit.Count("NxScene::setGroupCollisionFlag"), 0);
    int errors = 0;
    for (const LogCapture::Entry& entry : log.Entries())
        if (entry.message == "layer numbers must be between 0 and 32" && entry.mode == kLogModeError)
            ++errors;
    EXPECT_EQ(errors, 3);

    m_Manager->IgnoreLayerCollision(3, 5, true);
    // A cleared bit means that the pair is ignored. Ignoring 3 and 5 clears bit 5 in row 3 and bit
    // 3 in row 5, giving 0xffffffdf and 0xfffffff7. Both rows change together, so the order of the
    // layers does not matter.
    EXPECT_EQ(m_Manager->GetLayerCollisionMatrix()[3], ~(1u << 5));
    EXPECT_EQ(m_Manager->GetLayerCollisionMatrix()[5], ~(1u << 3));
    EXPECT_TRUE(m_Manager->GetIgnoreLayerCollision(3, 5));
    EXPECT_TRUE(m_Manager->GetIgnoreLayerCollision(5, 3));
    // Undone with the layers swapped; the matrix has to return exactly to where it began.
    m_Manager->IgnoreLayerCollision(5, 3, false);
    EXPECT_EQ(m_Manager->GetLayerCollisionMatrix(), before);
    EXPECT_FALSE(m_Manager->GetIgnoreLayerCollision(3, 5));
}

TEST_F(PhysicsManagerTest, StartUpCreatesTheScenesWithTheirSettings)
{
    // A second start-up on a fresh kit, recorded from the beginning.
    DestroySingleObject(m_Manager);
    m_Manager = nullptr;
    CleanupPhysics();
    m_Kit.ClearCalls();
    InitializePhysics();
    m_Manager = NewTestObject<PhysicsManager>();

    const FakePhysicsKit::Call sdk = m_Kit.Calls("CreatePhysicsSDK").at(0);
    EXPECT_EQ(sdk.args[0], static_cast<double>(kPhysicsKitVersion));
    EXPECT_EQ(sdk.args[1], 1.0);
    // The recorded description is held in a std::any, and the cast throws unless it was stored as
    // exactly this type.
    const auto words = std::any_cast<NxPhysicsSDKDesc>(sdk.desc);
    EXPECT_EQ(words.pageSize, 65536u);
    EXPECT_EQ(words.pageCount, 256u);
    EXPECT_EQ(words.convexLimit, 2048u);
    EXPECT_EQ(words.threadMask, 0u);
    EXPECT_EQ(words.flags, 1u << 31);
    EXPECT_EQ(words.heapSize, 128u);
    EXPECT_EQ(words.cacheSize, 0xffffffffu);
    // Cooking without an allocator, with the error stream.
    EXPECT_EQ(m_Kit.Calls("InitCooking").at(0).args, (std::vector<double>{0.0, 1.0}));
    EXPECT_EQ(LastParameter(98), 0.0);

    const std::vector<FakePhysicsKit::Call> scenes = m_Kit.Calls("NxPhysicsSDK::createScene");
    // One is the scene that is simulated, the other the inactive scene. Neither may step on a
    // thread of its own.
    ASSERT_EQ(scenes.size(), 2u);
    for (const FakePhysicsKit::Call& call : scenes)
        EXPECT_EQ(std::any_cast<NxSceneDesc>(call.desc).flags & NX_SF_SIMULATE_SEPARATE_THREAD, 0u);
    NxVec3 gravity;
    Scene().getGravity(gravity);
    EXPECT_EQ(gravity, NxVec3(0.0f, -9.81f, 0.0f));
    float maxTimestep = 0.0f;
    uint32_t maxIter = 0;
    NxTimeStepMethod method = NX_TIMESTEP_FIXED;
    Scene().getTiming(maxTimestep, maxIter, method);
    EXPECT_EQ(maxTimestep, 1.0f);
    EXPECT_EQ(maxIter, 8u);
    EXPECT_EQ(method, NX_TIMESTEP_VARIABLE);

    // The table is symmetric, so (0, 1) and (1, 0) both give 6. A pair involving group 2 gives 14,
    // and group 0 with itself gives 0.
    const uint32_t expected[3][3] = {{0, 6, 14}, {6, 6, 14}, {14, 14, 14}};
    for (NxActorGroup i = 0; i < 3; ++i)
        for (NxActorGroup j = 0; j < 3; ++j)
            EXPECT_EQ(Scene().getActorGroupPairFlags(i, j), expected[i][j]) << i << "," << j;
    // Group 3 with itself: cleared at creation, then set again by the default matrix.
    const std::vector<FakePhysicsKit::Call> groupFlags = m_Kit.Calls("NxScene::setGroupCollisionFlag");
    ASSERT_FALSE(groupFlags.empty());
    EXPECT_EQ(groupFlags[0].args, (std::vector<double>{3, 3, 0}));

    const std::vector<FakePhysicsKit::Call> materials = m_Kit.Calls("NxScene::createMaterial");
    ASSERT_EQ(materials.size(), 2u);
    EXPECT_EQ(std::any_cast<NxMaterialDesc>(materials[0].desc).flags, 0u);
    EXPECT_EQ(std::any_cast<NxMaterialDesc>(materials[1].desc).flags, static_cast<uint32_t>(NX_MF_DISABLE_FRICTION));
    ASSERT_NE(Scene().getMaterialFromIndex(2), nullptr);
    EXPECT_EQ(Scene().getMaterialFromIndex(2)->getMaterialIndex(), 2);

    // The counts fit four slots for a processor with an upper limit of 32: 2 gives 8, 8 gives 32,
    // and 16 would give 64 but stays at 32. A single processor gets just one slot.
    const std::pair<int, int> slots[] = {{1, 1}, {2, 8}, {8, 32}, {16, 32}};
    for (const auto& [processors, count] : slots)
        EXPECT_EQ(ClothSceneSlotCount(processors), count) << processors;
    for (NxScene* slot : GetClothSceneSlots())
        EXPECT_EQ(slot, nullptr);
}

TEST_F(PhysicsManagerTest, AFailedSDKLogsOnceAndMakesNoScene)
{
    DestroySingleObject(m_Manager);
    m_Manager = nullptr;
    CleanupPhysics();
    m_Kit.ClearCalls();
    // The failure is switched on before start-up and must end it early: no scene, no cooking, and
    // a single fatal message instead of one for each part that could not be created.
    m_Kit.failCreateSDK = true;
    LogCapture log;
    InitializePhysics();
    EXPECT_EQ(GetPhysicsSDK(), nullptr);
    EXPECT_EQ(GetPhysicsScene(), nullptr);
    EXPECT_EQ(m_Kit.Count("NxPhysicsSDK::createScene"), 0);
    EXPECT_EQ(m_Kit.Count("InitCooking"), 0);
    const std::vector<LogCapture::Entry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "Couldn't load physics");
    EXPECT_EQ(entries[0].mode, kLogModeFatal);

    // Without a kit the settings answer without touching it.
    m_Manager = NewTestObject<PhysicsManager>();
    // Answered from the manager's own side, as there is no SDK to ask. The sleep velocity below
    // likewise comes back exactly as it was set, without the squaring that the kit's form needs.
    EXPECT_EQ(m_Manager->GetMinPenetrationForPenalty(), 1.0f);
    m_Manager->SetSleepVelocity(0.4f);
    EXPECT_EQ(m_Manager->GetSleepVelocity(), 0.4f);
    // Stepping with no scene has to return quietly, for a fixed step as well as for an immediate
    // one.
    m_Manager->FixedSimulationStep();
    m_Manager->SimulateImmediate(0.0f);
    EXPECT_EQ(m_Manager->GetClothScene(), nullptr);
    EXPECT_FALSE(m_Manager->GetIgnoreLayerCollision(1, 2));

    // Cooking that fails says so with its own text and start-up goes on.
    m_Kit.failCreateSDK = false;
    m_Kit.failInitCooking = true;
    LogCapture cooking;
    InitializePhysics();
    ASSERT_EQ(cooking.Entries().size(), 1u);
    EXPECT_EQ(cooking.Entries()[0].message, "Couldn't load physics ");
    // Failed cooking is not fatal to start-up: the scenes still exist, so shapes that need no
    // cooked mesh can be used.
    EXPECT_NE(GetPhysicsScene(), nullptr);
}

TEST_F(PhysicsManagerTest, SettingsWriteAndReadBackAndOldOrShortDataIsMended)
{
    m_Manager->SetGravity(Vector3f(1.0f, -2.0f, 3.0f));
    m_Manager->SetBounceThreshold(3.5f);
    m_Manager->SetSleepVelocity(0.25f);
    m_Manager->SetSleepAngularVelocity(0.5f);
    m_Manager->SetMaxAngularVelocity(11.0f);
    m_Manager->SetMinPenetrationForPenalty(0.02f);
    m_Manager->SetSolverIterationCount(9);
    m_Manager->IgnoreLayerCollision(2, 7, true);
    const std::vector<uint8_t> bytes = WriteObject(*m_Manager);

    // A different kit state, then the bytes read back.
    GetPhysicsSDK()->setParameter(NX_BOUNCE_THRESHOLD, -1.0f);
    PhysicsManager* read = NewTestObject<PhysicsManager>();
    // The result is the number of bytes consumed. Matching the full size shows that writing and
    // reading agree on the layout to the last field.
    EXPECT_EQ(ReadObject(bytes, *read), bytes.size());
    EXPECT_EQ(read->GetGravity(), Vector3f(1.0f, -2.0f, 3.0f));
    EXPECT_FLOAT_EQ(read->GetBounceThreshold(), 3.5f);
    EXPECT_FLOAT_EQ(read->GetSleepVelocity(), 0.25f);
    EXPECT_FLOAT_EQ(read->GetSleepAngularVelocity(), 0.5f);
    EXPECT_FLOAT_EQ(read->GetMaxAngularVelocity(), 11.0f);
    EXPECT_FLOAT_EQ(read->GetMinPenetrationForPenalty(), 0.02f);
    EXPECT_EQ(read->GetSolverIterationCount(), 9);
    EXPECT_TRUE(read->GetRaycastsHitTriggers());
    EXPECT_EQ(read->GetLayerCollisionMatrix(), m_Manager->GetLayerCollisionMatrix());

    // Stored under the old name, the bounce threshold still reads into the new field.
    const std::set<std::string>* renames = GetFieldRenames("PhysicsManager", "m_BounceThreshold");
    ASSERT_NE(renames, nullptr);
    EXPECT_EQ(renames->count("m_BounceTreshold"), 1u);

    // A matrix of 20 rows: 32 after reading, the missing rows colliding with everything, and
    // every row reaches the scene once loaded.
    std::vector<uint8_t> shortMatrix(bytes.begin(), bytes.end() - 4 - 32 * 4);
    const uint32_t rows = 20;
    for (int i = 0; i < 4; ++i)
        shortMatrix.push_back(static_cast<uint8_t>(rows >> (8 * i)));
    for (uint32_t row = 0; row < rows; ++row)
        for (int i = 0; i < 4; ++i)
            shortMatrix.push_back(static_cast<uint8_t>((row == 2 ? ~(1u << 7) : row == 7 ? ~(1u << 2) : ~0u) >> (8 * i)));
    PhysicsManager* mended = NewTestObject<PhysicsManager>();
    EXPECT_EQ(ReadObject(shortMatrix, *mended), shortMatrix.size());
    ASSERT_EQ(mended->GetLayerCollisionMatrix().size(), 32u);
    for (uint32_t row = 20; row < 32; ++row)
        EXPECT_EQ(mended->GetLayerCollisionMatrix()[row], 0xffffffffu) << row;
    // Reading only fills the matrix; this step hands it to the scene. The pair 25 and 31 lies in
    // the rows that were added, so it must collide.
    mended->AfterLoad(1);
    EXPECT_TRUE(mended->GetIgnoreLayerCollision(2, 7));
    EXPECT_FALSE(mended->GetIgnoreLayerCollision(3, 3));
    EXPECT_FALSE(mended->GetIgnoreLayerCollision(25, 31));
    DestroySingleObject(mended);
    DestroySingleObject(read);
}

TEST_F(PhysicsManagerTest, ColliderTransformMessagesAreSwitchedOffAndOn)
{
    MessageHandler& handler = GetMessageHandler();
    PhysicsManager* manager = NewTestObject<PhysicsManager>();
    ASSERT_EQ(manager->GetColliderClassIDs(), (std::vector<int>{64, 65, 135, 136, 140, 143, 146, 154}));
    manager->SetCollidersMovedNotification(true);
    // 65 stands in the list of collider class IDs checked above, and 219 does not. The switch
    // therefore has to change the first and leave the second alone.
    EXPECT_TRUE(handler.IsSupported(65, kOnTransformChanged.messageID));
    manager->SetCollidersMovedNotification(false);
    EXPECT_FALSE(handler.IsSupported(65, kOnTransformChanged.messageID));
    EXPECT_FALSE(manager->GetCollidersMovedNotification());
    // Other classes keep their bits.
    EXPECT_TRUE(handler.IsSupported(219, kOnTransformChanged.messageID));
    manager->SetCollidersMovedNotification(true);
    EXPECT_TRUE(handler.IsSupported(65, kOnTransformChanged.messageID));
    DestroySingleObject(manager);
}

TEST(PhysicsErrorStream, DropsDebugWarningsAndLogsTheRestWithFileAndLine)
{
    LogCapture log;
    ErrorStream stream;
    stream.reportError(NXE_DB_WARNING, "chatter", "kit.cpp", 10);
    stream.reportError(NXE_INVALID_PARAMETER, "bad value", "kit.cpp", 42);
    // The answer tells the kit to carry on after a failed assertion instead of stopping the
    // program.
    EXPECT_EQ(stream.reportAssertViolation("broken", "kit.cpp", 7), NX_AR_CONTINUE);
    stream.print("hello");
    const std::vector<LogCapture::Entry> entries = log.Entries();
    // Four reports give three entries, because the debug warning is dropped. The order of the rest
    // is kept: error, assertion, plain print.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].message, "bad value");
    EXPECT_EQ(entries[0].mode, kLogModeError);
    EXPECT_NE(log.Console().find("kit.cpp"), std::string::npos);
    EXPECT_NE(log.Console().find("42"), std::string::npos);
    EXPECT_EQ(log.Console().find("chatter"), std::string::npos);
    EXPECT_EQ(entries[1].mode, kLogModeAssert);
    EXPECT_EQ(entries[2].message, "hello");
    EXPECT_EQ(entries[2].mode, kLogModeLog);
}

TEST_F(PhysicsManagerTest, FixedStepWritesAwakeBodiesBackParentsFirst)
{
    Transform* root = MakeTransform("root");
    Transform* child = MakeTransform("child", root);
    Transform* grandchild = MakeTransform("grandchild", child);
    BodyDouble rootBody(MakeActor(Vector3f(10, 0, 0)), root);
    BodyDouble childBody(MakeActor(Vector3f(10, 5, 0)), child);
    BodyDouble grandchildBody(MakeActor(Vector3f(10, 5, 7)), grandchild);
    // Filed children first: the depth lists, not the filing order, decide.
    m_Manager->AddRigidbodyAtDepth(grandchild->GetHierarchyDepth(), grandchildBody.node);
    m_Manager->AddRigidbodyAtDepth(child->GetHierarchyDepth(), childBody.node);
    m_Manager->AddRigidbodyAtDepth(root->GetHierarchyDepth(), rootBody.node);

    Transform* sleeper = MakeTransform("sleeper");
    BodyDouble sleepingBody(MakeActor(Vector3f(1, 1, 1)), sleeper);
    // A sleeping actor has not moved, so its transform is left at the origin although the actor
    // sits at (1, 1, 1). The pushed body below is skipped for its flag instead.
    sleepingBody.actor->putToSleep();
    m_Manager->AddRigidbodyAtDepth(0, sleepingBody.node);
    Transform* pushed = MakeTransform("pushed");
    BodyDouble pushedBody(MakeActor(Vector3f(2, 2, 2)), pushed);
    pushedBody.posePushed = true;
    m_Manager->AddRigidbodyAtDepth(0, pushedBody.node);

    // Creating the actors and putting one to sleep may be recorded too; clearing here leaves just
    // the calls of the step for the exact comparison below.
    m_Kit.ClearCalls();
    m_Manager->FixedSimulationStep();
    EXPECT_TRUE(Near(root->GetPosition(), Vector3f(10, 0, 0)));
    EXPECT_TRUE(Near(child->GetPosition(), Vector3f(10, 5, 0)));
    EXPECT_TRUE(Near(grandchild->GetPosition(), Vector3f(10, 5, 7)));
    EXPECT_TRUE(Near(sleeper->GetPosition(), Vector3f()));
    EXPECT_TRUE(Near(pushed->GetPosition(), Vector3f()));

    // The step itself: inactive scene flushed, then simulate by the fixed delta, flush, fetch.
    std::vector<std::string> calls;
    for (const FakePhysicsKit::Call& call : m_Kit.Calls())
        calls.push_back(call.name);
    EXPECT_EQ(calls, (std::vector<std::string>{"NxScene::flushCaches", "NxScene::simulate", "NxScene::flushStream",
                                               "NxScene::fetchResults"}));
    EXPECT_FLOAT_EQ(static_cast<float>(m_Kit.Calls("NxScene::simulate")[0].args[0]), 0.02f);
    EXPECT_EQ(m_Kit.Calls("NxScene::flushCaches")[0].object, GetInactivePhysicsScene());
    // The notification has to be on again when the step returns, and immediate destruction
    // allowed. Otherwise colliders would miss later transform changes made by scripts.
    EXPECT_TRUE(m_Manager->GetCollidersMovedNotification());
    EXPECT_FALSE(IsImmediateDestructionBlocked());
}

TEST_F(PhysicsManagerTest, TooDeepBodiesJoinTheLastList)
{
    Transform* deep = MakeTransform("deep");
    BodyDouble body(MakeActor(Vector3f(4, 0, 0)), deep);
    LogCapture log;
    m_Manager->AddRigidbodyAtDepth(70, body.node);
    // Depth 62 is accepted without a message, so the single entry must come from depth 70.
    m_Manager->AddRigidbodyAtDepth(62, body.node);
    const std::vector<LogCapture::Entry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message,
              "Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange");
    EXPECT_EQ(entries[0].mode, kLogModeError);
    // Filed once more with the excessive depth, so the body sits in the last list when the step
    // runs. The body is still written back; only its order among other deep bodies is given up.
    m_Manager->AddRigidbodyAtDepth(70, body.node);
    m_Manager->FixedSimulationStep();
    EXPECT_TRUE(Near(deep->GetPosition(), Vector3f(4, 0, 0)));
}

TEST_F(PhysicsManagerTest, DrawnPosesInterpolateAndExtrapolate)
{
    Transform* lerped = MakeTransform("lerped");
    BodyDouble lerpBody(MakeActor(Vector3f(0, 0, 0)), lerped);
    lerpBody.interpolate = 1;
    Transform* ahead = MakeTransform("ahead");
    // Moves at 1 unit a second along x and turns by pi radians, 180 degrees, a second about y.
    // Both rates are needed for drawing it ahead.
    BodyDouble aheadBody(MakeActor(Vector3f(5, 0, 0), Vector3f(1, 0, 0), Vector3f(0, kPI, 0)), ahead);
    aheadBody.interpolate = 2;
    m_Manager->GetInterpolatedBodies().PushBack(lerpBody.info.node);
    m_Manager->GetInterpolatedBodies().PushBack(aheadBody.info.node);

    // The step records the previous pose; then the kit moves the body on.
    m_Manager->FixedSimulationStep();
    // Once a step has recorded a previous pose the body may be interpolated; a body added later
    // has no such pose yet.
    EXPECT_EQ(lerpBody.info.disabled, 0);
    lerpBody.actor->setGlobalPosition(NxVec3(2, 0, 0));
    lerpBody.actor->setGlobalOrientationQuat(ToNx(AboutY(90)));

    // Added after the step: still reset, so left alone.
    Transform* fresh = MakeTransform("fresh");
    BodyDouble freshBody(MakeActor(Vector3f(9, 9, 9)), fresh);
    freshBody.interpolate = 1;
    m_Manager->GetInterpolatedBodies().PushBack(freshBody.info.node);

    // Half of the 0.02 fixed step has passed, so the factor is 0.01 / 0.02 = 0.5. The position
    // lies halfway from 0 to 2, and the rotation halfway to 90 degrees.
    m_Time->SetTime(0.01);
    m_Manager->InterpolateBodies();
    EXPECT_TRUE(Near(lerped->GetPosition(), Vector3f(1, 0, 0)));
    EXPECT_TRUE(NearRotation(lerped->GetRotation(), AboutY(45)));
    EXPECT_TRUE(Near(fresh->GetPosition(), Vector3f()));

    // A tenth of a second ahead gives x = 5 + 1 * 0.1 = 5.1 and a turn of 180 * 0.1 = 18 degrees.
    // For the other body the factor would be 0.1 / 0.02 = 5 and is cut to 1.
    m_Time->SetTime(0.1);
    m_Manager->InterpolateBodies();
    EXPECT_TRUE(Near(ahead->GetPosition(), Vector3f(5.1f, 0, 0)));
    EXPECT_TRUE(NearRotation(ahead->GetRotation(), AboutY(18)));
    // Interpolation is capped at the simulated pose.
    EXPECT_TRUE(Near(lerped->GetPosition(), Vector3f(2, 0, 0)));
    EXPECT_TRUE(m_Manager->GetCollidersMovedNotification());

    // Before the next step the scripts see the simulated pose again.
    lerped->SetPosition(Vector3f(7, 7, 7));
    // Copies the actor's pose over whatever the transform holds, so the value set just before,
    // like a drawn in-between pose, does not reach the next step.
    m_Manager->SyncBodiesToTransforms();
    EXPECT_TRUE(Near(lerped->GetPosition(), Vector3f(2, 0, 0)));
}

TEST(PhysicsInterpolation, ElapsedTimeStaysExactInLongRuns)
{
    float elapsed = 0.0f;
    // The times are subtracted as doubles and only the small difference becomes a float: 0.01 /
    // 0.02 = 0.5, even after ten hours.
    EXPECT_NEAR(CalculateInterpolationFactor(36000.01, 36000.0, 0.02f, elapsed), 0.5f, 1e-3f);
    EXPECT_NEAR(elapsed, 0.01f, 1e-5f);
    // Subtracting after conversion to float would have lost the step.
    EXPECT_GT(std::fabs(static_cast<float>(36000.01) - static_cast<float>(36000.0) - 0.01f), 1e-3f);
    // The factor stays between 0 and 1. A time before the step gives 0, one second after it gives
    // 1 rather than 50, and a step length of zero gives 1 without dividing by it.
    EXPECT_EQ(CalculateInterpolationFactor(1.0, 2.0, 0.02f, elapsed), 0.0f);
    EXPECT_EQ(CalculateInterpolationFactor(2.0, 1.0, 0.02f, elapsed), 1.0f);
    EXPECT_EQ(CalculateInterpolationFactor(1.01, 1.0, 0.0f, elapsed), 1.0f);
}

TEST_F(PhysicsManagerTest, ZeroTimeStepsQueueReportsForTheNextFixedStep)
{
    NxActor* actor = MakeActor(Vector3f());
    FakeShape trigger(*actor, nullptr);
    FakeShape other(*actor, nullptr);
    FakeJoint joint(Scene(), nullptr);
    // One trigger, one joint break and one contact are queued in the scene, to be delivered to the
    // manager's reports when it is simulated.
    Scene().QueueTrigger(trigger, other, NX_TRIGGER_ON_ENTER);
    Scene().QueueJointBreak(12.0f, joint);
    NxContactPair pair;
    pair.actors[0] = actor;
    pair.sumNormalForce = NxVec3(0, 3, 0);
    Scene().QueueContact(pair, NX_NOTIFY_ON_START_TOUCH);

    m_Kit.ClearCalls();
    // Three zero-length steps must neither lose nor repeat the events: each list below holds
    // exactly one record. They stay there, because only the fixed step works through the lists and
    // empties them.
    for (int frame = 0; frame < 3; ++frame)
        m_Manager->SimulateImmediate(0.0f);
    EXPECT_EQ(m_Kit.Count("NxScene::simulate"), 3);
    for (const FakePhysicsKit::Call& call : m_Kit.Calls("NxScene::simulate"))
        EXPECT_EQ(call.args[0], 0.0);
    ASSERT_EQ(m_Manager->GetTriggerRecords().size(), 1u);
    EXPECT_EQ(m_Manager->GetTriggerRecords()[0].status, 1);
    ASSERT_EQ(m_Manager->GetCollisionRecords().size(), 1u);
    EXPECT_EQ(m_Manager->GetCollisionRecords()[0].events, 2u);
    EXPECT_EQ(m_Manager->GetCollisionRecords()[0].normalForceSum, Vector3f(0, 3, 0));
    ASSERT_EQ(m_Manager->GetJointBreakRecords().size(), 1u);
    EXPECT_EQ(m_Manager->GetJointBreakRecords()[0].breakingForce, 12.0f);

    m_Manager->FixedSimulationStep();
    EXPECT_TRUE(m_Manager->GetTriggerRecords().empty());
    EXPECT_TRUE(m_Manager->GetCollisionRecords().empty());
    EXPECT_TRUE(m_Manager->GetJointBreakRecords().empty());
}

TEST_F(PhysicsManagerTest, ClothGoesToTheLightestSceneAndEmptyScenesAreReleased)
{
    std::vector<NxScene*>& slots = GetClothSceneSlots();
    // Fixes the number of slots at 8, so the test does not depend on how many processors the
    // machine has.
    slots.assign(8, nullptr);
    FakeScene* first = static_cast<FakeScene*>(m_Manager->GetClothScene());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, slots[0]);
    EXPECT_EQ(slots[1], nullptr);
    // The first scene now carries a load, so the next request goes on to the empty slot 1 and
    // creates a scene there instead of adding to this one.
    first->AddCloth(100);
    FakeScene* second = static_cast<FakeScene*>(m_Manager->GetClothScene());
    ASSERT_EQ(second, slots[1]);
    second->AddCloth(50);
    FakeScene* third = static_cast<FakeScene*>(m_Manager->GetClothScene());
    ASSERT_EQ(third, slots[2]);
    third->AddCloth(0);
    // An empty-load scene wins and ends the walk.
    EXPECT_EQ(m_Manager->GetClothScene(), third);
    EXPECT_EQ(slots[3], nullptr);
    NxVec3 gravity;
    third->getGravity(gravity);
    EXPECT_EQ(gravity, NxVec3(0.0f, -9.81f, 0.0f));

    // No frame time yet: skinning runs but the scenes are not stepped.
    // Static for the capture-less hooks; counted from 0 in every run of the case.
    static int skinned;
    static int uploaded;
    skinned = 0;
    uploaded = 0;
    PhysicsSkinningHooks hooks;
    // Adds 100 when called for all meshes and 1 otherwise, so a total of 1 proves a single call
    // with false.
    hooks.updateAllSkinnedMeshes = [](bool all) { skinned += all ? 100 : 1; };
    hooks.uploadSkinnedVertices = [] { ++uploaded; };
    SetPhysicsSkinningHooks(hooks);
    // Setting the same time twice makes the frame time 0.
    m_Time->SetTime(0.5);
    m_Time->SetTime(0.5);
    m_Kit.ClearCalls();
    m_Manager->PerFrameUpdate();
    EXPECT_EQ(skinned, 1);
    EXPECT_EQ(uploaded, 1);
    EXPECT_EQ(m_Kit.Count("NxScene::simulate"), 0);

    // With frame time the scenes holding cloths step; one emptied is released at the next update.
    m_Time->SetTime(0.54);
    FakeCloth* lone = static_cast<FakeCloth*>(second->getCloths()[0]);
    lone->setExternalAcceleration(NxVec3(0, 1, 0));
    // Empties slot 1. The third scene keeps its cloth even though that has load 0, which is why
    // two scenes are still stepped below: a scene is released for holding no cloth, not for having
    // no load.
    second->releaseCloth(*lone);
    m_Kit.ClearCalls();
    m_Manager->PerFrameUpdate();
    EXPECT_EQ(slots[1], nullptr);
    EXPECT_EQ(m_Kit.Count("NxScene::simulate"), 2);
    const float smoothed = m_Manager->GetSmoothedDeltaTime();
    EXPECT_GT(smoothed, 0.0f);
    for (const FakePhysicsKit::Call& call : m_Kit.Calls("NxScene::simulate"))
        EXPECT_FLOAT_EQ(static_cast<float>(call.args[0]), smoothed);
    first->getGravity(gravity);
    // Gravity is scaled by the 0.02 fixed step over the smoothed frame time. If the smoothed time
    // were 0.04, for example, the cloth scene would get -9.81 * 0.5 = -4.905.
    EXPECT_NEAR(gravity.y, -9.81f * 0.02f / smoothed, 1e-3f);
    // The hooks are global, so they are set back to empty ones; later tests would otherwise go on
    // calling these lambdas.
    SetPhysicsSkinningHooks(PhysicsSkinningHooks());
}

TEST_F(PhysicsManagerTest, RecreateSceneOnlyWhenTheSceneIsEmpty)
{
    NxScene* before = GetPhysicsScene();
    // Makes the fake scene report one actor without creating it. RecreateScene has to give up
    // before its first recorded kit call, since replacing the scene would destroy actors still in
    // use.
    Scene().scriptedActors = 1;
    m_Kit.ClearCalls();
    m_Manager->RecreateScene();
    EXPECT_EQ(GetPhysicsScene(), before);
    EXPECT_TRUE(m_Kit.Calls().empty());

    Scene().scriptedActors.reset();
    NxScene* inactive = GetInactivePhysicsScene();
    // Set before the scene is replaced, so finding it again afterwards shows that the manager
    // applied its own matrix to the new scene. The inactive scene is not replaced, hence a single
    // createScene call.
    m_Manager->IgnoreLayerCollision(4, 6, true);
    m_Manager->RecreateScene();
    ASSERT_NE(GetPhysicsScene(), nullptr);
    EXPECT_EQ(GetInactivePhysicsScene(), inactive);
    EXPECT_EQ(m_Kit.Count("NxPhysicsSDK::createScene"), 1);
    // The new scene has the reports and the settings again.
    EXPECT_NE(GetPhysicsScene()->getUserContactReport(), nullptr);
    EXPECT_TRUE(m_Manager->GetIgnoreLayerCollision(4, 6));
    EXPECT_NE(GetPhysicsScene()->getMaterialFromIndex(2), nullptr);
}

TEST_F(PhysicsManagerTest, TypeTreeListsTheSettingsInOrderWithTheirFlags)
{
    TypeTree root;
    GenerateTypeTree(*m_Manager, root);
    EXPECT_EQ(root.m_Type, "PhysicsManager");
    struct Field
    {
        const char* name;
        const char* type;
        int metaFlags;
    };
    // The order is the order of the stored fields. The matrix has to stay last, as the test with
    // the short matrix cuts it off the end of the bytes.
    const Field expected[] = {{"m_Gravity", "Vector3f", 0x800},
                              {"m_DefaultMaterial", "PPtr<PhysicMaterial>", 0x800},
                              {"m_BounceThreshold", "float", 0},
                              {"m_SleepVelocity", "float", 0},
                              {"m_SleepAngularVelocity", "float", 0},
                              {"m_MaxAngularVelocity", "float", 0},
                              {"m_MinPenetrationForPenalty", "float", 0},
                              {"m_SolverIterationCount", "int", 0},
                              {"m_RaycastsHitTriggers", "bool", 0},
                              {"m_LayerCollisionMatrix", "vector", 1}};
    // Stops the test on a different count, because the loop below indexes the expected table by
    // position and would run past its end.
    ASSERT_EQ(root.m_Children.size(), std::size(expected));
    size_t i = 0;
    for (const TypeTree& child : root.m_Children)
    {
        EXPECT_EQ(child.m_Name, expected[i].name);
        EXPECT_EQ(child.m_Type, expected[i].type) << child.m_Name;
        // Beside the markings of the pass itself (alignment, bool, small vector), the flags asked for.
        EXPECT_EQ(child.m_MetaFlag & ~(kAlignBytesFlag | kAnyChildUsesAlignBytesFlag | kSmallFloatVector | 0x100), expected[i].metaFlags)
            << child.m_Name;
        ++i;
    }
    EXPECT_TRUE(root.m_Children.back().m_Children.front().m_IsArray);
    EXPECT_NE(TypeTree::FindChildByPath(root, "m_LayerCollisionMatrix.Array.data"), nullptr);
    EXPECT_NE(TypeTree::FindChildByPath(root, "m_DefaultMaterial.m_FileID"), nullptr);
}

TEST_F(PhysicsManagerTest, NonFiniteSettingsStayOutOfTheKit)
{
    LogCapture log;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    m_Manager->SetGravity(Vector3f(0.0f, -20.0f, 0.0f));
    // The manager keeps the value it was given, but the scene refuses it and stays at -20. After
    // such a call the getter and the kit disagree.
    m_Manager->SetGravity(Vector3f(nan, 0.0f, 0.0f));
    EXPECT_TRUE(std::isnan(m_Manager->GetGravity().x));
    NxVec3 gravity;
    Scene().getGravity(gravity);
    EXPECT_EQ(gravity, NxVec3(0.0f, -20.0f, 0.0f));
    m_Manager->SetBounceThreshold(nan);
    // The bounce threshold is read back from the kit, so the refused value leaves the earlier 2
    // visible. Gravity, which the manager stores itself, behaves differently above.
    EXPECT_FLOAT_EQ(m_Manager->GetBounceThreshold(), 2.0f);
    // Each refusal is reported as an error, with the kit's code 1 behind it.
    int errors = 0;
    for (const LogCapture::Entry& entry : log.Entries())
        errors += entry.mode == kLogModeError ? 1 : 0;
    // One for the gravity and one for the bounce threshold; the valid gravity set first adds none.
    EXPECT_EQ(errors, 2);
}
