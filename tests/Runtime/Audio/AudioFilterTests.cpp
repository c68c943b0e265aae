/*
 * Tests the audio filter components against the kit units they drive. A filter keeps its settings
 * in public fields, and Update copies them to its unit, which exists only after GetOrCreateDSP or
 * once the filter sits beside a listener. The tests check the result either by reading parameters
 * back from the unit or by recording the kit's calls, with the log switched on just around the
 * step of interest. CheckConsistency and ResetDefaults act on the fields alone in the cases here,
 * while SetReverbPreset also pushes to the unit.
 */
#include "AudioTestSupport.h"

#include "Runtime/Audio/AudioFilterComponents.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioReverbPresets.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <map>

using namespace audiokit;

namespace
{
class AudioFilterTest : public AudioSceneTest
{
protected:
    template <class T>
    T* NewFilter()
    {
        T* filter = NewTestObject<T>();
        m_Objects.push_back(filter->GetInstanceID());
        return filter;
    }
    // The parameter indices of the logged setParameter calls, in call order.
    static std::vector<int> PushedIndices(const std::vector<std::string>& log)
    {
        std::vector<int> indices;
        // rfind with position 0 matches only at the start of the line. stoi then reads the digits
        // after the bracket and stops at the first other character.
        for (const std::string& line : log)
            if (line.rfind("DSP::setParameter(", 0) == 0)
                indices.push_back(std::stoi(line.substr(std::string("DSP::setParameter(").size())));
        return indices;
    }
    // Returns the names of the calls that start with the prefix, in call order and with repeats.
    // Arguments are cut off at the bracket, so tests can compare sequences without depending on
    // values.
    static std::vector<std::string> Filter(const std::vector<std::string>& log, const std::string& prefix)
    {
        std::vector<std::string> out;
        for (const std::string& line : log)
            if (line.rfind(prefix, 0) == 0)
                out.push_back(line.substr(0, line.find('(')));
        return out;
    }
    static float Parameter(AudioFilter& filter, int index)
    {
        // If getParameter writes nothing, this improbable number is returned and the comparison
        // fails.
        float value = -12345.0f;
        filter.GetDSP().getParameter(index, &value);
        return value;
    }
};
} // namespace

// Pins the numeric class and unit types, then checks that Update sends exactly the listed
// parameters in the listed order. The echo filter's list has no index 2.
TEST_F(AudioFilterTest, ClassIDsKitTypesAndPushOrder)
{
    struct Case
    {
        AudioFilter* filter;
        int classID;
        int dspType;
        std::vector<int> indices;
    };
    const std::vector<Case> cases = {
        {NewFilter<AudioChorusFilter>(), 166, 12, {0, 1, 2, 3, 4, 5, 6, 7}},
        {NewFilter<AudioDistortionFilter>(), 170, 8, {0}},
        {NewFilter<AudioEchoFilter>(), 168, 6, {0, 1, 3, 4}},
        {NewFilter<AudioHighPassFilter>(), 165, 5, {0, 1}},
        {NewFilter<AudioLowPassFilter>(), 169, 3, {0, 1}},
        {NewFilter<AudioReverbFilter>(), 164, 17, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.classID);
        EXPECT_EQ(c.filter->GetClassID(), c.classID);
        EXPECT_EQ(c.filter->GetDSPType(), c.dspType);
        c.filter->Update(); // nothing without a unit
        EXPECT_FALSE(c.filter->HasDSP());
        ASSERT_TRUE(c.filter->GetOrCreateDSP() != DSP{});
        int type = 0;
        c.filter->GetDSP().getType(&type);
        EXPECT_EQ(type, c.dspType);
        // Logging starts after the unit exists, so any calls made while creating it do not count
        // as part of Update.
        test::EnableCallLog(true);
        c.filter->Update();
        EXPECT_EQ(PushedIndices(test::TakeCallLog()), c.indices);
        test::EnableCallLog(false);
    }
}

// Checks the starting values and then what CheckConsistency does to fields outside their range.
// Each limit is reached by storing a bad value directly and calling it by hand.
TEST_F(AudioFilterTest, DefaultsAndLoadClamps)
{
    auto* chorus = NewFilter<AudioChorusFilter>();
    EXPECT_FLOAT_EQ(chorus->m_Delay, 40.0f);
    EXPECT_FLOAT_EQ(chorus->m_Rate, 0.8f);
    EXPECT_FLOAT_EQ(chorus->m_Depth, 0.03f);
    chorus->m_Delay = 0.0f;
    chorus->m_Rate = 50.0f;
    chorus->CheckConsistency();
    // 0 is raised to the lower limit of 0.1, and the rate of 50 is lowered to 20.
    EXPECT_FLOAT_EQ(chorus->m_Delay, 0.1f);
    EXPECT_FLOAT_EQ(chorus->m_Rate, 20.0f);

    auto* echo = NewFilter<AudioEchoFilter>();
    EXPECT_EQ(echo->m_Delay, 500u);
    EXPECT_FLOAT_EQ(echo->m_WetMix, 1.0f);
    // The delay is clamped as a signed number: 0xFFFFFFFF counts as -1 and goes to the minimum of
    // 10, not to the maximum of 5000. 6000 is cut to 5000, and 700 passes unchanged.
    for (const auto& [stored, loaded] : std::vector<std::pair<uint32_t, uint32_t>>{
             {3u, 10u}, {0x80000000u, 10u}, {0xFFFFFFFFu, 10u}, {6000u, 5000u}, {700u, 700u}})
    {
        echo->m_Delay = stored;
        echo->CheckConsistency();
        EXPECT_EQ(echo->m_Delay, loaded) << stored;
    }

    auto* reverb = NewFilter<AudioReverbFilter>();
    EXPECT_EQ(reverb->m_ReverbPreset, 27);
    EXPECT_FLOAT_EQ(reverb->m_ReflectionsLevel, -10000.0f);
    EXPECT_FLOAT_EQ(reverb->m_RoomRolloff, 10.0f);
    reverb->m_LFReference = 20000.0f;
    reverb->m_RoomRolloff = 11.0f;
    reverb->m_ReflectionsDelay = 7.5f;
    reverb->CheckConsistency();
    EXPECT_FLOAT_EQ(reverb->m_LFReference, 10000.0f);
    EXPECT_FLOAT_EQ(reverb->m_RoomRolloff, 10.0f);
    // This field keeps its value, unlike the two above, which are pulled back to 10000 and 10.
    EXPECT_FLOAT_EQ(reverb->m_ReflectionsDelay, 7.5f);

    // A script-set value is stored and sent unclamped.
    auto* highPass = NewFilter<AudioHighPassFilter>();
    highPass->GetOrCreateDSP();
    highPass->m_CutoffFrequency = 30000.0f;
    highPass->Update();
    EXPECT_FLOAT_EQ(highPass->m_CutoffFrequency, 30000.0f);
}

TEST_F(AudioFilterTest, EchoSendsItsDelayAsAFloatAndSkipsParameterTwo)
{
    auto* echo = NewFilter<AudioEchoFilter>();
    echo->GetOrCreateDSP();
    echo->m_Delay = 1234;
    echo->m_DryMix = 0.25f;
    echo->m_WetMix = 0.75f;
    echo->Update();
    EXPECT_FLOAT_EQ(Parameter(*echo, 0), 1234.0f);
    // The dry mix goes to parameter 3 and the wet mix to 4, so the fields do not map to
    // consecutive indices.
    EXPECT_FLOAT_EQ(Parameter(*echo, 3), 0.25f);
    EXPECT_FLOAT_EQ(Parameter(*echo, 4), 0.75f);
}

TEST_F(AudioFilterTest, LowPassCurveGetsOneKeyFromTheCutoff)
{
    auto* lowPass = NewFilter<AudioLowPassFilter>();
    lowPass->ResetDefaults();
    ASSERT_EQ(lowPass->lowpassLevelCustomCurve.GetKeyCount(), 1);
    EXPECT_FLOAT_EQ(lowPass->lowpassLevelCustomCurve.GetKey(0).time, 0.0f);
    // The key's value is 1 minus the cutoff over 22000; for the default of 5000 that is about
    // 0.773.
    EXPECT_FLOAT_EQ(lowPass->lowpassLevelCustomCurve.GetKey(0).value, 1.0f - 5000.0f / 22000.0f);
    lowPass->lowpassLevelCustomCurve.AddKey(Keyframe(1.0f, 0.0f));
    // A curve that already has keys must survive this call. Only ResetDefaults discards the added
    // key and goes back to one.
    lowPass->CheckConsistency();
    EXPECT_EQ(lowPass->lowpassLevelCustomCurve.GetKeyCount(), 2);
    lowPass->ResetDefaults();
    EXPECT_EQ(lowPass->lowpassLevelCustomCurve.GetKeyCount(), 1);
}

TEST_F(AudioFilterTest, ReverbPresetsOverwriteTheirFieldsOnly)
{
    auto* reverb = NewFilter<AudioReverbFilter>();
    reverb->GetOrCreateDSP();
    // These three fields are not part of what a preset overwrites, so their odd values must still
    // be there after the preset is applied.
    reverb->m_DryLevel = -500.0f;
    reverb->m_ReflectionsDelay = 0.05f;
    reverb->m_RoomRolloff = 3.0f;
    test::EnableCallLog(true);
    // Applying a preset sends all 14 parameters by itself, without a separate Update call.
    reverb->SetReverbPreset(4);
    const std::vector<std::string> log = test::TakeCallLog();
    test::EnableCallLog(false);
    EXPECT_EQ(PushedIndices(log).size(), 14u);
    const ReverbProperties& row = kReverbPresets[4];
    // The environment number runs one behind the row index, because row 0 holds -1; the checks at
    // the end of the test confirm the same for row 26.
    EXPECT_EQ(row.environment, 3);
    EXPECT_FLOAT_EQ(reverb->m_Room, -1000.0f);
    EXPECT_FLOAT_EQ(reverb->m_RoomHF, -1200.0f);
    EXPECT_FLOAT_EQ(reverb->m_ReverbLevel, 1030.0f);
    EXPECT_FLOAT_EQ(reverb->m_ReflectionsLevel, -370.0f);
    EXPECT_FLOAT_EQ(reverb->m_Density, 60.0f);
    EXPECT_FLOAT_EQ(reverb->m_DecayHFRatio, 0.54f);
    EXPECT_FLOAT_EQ(reverb->m_DryLevel, -500.0f);
    EXPECT_FLOAT_EQ(reverb->m_ReflectionsDelay, 0.05f);
    EXPECT_FLOAT_EQ(reverb->m_RoomRolloff, 3.0f);
    EXPECT_FLOAT_EQ(Parameter(*reverb, 1), -1000.0f);
    // The kept delay of 0.05 is sent along with the preset's values, so the unit matches the
    // fields and not just the preset row.
    EXPECT_FLOAT_EQ(Parameter(*reverb, 6), 0.05f);
    EXPECT_FLOAT_EQ(Parameter(*reverb, 7), 1030.0f);

    // 27 and negative presets keep user values.
    for (int preset : {27, -1})
    {
        reverb->SetReverbPreset(preset);
        reverb->m_Room = -42.0f;
        // The room value is changed after the preset call, so an Update that applied a table row
        // again would overwrite -42.
        reverb->Update();
        EXPECT_FLOAT_EQ(reverb->m_Room, -42.0f) << preset;
        EXPECT_FLOAT_EQ(Parameter(*reverb, 1), -42.0f) << preset;
    }
    EXPECT_EQ(kReverbPresets[0].environment, -1);
    EXPECT_EQ(kReverbPresets[26].environment, 25);
    EXPECT_FLOAT_EQ(kReverbPresets[23].modulationTime, 1.18f);
    EXPECT_FLOAT_EQ(kReverbPresets[25].modulationDepth, 0.31f);
    EXPECT_FLOAT_EQ(kReverbPresets[24].modulationDepth, 0.0f);
}

// A disabled filter stays in the chain and is only bypassed. On enabling, the parameters go out
// before the bypass is lifted, so the unit does not run with stale settings.
TEST_F(AudioFilterTest, DisablingBypassesInPlaceAndEnablingPushesFirst)
{
    // With a listener on the same object the filter gets its unit during creation, so
    // GetOrCreateDSP is not called here.
    Tovak::GameObject* gameObject = CreateGameObject("L", "Transform", "AudioListener", "AudioLowPassFilter", nullptr);
    m_Objects.push_back(gameObject->GetInstanceID());
    auto* filter = gameObject->QueryComponent<AudioLowPassFilter>();
    ASSERT_TRUE(filter->HasDSP());
    // Starts as true so that a getBypass call that writes nothing cannot pass for an active
    // filter.
    bool bypass = true;
    filter->GetDSP().getBypass(&bypass);
    EXPECT_FALSE(bypass);

    test::EnableCallLog(true);
    filter->SetEnabled(false);
    std::vector<std::string> log = test::TakeCallLog();
    // Comparing the full list also proves that disabling sends no parameters.
    EXPECT_EQ(Filter(log, "DSP::"), std::vector<std::string>{"DSP::setBypass"});
    EXPECT_TRUE(Filter(log, "DSP::remove").empty());
    filter->GetDSP().getBypass(&bypass);
    EXPECT_TRUE(bypass);
    // Throws away the getBypass call made just above, so the next log contains only what enabling
    // does.
    test::TakeCallLog();

    filter->SetEnabled(true);
    log = test::TakeCallLog();
    test::EnableCallLog(false);
    EXPECT_EQ(Filter(log, "DSP::"),
              (std::vector<std::string>{"DSP::setParameter", "DSP::setParameter", "DSP::setBypass"}));
}

// Covers a filter that arrives after the listener already exists, as opposed to one created
// together with it.
TEST_F(AudioFilterTest, AFilterAddedToAListenerJoinsTheMasterChain)
{
    Tovak::GameObject* gameObject = CreateGameObject("L", "Transform", "AudioListener", nullptr);
    m_Objects.push_back(gameObject->GetInstanceID());
    test::EnableCallLog(true);
    // The name list ends with a null pointer. The temporary vector lives until the end of this
    // statement, so its data stays valid for the whole call.
    AddComponentsByName(*gameObject, std::vector<const char*>{"AudioEchoFilter", nullptr}.data());
    const std::vector<std::string> log = test::TakeCallLog();
    test::EnableCallLog(false);
    auto* echo = gameObject->QueryComponent<AudioEchoFilter>();
    ASSERT_NE(echo, nullptr);
    ASSERT_TRUE(echo->HasDSP());
    const std::vector<std::string> calls = Filter(log, "ChannelGroup::addDSP");
    // Exactly one call, so the unit is not inserted into the chain twice.
    EXPECT_EQ(calls.size(), 1u);

    // Shutdown releases the unit; a restart gives the listener a new one on the new master.
    m_Manager->RestartAudioKit();
    EXPECT_TRUE(echo->HasDSP());
    int type = 0;
    // HasDSP alone could be satisfied by a leftover handle; a successful getType shows that the
    // unit behind it is alive after the restart.
    EXPECT_EQ(echo->GetDSP().getType(&type), kResultOk);
}
