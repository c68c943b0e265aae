// The animation component's play operations, queue, update and life cycle, and the manager's walk.
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Animation/AnimationTestSupport.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/TypeTree.h"
#include "TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
// The state name is part of the text, so this constant suits only cases that pass a foreign state
// called "attack".
const char* const kNotAttached =
    "The animation state attack could not be played because it is not attached to the animation component!\nYou "
    "have to provide an animation state that is attached to the same animation component.";

// Gives each case an AnimationManager in the manager context and one attached component,
// m_Animation, with a looping walk, an attack that plays once, both 1 s long, and a hit of 0.4 s.
// SetUp installs no time manager; the cases pass absolute times to UpdateAnimation themselves.
class AnimationComponentTest : public AnimationHierarchyTest
{
protected:
    void SetUp() override
    {
        AnimationHierarchyTest::SetUp();
        // Comes before the component is made, so that the component finds a manager whose lists it
        // can join.
        m_Manager = Make<AnimationManager>();
        SetManagerInContext(kAnimationManager, m_Manager);
        m_Walk = MakeClip("walk", 1.0f, kWrapModeLoop);
        m_Attack = MakeClip("attack", 1.0f, kWrapModeOnce);
        m_Hit = MakeClip("hit", 0.4f, kWrapModeOnce);
        // Cases index the clips by this order: walk is 0, attack 1 and hit 2.
        m_Animation = MakeAnimated("player", {m_Walk, m_Attack, m_Hit});
    }
    void TearDown() override
    {
        // Cleared before the base class tears down its objects, so the context does not go on
        // pointing at a destroyed manager.
        SetManagerInContext(kAnimationManager, nullptr);
        AnimationHierarchyTest::TearDown();
    }

    // A clip moving x from 0 to 1 over its length.
    AnimationClip* MakeClip(const char* name, float length, int wrapMode)
    {
        AnimationClip* clip = Make<AnimationClip>();
        clip->SetName(name);
        clip->SetWrapMode(wrapMode);
        AnimationCurve curve;
        Keyframe keys[2] = {Keyframe(0.0f, 0.0f), Keyframe(length, 1.0f)};
        // With a length of 0 both keys would fall on the same time, so only the first is used and
        // the clip's range has no extent.
        curve.Assign(keys, length > 0.0f ? 2 : 1);
        clip->SetCurve("", 4, PPtr<MonoScript>(), "m_LocalPosition.x", &curve);
        return clip;
    }
    // Makes a new active object with a transform and an animation component. The clips are set
    // before the component is attached. With attach false the component stays off the object, so a
    // case can configure it first and then add it through m_LastObject. A null in the list is kept
    // as an empty entry.
    Animation* MakeAnimated(const char* name, std::initializer_list<AnimationClip*> clips, bool attach = true)
    {
        Tovak::GameObject* gameObject = MakeGameObject(name);
        m_LastObject = gameObject;
        gameObject->SetActiveFlag(true);
        Attach<Transform>(*gameObject);
        Animation* animation = Make<Animation>();
        Animation::Clips list;
        for (AnimationClip* clip : clips)
            list.emplace_back(clip);
        animation->SetClips(list);
        if (attach)
            gameObject->AddComponentInternal(*animation);
        return animation;
    }
    // Searches m_Animation only; states of other components have to be fetched from those. Gives
    // null once the state is gone.
    AnimationState* State(const char* name) { return m_Animation->GetState(name); }

    AnimationManager* m_Manager = nullptr;
    // The object from the latest MakeAnimated call, replaced by each further call.
    Tovak::GameObject* m_LastObject = nullptr;
    AnimationClip* m_Walk = nullptr;
    AnimationClip* m_Attack = nullptr;
    AnimationClip* m_Hit = nullptr;
    Animation* m_Animation = nullptr;
};
} // namespace

TEST_F(AnimationComponentTest, PlayStopsTheLayerAtOnceAndCrossFadeFades)
{
    // No time manager: states enabled now count their time from 0.
    EXPECT_TRUE(m_Animation->PlayByName("walk", kStopLayerOthers));
    AnimationState* walk = State("walk");
    AnimationState* attack = State("attack");
    // Play has no transition: the other state on the layer is disabled with weight 0 inside this
    // call, without waiting for an update.
    EXPECT_TRUE(m_Animation->PlayByName("attack", kStopLayerOthers));
    EXPECT_FALSE(walk->IsEnabled());
    EXPECT_EQ(0.0f, walk->GetWeight());
    EXPECT_TRUE(attack->IsEnabled());
    EXPECT_EQ(1.0f, attack->GetWeight());
    EXPECT_EQ(0.0f, attack->GetFadeOutLength());

    // Both states stay enabled during the fade, one heading for weight 1 and the other for 0.
    m_Animation->CrossFadeByName("walk", 0.3f, kStopLayerOthers);
    EXPECT_TRUE(walk->IsEnabled());
    EXPECT_TRUE(walk->IsFading());
    EXPECT_EQ(1.0f, walk->GetFadeTarget());
    EXPECT_EQ(0.3f, walk->GetFadeOutLength());
    EXPECT_TRUE(attack->IsFading());
    EXPECT_EQ(0.0f, attack->GetFadeTarget());
    // The argument is an absolute time, not a step. 0.15 is half of the 0.3 s fade, so both
    // weights stand at 0.5.
    m_Animation->UpdateAnimation(0.15);
    EXPECT_NEAR(0.5f, walk->GetWeight(), 1e-3f);
    EXPECT_NEAR(0.5f, attack->GetWeight(), 1e-3f);
    // The fade is long over. The weight stops exactly at its target, and a state that has faded to
    // 0 is disabled.
    m_Animation->UpdateAnimation(1.0);
    EXPECT_EQ(1.0f, walk->GetWeight());
    EXPECT_FALSE(attack->IsEnabled());

    // A missing name logs, changes nothing and still reports success.
    LogCapture log;
    // The return value says nothing about whether the name was found, so callers can't use it to
    // detect a missing state.
    EXPECT_TRUE(m_Animation->PlayByName("run", kStopLayerOthers));
    EXPECT_EQ(1u, log.Count("The animation state run could not be played because it couldn't be found!\nPlease "
                            "attach an animation clip with the name 'run' or call this function only for existing "
                            "animations."));
    EXPECT_TRUE(walk->IsEnabled());
}

TEST_F(AnimationComponentTest, CrossFadeToAForeignStateLogsAndStillFadesThisLayer)
{
    Animation* other = MakeAnimated("other", {m_Attack});
    AnimationState* foreign = other->GetState("attack");
    m_Animation->PlayByName("walk", kStopLayerOthers);
    LogCapture log;
    // What counts is the state object, not its name: m_Animation has an attack state of its own,
    // but this one belongs to the other component. The call is refused for the foreign state,
    // while walk is still faded towards 0.
    m_Animation->CrossFade(*foreign, 0.3f, kStopLayerOthers, true);
    EXPECT_EQ(1u, log.Count(kNotAttached));
    EXPECT_TRUE(State("walk")->IsFading());
    EXPECT_EQ(0.0f, State("walk")->GetFadeTarget());
    EXPECT_FALSE(foreign->IsEnabled());
    // Queueing refuses the foreign state as well. It returns null in place of a clone, so a caller
    // has to check the result.
    EXPECT_EQ(nullptr, m_Animation->QueueCrossFade(*foreign, 0.0f, kWhenOthersDone, kStopLayerOthers));
    EXPECT_EQ(2u, log.Count(kNotAttached));
}

TEST_F(AnimationComponentTest, QueuedPlayWaitsForItsLayer)
{
    // Behind a looping state: never while it plays.
    m_Animation->PlayByName("walk", kStopLayerOthers);
    // The clone exists as soon as it is queued, under a name of its own, but stays disabled until
    // its turn. GetSourceName keeps the link to the state it was made from.
    AnimationState* clone = m_Animation->QueueCrossFadeByName("attack", 0.0f, kWhenOthersDone, kStopLayerOthers);
    ASSERT_NE(nullptr, clone);
    EXPECT_EQ("attack - Queued Clone", clone->GetName());
    EXPECT_EQ("attack", clone->GetSourceName());
    // The updates run from 0 to 4.5 s, more than four rounds of the 1 s walk. A looping state
    // never reaches an end, so the queue does not move.
    for (int frame = 0; frame < 10; ++frame)
        m_Animation->UpdateAnimation(frame * 0.5);
    EXPECT_FALSE(clone->IsEnabled());
    m_Animation->StopByName("walk");
    // Stopping walk frees the layer but does not touch the queue; the clone is started and taken
    // off the queue by the next update.
    EXPECT_EQ(1u, m_Animation->GetQueue().size());
    m_Animation->UpdateAnimation(5.0);
    EXPECT_TRUE(clone->IsEnabled());
    EXPECT_TRUE(m_Animation->GetQueue().empty());

    // On an idle layer: at the next update.
    Animation* idle = MakeAnimated("idle", {m_Hit});
    AnimationState* queued = idle->QueueCrossFadeByName("hit", 0.0f, kWhenOthersDone, kStopLayerOthers);
    // Even with nothing playing, the queueing call does not start the clone itself. That is left
    // to the update.
    EXPECT_FALSE(queued->IsEnabled());
    idle->UpdateAnimation(0.0);
    EXPECT_TRUE(queued->IsEnabled());
}

TEST_F(AnimationComponentTest, CrossFadeQueuedStartsWhenTheLayerHasTheFadeLeft)
{
    m_Animation->PlayByName("attack", kStopLayerOthers);
    AnimationState* clone = m_Animation->QueueCrossFadeByName("hit", 0.2f, kWhenOthersDone, kStopLayerOthers);
    // Starts attack at time 0, so that the later arguments equal its playing time.
    m_Animation->UpdateAnimation(0.0);
    // Attack lasts 1 s and the fade 0.2 s, so the switch is due from 0.8. At 0.7 there is 0.3
    // left, too much; at 0.85 there is 0.15 left, so the clone starts and attack begins to fade
    // out.
    m_Animation->UpdateAnimation(0.7);
    EXPECT_FALSE(clone->IsEnabled());
    m_Animation->UpdateAnimation(0.85);
    EXPECT_TRUE(clone->IsEnabled());
    EXPECT_TRUE(State("attack")->IsFading());
    EXPECT_EQ(0.0f, State("attack")->GetFadeTarget());
}

TEST_F(AnimationComponentTest, StopByNameDropsQueuedClonesAndTheNextUpdateDestroysThem)
{
    m_Animation->PlayByName("walk", kStopLayerOthers);
    m_Animation->QueueCrossFadeByName("attack", 0.0f, kWhenOthersDone, kStopLayerOthers);
    m_Animation->QueueCrossFadeByName("attack", 0.0f, kWhenOthersDone, kStopLayerOthers);
    // The three original states plus two clones, as each queueing call makes a clone even for the
    // same name.
    EXPECT_EQ(5u, m_Animation->GetStates().size());
    m_Animation->StopByName("attack");
    EXPECT_TRUE(m_Animation->GetQueue().empty());
    // The clones have left the queue but are still in the state list. They are destroyed during
    // the next update, so the count falls back to 3 only then.
    EXPECT_EQ(5u, m_Animation->GetStates().size());
    m_Animation->UpdateAnimation(0.0);
    EXPECT_EQ(3u, m_Animation->GetStates().size());
    EXPECT_TRUE(m_Animation->IsPlayingByName("walk"));

    // A started clone counts for its source's name and goes once it stops.
    m_Animation->QueueCrossFadeByName("hit", 0.0f, kStartNow, kStopLayerOthers);
    EXPECT_TRUE(m_Animation->IsPlayingByName("hit"));
    // Stops walk and the started clone. The update then removes the clone, while the original
    // states stay even though none is playing.
    m_Animation->StopAll();
    m_Animation->UpdateAnimation(0.1);
    EXPECT_EQ(3u, m_Animation->GetStates().size());
}

TEST_F(AnimationComponentTest, AddClipReplacesByNameAndCropsACopy)
{
    ASSERT_EQ(3, m_Animation->GetStateCount());
    AnimationClip* run = MakeClip("run", 2.0f, kWrapModeLoop);
    // The requested name differs from the clip's own, so a renamed copy is stored and run keeps
    // its name. An entry called walk exists already, so it is replaced in place and the count
    // stays at 3.
    m_Animation->AddClip(*run, "walk", Animation::kFirstFrameDefault, Animation::kLastFrameDefault, false);
    EXPECT_EQ(3, m_Animation->GetClipCount());
    AnimationClip* copy = m_Animation->GetClips()[0].Resolve();
    ASSERT_NE(nullptr, copy);
    // The component created this copy, not the test, so it is handed to the fixture for clean-up.
    Own(copy);
    EXPECT_NE(run, copy);
    EXPECT_STREQ("walk", copy->GetName());
    ASSERT_EQ(3, m_Animation->GetStateCount());
    EXPECT_EQ(copy, State("walk")->GetClip());
    EXPECT_FLOAT_EQ(2.0f, State("walk")->GetLength());

    // Frames 0 to 30 of a 60 Hz clip: half a second.
    m_Animation->AddClip(*m_Attack, "attack-start", 0, 30, false);
    EXPECT_EQ(4, m_Animation->GetClipCount());
    // A name not seen before is appended, which puts the copy after walk, attack and hit.
    AnimationClip* cropped = m_Animation->GetClips()[3].Resolve();
    Own(cropped);
    EXPECT_NE(m_Attack, cropped);
    EXPECT_FLOAT_EQ(0.5f, State("attack-start")->GetLength());
    // The source still ends at 1 s, so the crop was applied to the copy alone.
    EXPECT_FLOAT_EQ(1.0f, m_Attack->GetRange().second);

    // The same name and the whole range use the clip itself.
    m_Animation->AddClip(*m_Hit, "hit", Animation::kFirstFrameDefault, Animation::kLastFrameDefault, false);
    EXPECT_EQ(m_Hit, m_Animation->GetClips()[2].Resolve());
    EXPECT_EQ(m_Hit, State("hit")->GetClip());

    m_Animation->RemoveClipByName("hit");
    EXPECT_EQ(3, m_Animation->GetClipCount());
    EXPECT_EQ(nullptr, State("hit"));
    // Removes the entry by clip instead of by name. Its state goes with it, which leaves walk and
    // attack.
    m_Animation->RemoveClip(*cropped);
    EXPECT_EQ(nullptr, State("attack-start"));
    EXPECT_EQ(2, m_Animation->GetStateCount());
}

TEST_F(AnimationComponentTest, DuplicateEntriesGiveSameNamedStatesAndLookupsFindTheFirst)
{
    Animation* twice = MakeAnimated("twice", {m_Walk, nullptr, m_Walk});
    // The null entry produces no state, so the second walk has state index 1 although it is the
    // third clip. Index 2 is therefore out of range and gives null, as does -1.
    ASSERT_EQ(2, twice->GetStateCount());
    EXPECT_EQ("walk", twice->GetStateAtIndex(1)->GetName());
    EXPECT_EQ(twice->GetStateAtIndex(0), twice->GetState("walk"));
    EXPECT_EQ(nullptr, twice->GetStateAtIndex(2));
    EXPECT_EQ(nullptr, twice->GetStateAtIndex(-1));
}

TEST_F(AnimationComponentTest, PlayAutomaticallyOnLoadAndActivationButNotForAScriptMadeComponent)
{
    const struct
    {
        int mode;
        bool plays;
    } cases[] = {{0, false}, {1, true}, {4, true}, {8, true}, {2, false}};
    for (const auto& c : cases)
    {
        // Left unattached so that the default clip is in place before the component joins its
        // object.
        Animation* animation = MakeAnimated("auto", {m_Walk, m_Attack}, false);
        animation->SetClip(PPtr<AnimationClip>(m_Attack));
        m_LastObject->AddComponentInternal(*animation);
        // Attaching to an active object may already have started the default clip. Stopping
        // everything first makes the check depend on AfterLoad alone.
        animation->StopAll();
        animation->AfterLoad(c.mode);
        EXPECT_EQ(c.plays, animation->IsPlayingByName("attack")) << c.mode;
        // Walk is the first entry, but the clip chosen with SetClip is the one to start, not the
        // first in the list.
        EXPECT_FALSE(animation->IsPlayingByName("walk"));
    }

    // Without the default clip among the entries: the message, nothing plays.
    Animation* missing = MakeAnimated("missing", {m_Walk});
    missing->SetClip(PPtr<AnimationClip>(m_Hit));
    LogCapture log;
    EXPECT_FALSE(missing->PlayDefaultClip(kStopLayerOthers));
    EXPECT_EQ(1u, log.Count("Default clip could not be found in attached animations list."));
    missing->SetClip(PPtr<AnimationClip>());
    // Having no default clip at all also reports false, so both cases look the same to the caller.
    EXPECT_FALSE(missing->PlayDefaultClip(kStopLayerOthers));
}

TEST_F(AnimationComponentTest, SyncedLayerSharesNormalisedTimeAndSkipsZeroLengthClips)
{
    AnimationClip* slow = MakeClip("slow", 2.0f, kWrapModeLoop);
    AnimationClip* still = MakeClip("still", 0.0f, kWrapModeLoop);
    Animation* animation = MakeAnimated("synced", {m_Walk, slow, still});
    for (AnimationState* state : {animation->GetState("walk"), animation->GetState("slow"), animation->GetState("still")})
    {
        // Enabled directly, because Play would stop the other states on the layer and all three
        // have to run together.
        state->SetEnabled(true);
        state->SetWeight(1.0f);
    }
    animation->SyncLayer(0);
    animation->UpdateAnimation(0.0);
    animation->UpdateAnimation(0.5);
    AnimationState* fast = animation->GetState("walk");
    AnimationState* long_ = animation->GetState("slow");
    // With equal weights the layer runs at the mean of the normalised speeds, 1 / 1 s and 1 / 2 s:
    // (1 + 0.5) / 2 = 0.75 per second. After 0.5 s that gives 0.375 for both states, whatever
    // their lengths.
    EXPECT_NEAR(0.375f, fast->GetNormalizedTime(), 1e-5f);
    EXPECT_NEAR(0.375f, long_->GetNormalizedTime(), 1e-5f);
    animation->UpdateAnimation(0.9);
    EXPECT_NEAR(fast->GetNormalizedTime(), long_->GetNormalizedTime(), 1e-5f);
    AnimationState* zero = animation->GetState("still");
    EXPECT_TRUE(std::isfinite(zero->GetTime()));
    EXPECT_TRUE(std::isfinite(fast->GetTime()));
    // The zero-length state takes no part in the mean, where 1 / 0 would spoil everyone's time,
    // and its speed stays at the neutral 1.
    EXPECT_EQ(1.0f, zero->GetSyncedSpeed());
}

TEST_F(AnimationComponentTest, ManagerRunsTheFrameListAndThePhysicsList)
{
    Animation* physics = MakeAnimated("physics", {m_Walk});
    // Set before playing, so the component belongs to the physics list from the start.
    physics->SetAnimatePhysics(true);
    physics->PlayByName("walk", kStopLayerOthers);
    m_Animation->PlayByName("walk", kStopLayerOthers);
    EXPECT_EQ(1, m_Manager->GetList().Count());
    EXPECT_EQ(1, m_Manager->GetPhysicsList().Count());

    // Moving between the lists while linked.
    physics->SetAnimatePhysics(false);
    EXPECT_EQ(2, m_Manager->GetList().Count());
    physics->SetAnimatePhysics(true);

    // A disabled component leaves the list; an enabled one without states stays out.
    m_Animation->SetEnabled(false);
    EXPECT_EQ(0, m_Manager->GetList().Count());
    m_Animation->SetEnabled(true);
    EXPECT_EQ(1, m_Manager->GetList().Count());
    Animation* empty = MakeAnimated("empty", {});
    // Asked to join explicitly, the component still stays out, because it has no states to update.
    empty->AddToUpdateLists();
    EXPECT_EQ(1, m_Manager->GetList().Count());

    // Inside fixed steps only the physics list runs, at the fixed time; the frame pass after
    // them runs the other list only.
    TimeManager* time = Make<TimeManager>();
    SetManagerInContext(kTimeManager, time);
    time->SetFixedDeltaTime(0.1f);
    // Runs the frame list once at time 0, so that walk counts from there and reaches 0.35 in the
    // frame pass at the end.
    m_Manager->UpdateAnimations();
    time->SetTime(0.35);
    int steps = 0;
    double lastFixed = 0.0;
    while (time->StepFixedTime())
    {
        ++steps;
        // Inside a step the current time is the fixed time, and the physics component's walk has
        // to match it after each pass.
        lastFixed = time->GetCurTime();
        m_Manager->UpdateAnimations();
        EXPECT_FLOAT_EQ(static_cast<float>(lastFixed), static_cast<float>(physics->GetState("walk")->GetTime()));
    }
    // With steps of 0.1, the time 0.35 leaves room for 0.1, 0.2 and 0.3.
    EXPECT_GE(steps, 3);
    const double physicsTime = physics->GetState("walk")->GetTime();
    // Still 0 after all the fixed steps, so none of those passes reached the frame list.
    EXPECT_EQ(0.0, State("walk")->GetTime());
    m_Manager->UpdateAnimations();
    EXPECT_EQ(physicsTime, physics->GetState("walk")->GetTime());
    EXPECT_FLOAT_EQ(0.35f, static_cast<float>(State("walk")->GetTime()));
    // The fixture's TearDown clears only the animation manager, so the time manager has to be
    // taken out of the context here.
    SetManagerInContext(kTimeManager, nullptr);
}

TEST_F(AnimationComponentTest, SerializedFieldsRoundTripInTheirOrder)
{
    m_Animation->SetClip(PPtr<AnimationClip>(m_Attack));
    m_Animation->SetWrapMode(kWrapModePingPong);
    m_Animation->SetPlayAutomatically(false);
    m_Animation->SetAnimatePhysics(true);
    m_Animation->SetUserAABB(AABB(Vector3f(1.0f, 2.0f, 3.0f), Vector3f(4.0f, 5.0f, 6.0f)));
    m_Animation->SetCullingType(kCullingUserBounds);

    TypeTree tree;
    GenerateTypeTree(*m_Animation, tree);
    EXPECT_EQ(3, tree.m_Version);
    // Joins name, type and one flag bit of each field into a string, so a single comparison covers
    // the order as well as the contents. Inserting or moving a serialised field changes this list.
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
        names.push_back(child.m_Name + ":" + child.m_Type + ":" + std::to_string(child.m_MetaFlag & 2048));
    EXPECT_EQ((std::vector<std::string>{"m_GameObject:PPtr<GameObject>:0", "m_Enabled:UInt8:0",
                                        "m_Animation:PPtr<AnimationClip>:2048", "m_Animations:vector:2048",
                                        "m_WrapMode:int:0", "m_PlayAutomatically:bool:2048",
                                        "m_AnimatePhysics:bool:0", "m_CullingType:int:0", "m_UserAABB:AABB:0"}),
              names);

    Animation* copy = Make<Animation>();
    ReadObject(WriteObject(*m_Animation), *copy);
    // References are stored as object references, not as copies of the clips, so the copy resolves
    // to the same clips as the original.
    EXPECT_EQ(m_Attack, copy->GetClip().Resolve());
    ASSERT_EQ(3, copy->GetClipCount());
    EXPECT_EQ(m_Hit, copy->GetClips()[2].Resolve());
    EXPECT_EQ(kWrapModePingPong, copy->GetWrapMode());
    EXPECT_FALSE(copy->GetPlayAutomatically());
    EXPECT_TRUE(copy->GetAnimatePhysics());
    EXPECT_EQ(kCullingUserBounds, copy->GetCullingType());
    EXPECT_EQ(m_Animation->GetUserAABB(), copy->GetUserAABB());
}
