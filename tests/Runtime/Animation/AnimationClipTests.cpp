/*
 * Exercises the animation clip by itself: editing curves and events, its cached time range,
 * cropping, serialisation with and without compression, the type tree and the remapping of
 * references. The fixture installs a callback that records notifications in two globals, from
 * which the cases tell whether an edit was announced. MakeFullClip supplies a clip with each kind
 * of curve, and the round-trip cases write it to bytes and read those into a second clip. The
 * malformed-data case depends on the byte layout of compressed rotation curves and has to follow
 * any change to it.
 */
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/CompressedAnimationCurve.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/Serialize/GenerateIDFunctor.h"
#include "Runtime/Serialize/RemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// The slopes are nonzero so that a round trip which lost them would change the written bytes.
Keyframe Key(float time, float value)
{
    Keyframe key(time, value);
    key.inSlope = key.outSlope = 0.5f;
    return key;
}

AnimationCurve Curve(std::vector<Keyframe> keys)
{
    AnimationCurve curve;
    curve.Assign(keys.data(), keys.size());
    return curve;
}

// The callback is a plain function without access to the fixture, so its results are kept in
// globals. SetUp resets this counter but not gLastNotified, so a case that checks the latter has
// to set it or cause a notification first.
int gNotifications = 0;
AnimationClip* gLastNotified = nullptr;
// The clip may be null: that is what arrives when a clip is destroyed, as the last part of the
// type tree test shows.
void CountNotifications(AnimationClip* clip, AnimationClip::Users&)
{
    ++gNotifications;
    gLastNotified = clip;
}

class AnimationClipTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        gNotifications = 0;
        AnimationClip::SetDidModifyClipCallback(&CountNotifications);
    }
    void TearDown() override
    {
        // The callback is still installed while the base class tears down, so clips destroyed
        // there may call it; it is removed last.
        GameObjectTest::TearDown();
        AnimationClip::SetDidModifyClipCallback(nullptr);
    }

    // The name appears in the log messages that later cases expect, so it can't be changed here
    // alone.
    AnimationClip* MakeClip()
    {
        AnimationClip* clip = Make<AnimationClip>();
        clip->SetName("walk");
        return clip;
    }

    // A clip with every kind of curve and two events.
    AnimationClip* MakeFullClip(bool compressed)
    {
        AnimationClip* clip = MakeClip();
        clip->SetCompressed(compressed);
        clip->SetSampleRate(30.0f);
        clip->SetWrapMode(kWrapModeLoop);
        clip->SetBounds(AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6)));
        const AnimationCurve curve = Curve({Key(0, 0), Key(0.5f, 0.25f), Key(1, 1)});
        for (const char* path : {"root", "root/arm"})
        {
            // Components set one at a time are merged into one quaternion curve per path, so the
            // clip ends up with two rotation curves and not eight.
            for (const char* component : {"m_LocalRotation.x", "m_LocalRotation.y", "m_LocalRotation.z"})
                clip->SetCurve(path, 4, PPtr<MonoScript>(), component, &curve);
            clip->SetCurve(path, 4, PPtr<MonoScript>(), "m_LocalRotation.w", &curve);
            clip->SetCurve(path, 4, PPtr<MonoScript>(), "m_LocalPosition.y", &curve);
            clip->SetCurve(path, 4, PPtr<MonoScript>(), "m_LocalScale.z", &curve);
        }
        // Unit rotations, so that compression keeps them.
        for (QuaternionCurve& record : clip->GetRotationCurves())
            for (KeyframeQuat& key : record.curve.GetKeys())
            {
                // Replaces the values SetCurve stored but leaves the key times at 0, 0.5 and 1.
                // Since sin² + cos² is 1, each key has unit length; the first is the identity, (0,
                // 0, 0, 1).
                key.value = Quaternionf(0.0f, std::sin(key.time), 0.0f, std::cos(key.time));
                key.inSlope = key.outSlope = Quaternionf(0.0f, 0.5f, 0.0f, -0.25f);
            }
        clip->SetCurve("root", 23, PPtr<MonoScript>(), "m_Intensity", &curve);
        AnimationEvent event;
        event.time = 0.25f;
        event.functionName = "Step";
        event.data = "left";
        event.floatParameter = 1.5f;
        event.intParameter = 3;
        event.messageOptions = 1;
        clip->AddEvent(event);
        // AddEvent stored a copy, so the same object can be altered and added again. Fields not
        // set anew carry over, which is why the second event also has messageOptions 1.
        event.time = 0.75f;
        event.data = "right";
        clip->AddEvent(event);
        return clip;
    }
};
} // namespace

TEST_F(AnimationClipTest, DefaultsAndRange)
{
    AnimationClip* clip = MakeClip();
    EXPECT_EQ(clip->GetSampleRate(), 60.0f);
    EXPECT_FALSE(clip->GetCompressed());
    EXPECT_EQ(clip->GetWrapMode(), 0);
    EXPECT_EQ(clip->GetRange(), (std::pair<float, float>(0.0f, 0.0f))) << "cached (0, 0) until notified";
    // Recomputes the cached range. A clip with no curves and no events gets 0 to 1 instead of an
    // empty range.
    clip->NotifyModified();
    EXPECT_EQ(clip->GetRange(), (std::pair<float, float>(0.0f, 1.0f)));

    const AnimationCurve curve = Curve({Key(0.5f, 0), Key(2, 1)});
    clip->SetCurve("a", 23, PPtr<MonoScript>(), "m_Range", &curve);
    AnimationEvent event;
    event.time = 3.0f;
    clip->AddEvent(event);
    // The start comes from the curve's first key at 0.5, and the end from the event at 3, which
    // lies beyond the last key at 2. No explicit NotifyModified is needed, because SetCurve and
    // AddEvent refresh the range themselves.
    EXPECT_EQ(clip->GetRange(), (std::pair<float, float>(0.5f, 3.0f)));
    EXPECT_EQ(gLastNotified, clip);
}

TEST_F(AnimationClipTest, SetCurveOnTransformComponents)
{
    LogCapture log;
    AnimationClip* clip = MakeClip();
    const AnimationCurve y = Curve({Key(0, 1), Key(1, 2)});
    clip->SetCurve("arm", 4, PPtr<MonoScript>(), "m_LocalPosition.y", &y);
    ASSERT_EQ(clip->GetPositionCurves().size(), 1u);
    const AnimationCurveVec3& position = clip->GetPositionCurves()[0].curve;
    ASSERT_EQ(position.GetKeyCount(), 2);
    // Setting y alone creates whole vector keys at y's key times, with 0 in the components that
    // have no curve yet.
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(position.GetKey(i).value.x, 0.0f);
        EXPECT_EQ(position.GetKey(i).value.z, 0.0f);
        EXPECT_EQ(position.GetKey(i).value.y, y.GetKey(i).value);
    }
    // x with other key times: the union.
    const AnimationCurve x = Curve({Key(0.5f, 3), Key(2, 4)});
    // The name without the "m_" prefix reaches the same curve. Its times 0.5 and 2 join the
    // existing 0 and 1, which makes four keys.
    clip->SetCurve("arm", 4, PPtr<MonoScript>(), "localPosition.x", &x);
    EXPECT_EQ(clip->GetPositionCurves()[0].curve.GetKeyCount(), 4);

    const int before = gNotifications;
    // A null curve asks for removal, but the three components share one vector curve, so a single
    // one can't be taken out. The call logs, leaves the curve as it was and sends no notification.
    clip->SetCurve("arm", 4, PPtr<MonoScript>(), "m_LocalPosition.y", nullptr);
    EXPECT_EQ(log.Count("Can't remove individual position animation curve m_LocalPosition.y you must remove the "
                        "entire animation curve with m_LocalPosition."),
              1u);
    EXPECT_EQ(clip->GetPositionCurves().size(), 1u);
    EXPECT_EQ(gNotifications, before);
    // Without a component suffix the removal applies to the entire curve, and it is announced
    // once.
    clip->SetCurve("arm", 4, PPtr<MonoScript>(), "m_LocalPosition", nullptr);
    EXPECT_TRUE(clip->GetPositionCurves().empty());
    EXPECT_EQ(gNotifications, before + 1);

    clip->SetCurve("arm", 4, PPtr<MonoScript>(), "m_LocalRotation.q", &y);
    EXPECT_EQ(log.Count("Can't assign curve because m_LocalRotation.q is not a valid Transform property."), 1u);
    // w is valid for a rotation but not for a scale, which has three components.
    clip->SetCurve("arm", 4, PPtr<MonoScript>(), "m_LocalScale.w", &y);
    EXPECT_EQ(log.Count("Can't assign curve because m_LocalScale.w is not a valid Transform property."), 1u);
    clip->SetCurve("arm", -1, PPtr<MonoScript>(), "m_Whatever", &y);
    EXPECT_EQ(log.Count("Can't assign curve because the type does not inherit from Component."), 1u);
    // The clip has no rotation curve at this point, and the message still appears: the name is
    // refused before it matters whether there is anything to remove.
    clip->SetCurve("arm", 4, PPtr<MonoScript>(), "m_LocalRotation.x", nullptr);
    EXPECT_EQ(log.Count("Can't remove individual animation rotation curve m_LocalRotation.x you must remove the "
                        "entire animation curve with m_LocalRotation."),
              1u);
}

TEST_F(AnimationClipTest, FloatCurvesAreKeyedByScriptToo)
{
    AnimationClip* clip = MakeClip();
    const AnimationCurve curve = Curve({Key(0, 1), Key(1, 2)});
    clip->SetCurve("", 114, PPtr<MonoScript>::FromInstanceID(2), "speed", &curve);
    clip->SetCurve("", 114, PPtr<MonoScript>::FromInstanceID(4), "speed", &curve);
    // Path, class, script and attribute all match the previous call, so this replaces that curve
    // and the count stays at 2.
    clip->SetCurve("", 114, PPtr<MonoScript>::FromInstanceID(4), "speed", &curve);
    ASSERT_EQ(clip->GetFloatCurves().size(), 2u);
    // A Transform property that is not a vector curve is a float curve.
    clip->SetCurve("", 4, PPtr<MonoScript>(), "m_Other", &curve);
    EXPECT_EQ(clip->GetFloatCurves().size(), 3u);
    clip->SetCurve("", 114, PPtr<MonoScript>::FromInstanceID(2), "speed", nullptr);
    ASSERT_EQ(clip->GetFloatCurves().size(), 2u);
    // Removal matched script 2 alone. The curve of script 4 has moved to the front, followed by
    // m_Other.
    EXPECT_EQ(clip->GetFloatCurves()[0].script.GetInstanceID(), 4);
}

TEST_F(AnimationClipTest, EventsAtOneTimePutTheLaterFirst)
{
    AnimationClip* clip = MakeClip();
    AnimationEvent event;
    event.time = 1.0f;
    event.functionName = "first";
    clip->AddEvent(event);
    event.functionName = "second";
    // A new event goes in front of those with the same time, giving second, first. The event at
    // 0.5 is then placed ahead of both, so the list stays sorted by time whatever the order of the
    // calls.
    clip->AddEvent(event);
    event.time = 0.5f;
    event.functionName = "early";
    clip->AddEvent(event);
    ASSERT_EQ(clip->GetEvents().size(), 3u);
    EXPECT_EQ(clip->GetEvents()[0].functionName, "early");
    EXPECT_EQ(clip->GetEvents()[1].functionName, "second");
    EXPECT_EQ(clip->GetEvents()[2].functionName, "first");
}

TEST_F(AnimationClipTest, UncompressedRoundTripIsExact)
{
    AnimationClip* clip = MakeFullClip(false);
    const std::vector<std::uint8_t> bytes = WriteObject(*clip);
    AnimationClip* read = MakeClip();
    // ReadObject returns the number of bytes it consumed, so equality means nothing was left over.
    EXPECT_EQ(ReadObject(bytes, *read), bytes.size());
    EXPECT_EQ(WriteObject(*read), bytes);
    // Equal bytes would not reveal a field that is never written at all, so a few values are
    // checked directly as well.
    EXPECT_EQ(read->GetRotationCurves().size(), 2u);
    EXPECT_EQ(read->GetEvents().size(), 2u);
    EXPECT_EQ(read->GetEvents()[1].data, "right");
    EXPECT_EQ(read->GetEvents()[1].messageOptions, 1);
    EXPECT_EQ(read->GetWrapMode(), kWrapModeLoop);
    EXPECT_EQ(read->GetBounds().m_Extent, Vector3f(4, 5, 6));
}

TEST_F(AnimationClipTest, CompressedRoundTripQuantisesRotations)
{
    AnimationClip* clip = MakeFullClip(true);
    const std::vector<std::uint8_t> bytes = WriteObject(*clip);
    AnimationClip* read = MakeClip();
    EXPECT_EQ(ReadObject(bytes, *read), bytes.size());
    ASSERT_EQ(read->GetRotationCurves().size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        const QuaternionCurve& original = clip->GetRotationCurves()[i];
        const QuaternionCurve& copy = read->GetRotationCurves()[i];
        EXPECT_EQ(copy.path, original.path);
        // Asserted and not just expected, because the loop below indexes both curves with the same
        // k.
        ASSERT_EQ(copy.curve.GetKeyCount(), original.curve.GetKeyCount());
        for (int k = 0; k < copy.curve.GetKeyCount(); ++k)
        {
            // Packing rounds times, values and slopes, so each has its own tolerance. The parts
            // compared, y of the value and w of the slope, are among those MakeFullClip makes
            // nonzero; x and z are 0 throughout and would show little.
            EXPECT_NEAR(copy.curve.GetKey(k).time, original.curve.GetKey(k).time, 0.01f);
            EXPECT_NEAR(copy.curve.GetKey(k).value.y, original.curve.GetKey(k).value.y, 4e-3f);
            EXPECT_NEAR(copy.curve.GetKey(k).outSlope.w, original.curve.GetKey(k).outSlope.w, 0.02f);
        }
    }
    // The rest is exact.
    EXPECT_EQ(read->GetPositionCurves().size(), 2u);
    EXPECT_EQ(read->GetFloatCurves().size(), 1u);
    EXPECT_EQ(read->GetEvents().size(), 2u);
}

TEST_F(AnimationClipTest, NegativeTimesInACompressedWriteLogOnce)
{
    LogCapture log;
    AnimationClip* clip = MakeFullClip(true);
    // Both rotation curves get a negative first key, yet one message is expected, so the warning
    // belongs to the write and not to each curve. Moving the key from 0 to -0.5 keeps the times in
    // order.
    for (QuaternionCurve& record : clip->GetRotationCurves())
        record.curve.GetKeys()[0].time = -0.5f;
    WriteObject(*clip);
    const std::string text = "Animation Clip walk contains negative time keys. This may cause your animation to look "
                             "wrong, as negative time keys are not supported in compressed animation clips!";
    EXPECT_EQ(log.Count(text), 1u);
    for (const LogCapture::Entry& entry : log.Entries())
    {
        if (entry.message == text)
        {
            // The message has to carry the clip as its object, so that the log entry leads to the
            // clip concerned.
            EXPECT_EQ(entry.objectInstanceID, clip->GetInstanceID());
        }
    }
    // The count covers the whole capture, so a total still at 1 means that the uncompressed write
    // added no message.
    clip->SetCompressed(false);
    WriteObject(*clip);
    EXPECT_EQ(log.Count(text), 1u);
}

TEST_F(AnimationClipTest, MalformedCompressedCurvesAreDroppedAlone)
{
    AnimationClip* clip = MakeFullClip(true);
    const std::vector<std::uint8_t> good = WriteObject(*clip);
    // Find the second compressed curve's slope count (8 · 3 floats would be 24; 4 · 3 is 12) and
    // break it: a count of 11 is neither 4n nor 8n.
    std::vector<std::uint8_t> bytes = good;
    const std::string path = "root/arm";
    // Finds the first occurrence of the path. That is the compressed rotation curve because these
    // are written ahead of the position, scale and float curves, and a compressed clip does not
    // store its rotations in the plain list.
    const auto at = std::search(bytes.begin(), bytes.end(), path.begin(), path.end());
    ASSERT_NE(at, bytes.end());
    // After the path (aligned): m_Times (count, data, bits, align), m_Values (count, data), m_Slopes count.
    size_t offset = static_cast<size_t>(at - bytes.begin()) + 8; // "root/arm" is 8 bytes, already aligned
    std::uint32_t value = 0;
    // Copies the four bytes instead of casting the pointer, since a byte buffer gives no promise
    // of alignment for a 32-bit read.
    auto readU32 = [&](size_t o) {
        std::memcpy(&value, &bytes[o], 4);
        return value;
    };
    // The data size follows the 4-byte count, hence the + 4. The data is padded to a multiple of
    // four: (n + 3) & ~3 turns 5 into 8 and leaves 8 as it is.
    const std::uint32_t timesBytes = readU32(offset + 4);
    offset += 8 + ((timesBytes + 3) & ~3u) + 4; // count, data size, data, bit size + align
    const std::uint32_t valuesBytes = readU32(offset + 4);
    offset += 8 + ((valuesBytes + 3) & ~3u);
    // Confirms that the walk ended on the slope count, 4 · 3 keys = 12, before anything is
    // overwritten. A change in the layout stops the test here.
    ASSERT_EQ(readU32(offset), 12u);
    const std::uint32_t broken = 11;
    // Replaces the count alone. The stored lengths stay as they were, so the reader keeps its
    // place and the fields after this curve can still be read.
    std::memcpy(&bytes[offset], &broken, 4);

    LogCapture log;
    AnimationClip* read = MakeClip();
    ReadObject(bytes, *read);
    EXPECT_EQ(log.Count("Compressed rotation curve 'root/arm' of animation clip 'walk' is malformed and was dropped."),
              1u);
    ASSERT_EQ(read->GetRotationCurves().size(), 1u);
    EXPECT_EQ(read->GetRotationCurves()[0].path, "root");
    EXPECT_EQ(read->GetPositionCurves().size(), 2u);
    EXPECT_EQ(read->GetEvents().size(), 2u);
}

TEST_F(AnimationClipTest, CropToFrameRange)
{
    AnimationClip* clip = MakeFullClip(false);
    // The larger frame is passed first and the result still covers 0 to 15, so the order of the
    // two does not matter. At 30 frames per second, frame 15 is 0.5 s, where a key already stands;
    // the key at 1 s is cut off.
    clip->CropToFrameRange(15, 0, true);
    ASSERT_EQ(clip->GetRotationCurves().size(), 2u);
    const AnimationCurveQuat& rotation = clip->GetRotationCurves()[0].curve;
    // Frames 0 and 15 at 30 per second, then the loop frame at 16 / 30.
    ASSERT_EQ(rotation.GetKeyCount(), 3);
    EXPECT_FLOAT_EQ(rotation.GetKey(2).time, 16.0f / 30.0f);
    // The added loop frame repeats the first key's value, so playback can wrap around without a
    // jump.
    EXPECT_EQ(rotation.GetKey(2).value, rotation.GetKey(0).value);
    EXPECT_EQ(rotation.GetPreWrapMode(), kWrapModeHold);
    // A crop outside the keys empties the curves, which are then dropped.
    clip->CropToFrameRange(100, 200, false);
    EXPECT_TRUE(clip->GetRotationCurves().empty());
    EXPECT_TRUE(clip->GetFloatCurves().empty());
}

TEST_F(AnimationClipTest, TypeTreeAndDestruction)
{
    AnimationClip* clip = MakeFullClip(false);
    TypeTree tree;
    GenerateTypeTree(*clip, tree);
    EXPECT_EQ(tree.m_Version, 3);
    const TypeTree* compressed = TypeTree::FindChildByPath(tree, "m_Compressed");
    ASSERT_NE(compressed, nullptr);
    EXPECT_EQ(compressed->m_MetaFlag & 16, 16);
    for (const char* name : {"m_RotationCurves", "m_CompressedRotationCurves", "m_PositionCurves", "m_ScaleCurves",
                             "m_FloatCurves", "m_Events"})
    {
        const TypeTree* node = TypeTree::FindChildByPath(tree, name);
        ASSERT_NE(node, nullptr) << name;
        EXPECT_EQ(node->m_MetaFlag & kMetaFlagHidden, kMetaFlagHidden) << name;
    }
    // The path goes through the array's element node, which describes the type of one event.
    const TypeTree* event = TypeTree::FindChildByPath(tree, "m_Events.Array.data");
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->m_Type, "AnimationEvent");
    const TypeTree* pointer = TypeTree::FindChildByPath(tree, "m_Events.Array.data.objectReferenceParameter");
    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ(pointer->m_Type, "PPtr<Object>");
    EXPECT_EQ(TypeTree::FindChildByPath(tree, "m_CompressedRotationCurves.Array.data.m_Values")->m_Type,
              "PackedBitVector");
    EXPECT_EQ(TypeTree::FindChildByPath(tree, "m_FloatCurves.Array.data.script")->m_Type, "PPtr<MonoScript>");

    // Made with NewTestObject because the test destroys this clip itself and does not leave that
    // to the fixture.
    AnimationClip* doomed = NewTestObject<AnimationClip>();
    // Set to the clip beforehand, so the null seen afterwards can only have come from the callback
    // during destruction.
    gLastNotified = doomed;
    DestroySingleObject(doomed);
    EXPECT_EQ(gLastNotified, nullptr);
}

namespace
{
// Records every reference the remap pass visits and doubles it.
struct DoublingFunctor : GenerateIDFunctor
{
    std::vector<int> seen;
    int GenerateInstanceID(int instanceID, int) override
    {
        // Null references are recorded too. Their ID is 0, and doubling leaves it at 0, so they
        // remain null after the pass.
        seen.push_back(instanceID);
        return instanceID * 2;
    }
};
} // namespace

TEST_F(AnimationClipTest, RemapVisitsScriptsAndEventObjectsOnly)
{
    AnimationClip* clip = MakeFullClip(false);
    const AnimationCurve curve = Curve({Key(0, 1), Key(1, 2)});
    clip->SetCurve("", 114, PPtr<MonoScript>::FromInstanceID(6), "speed", &curve);
    AnimationEvent event;
    event.objectReferenceParameter = PPtr<Object>::FromInstanceID(10);
    // The event keeps its default time and sorts ahead of those at 0.25 and 0.75, so its object,
    // 10, is visited before their two null references.
    clip->AddEvent(event);
    DoublingFunctor functor;
    RemapTransfer transfer(functor, true);
    clip->TransferRemap(transfer);
    // The base fields hold no references; the float curves' scripts (0 for the first), then
    // the events' objects in time order.
    EXPECT_EQ(functor.seen, (std::vector<int>{0, 6, 10, 0, 0}));
    // The functor's results are written back into the clip: 6 becomes 12 here, and 10 becomes 20
    // in the event below.
    EXPECT_EQ(clip->GetFloatCurves()[1].script.GetInstanceID(), 12);
    EXPECT_EQ(clip->GetEvents()[0].objectReferenceParameter.GetInstanceID(), 20);
}
