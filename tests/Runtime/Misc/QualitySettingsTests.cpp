/*
 * Checks a list of graphics quality levels with one current index: its defaults, loading,
 * selection, single-value setters and serialized layout. The fixture gives each test a new
 * settings object, a cleared preference key, recording texture hooks and a test LOD group manager,
 * so the effect of applying a level is read from those and from the pending screen request. Loaded
 * objects are made by writing a default object, patching its bytes and reading them back, after
 * which AfterLoad selects and applies a level. A screen request stays pending until ApplyRequest,
 * so tests clear it before the step they measure.
 */
#include "Runtime/Misc/QualitySettings.h"

#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/SettingsTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"
#include "TestSupport/TestObjects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
// SetCurrentIndex stores the chosen index under this key and AfterLoad reads it from there. The
// value is not part of the settings object, so the fixture deletes the key both before and after a
// test.
const char* const kPreference = "TovakGraphicsQuality";

// List indices in the order BuildDefaultLevels produces, so kFastest is 0, kGood is 3 and
// kFantastic is 5. The tests also compare them with stored indices, so the order here must follow
// the default list.
enum Level
{
    kFastest,
    kFast,
    kSimple,
    kGood,
    kBeautiful,
    kFantastic
};

// EXPECT rather than ASSERT lets one run report every field that differs. Floats are compared
// exactly because the values are copied or read back, not recomputed. A field added to
// QualitySetting needs a line here, or the default and round-trip tests will not notice it.
void ExpectSameLevel(const QualitySetting& a, const QualitySetting& b)
{
    EXPECT_EQ(a.m_Name, b.m_Name);
    EXPECT_EQ(a.m_PixelLightCount, b.m_PixelLightCount);
    EXPECT_EQ(a.m_Shadows, b.m_Shadows);
    EXPECT_EQ(a.m_ShadowResolution, b.m_ShadowResolution);
    EXPECT_EQ(a.m_ShadowProjection, b.m_ShadowProjection);
    EXPECT_EQ(a.m_ShadowCascades, b.m_ShadowCascades);
    EXPECT_EQ(a.m_ShadowDistance, b.m_ShadowDistance);
    EXPECT_EQ(a.m_BlendWeights, b.m_BlendWeights);
    EXPECT_EQ(a.m_TextureQuality, b.m_TextureQuality);
    EXPECT_EQ(a.m_AnisotropicTextures, b.m_AnisotropicTextures);
    EXPECT_EQ(a.m_AntiAliasing, b.m_AntiAliasing);
    EXPECT_EQ(a.m_VSyncCount, b.m_VSyncCount);
    EXPECT_EQ(a.m_SoftParticles, b.m_SoftParticles);
    EXPECT_EQ(a.m_SoftVegetation, b.m_SoftVegetation);
    EXPECT_EQ(a.m_LODBias, b.m_LODBias);
    EXPECT_EQ(a.m_MaximumLODLevel, b.m_MaximumLODLevel);
}

// Builds the defaults anew on each call and returns a copy, so expectations do not depend on the
// object under test. The index is not checked and must be 0 to 5.
QualitySetting DefaultLevel(int index)
{
    std::vector<QualitySetting> levels;
    QualitySettings::BuildDefaultLevels(levels);
    return levels[index];
}

class QualitySettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectModelInitialized();
        PlayerPrefsDeleteKey(kPreference);
        // The hooks and the LOD manager are registered by address although the fixture owns them,
        // so TearDown has to unregister both before the fixture goes away.
        SetTextureHooks(&m_Textures);
        SetLODGroupManager(&m_LOD);
        m_Quality = Make();
    }
    void TearDown() override
    {
        // Objects are destroyed first, while the hooks and the LOD manager are still registered.
        for (QualitySettings* quality : m_Created)
            DestroySingleObject(quality);
        SetTextureHooks(nullptr);
        SetLODGroupManager(nullptr);
        PlayerPrefsDeleteKey(kPreference);
    }

    // Each object made here is recorded and destroyed in TearDown, so a test must not destroy it
    // itself.
    QualitySettings* Make()
    {
        QualitySettings* quality = NewTestObject<QualitySettings>();
        m_Created.push_back(quality);
        return quality;
    }
    // The default levels with the given stored index and stripped maximum, read from data.
    QualitySettings* LoadDefaults(int storedIndex, int strippedMaximumLOD = 0,
                                  const std::function<void(std::vector<QualitySetting>&)>& edit = nullptr)
    {
        QualitySettings* source = Make();
        source->ResetDefaults();
        // The edit runs before writing, so changed levels reach the loaded object through the
        // data, without a setter clamping them.
        if (edit)
            edit(source->GetQualitySettings());
        // The stored index is the first four bytes and the stripped maximum the last four, an
        // order SerializedLayout pins down. Patching the bytes brings in values SetCurrentIndex
        // would not keep: 9 with six levels arrives as 9. If a field is added at either end, these
        // offsets must change too.
        ByteVector bytes = WriteObject(*source);
        std::memcpy(bytes.data(), &storedIndex, 4);
        std::memcpy(bytes.data() + bytes.size() - 4, &strippedMaximumLOD, 4);
        QualitySettings* loaded = Make();
        // Reading has to consume exactly what was written. Neither CheckConsistency nor AfterLoad
        // is called here, so the caller gets the raw loaded state.
        EXPECT_EQ(ReadObject(*loaded, bytes), bytes.size());
        return loaded;
    }

    // The 480 by 320 size is what a repeated resolution request is expected to carry.
    TestScreen m_Screen{480, 320, true};
    RecordingTextureHooks m_Textures;
    LODGroupManager m_LOD;
    QualitySettings* m_Quality = nullptr;
    std::vector<QualitySettings*> m_Created;
};
} // namespace

TEST_F(QualitySettingsTest, DefaultLevelsAndRegistration)
{
    m_Quality->ResetDefaults();
    EXPECT_EQ(m_Quality->GetNames(),
              (std::vector<std::string>{"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"}));
    // ResetDefaults selects index 3, not the first level.
    EXPECT_EQ(m_Quality->GetCurrentIndex(), kGood);

    const QualitySetting fantastic = DefaultLevel(kFantastic);
    EXPECT_EQ(fantastic.m_PixelLightCount, 4);
    EXPECT_EQ(fantastic.m_ShadowCascades, 4);
    EXPECT_EQ(fantastic.m_ShadowDistance, 150.0f);
    EXPECT_EQ(fantastic.m_AntiAliasing, 2);
    EXPECT_EQ(fantastic.m_LODBias, 2.0f);
    const QualitySetting fastest = DefaultLevel(kFastest);
    EXPECT_EQ(fastest.m_TextureQuality, 1);
    EXPECT_EQ(fastest.m_BlendWeights, 1);
    EXPECT_EQ(fastest.m_ShadowDistance, 15.0f);
    // 0.3 has no exact binary form, so it is compared with a tolerance; values such as 15, 150 and
    // 2 are exact.
    EXPECT_FLOAT_EQ(fastest.m_LODBias, 0.3f);
    const QualitySetting good = DefaultLevel(kGood);
    EXPECT_TRUE(good.m_SoftVegetation);
    EXPECT_FALSE(good.m_SoftParticles);
    EXPECT_EQ(good.m_VSyncCount, 1);
    EXPECT_EQ(good.m_ShadowResolution, 1);

    // The defaults are already consistent.
    m_Quality->CheckConsistency();
    for (int i = 0; i < 6; ++i)
        ExpectSameLevel(m_Quality->GetQualitySettings()[i], DefaultLevel(i));

    EXPECT_EQ(Object::ClassIDToRTTI(47)->className, "QualitySettings");
    EXPECT_EQ(Object::BaseClassIDOf(47), 6);
}

// A new object has no levels. CheckConsistency adds a single one equal to the default Good, and
// the index has to be 0 because Good's usual index 3 would lie outside a list of one.
TEST_F(QualitySettingsTest, CheckConsistencyOnAnEmptyListLeavesOnlyGood)
{
    m_Quality->CheckConsistency();
    ASSERT_EQ(m_Quality->GetQualitySettings().size(), 1u);
    ExpectSameLevel(m_Quality->GetQualitySettings()[0], DefaultLevel(kGood));
    EXPECT_EQ(m_Quality->GetCurrentIndex(), 0);
}

// A list read empty from data is repaired before the level is selected and applied.
TEST_F(QualitySettingsTest, AfterLoadRepairsAnEmptyList)
{
    // A remembered index of 4 is valid for the six defaults but not for the one repaired level, so
    // it must be clamped after the repair, giving 0.
    PlayerPrefsSetInt(kPreference, 4);
    // The three integers are the current index 2, a level count of 0 and the stripped maximum 0.
    const ByteVector bytes = ByteBuilder().Int(2).Int(0).Int(0).Bytes();
    EXPECT_EQ(ReadObject(*m_Quality, bytes), bytes.size());
    // Reading alone leaves the list empty; the repair belongs to AfterLoad.
    EXPECT_TRUE(m_Quality->GetQualitySettings().empty());

    m_Quality->AfterLoad(0);
    ASSERT_EQ(m_Quality->GetNames(), std::vector<std::string>{"Good"});
    EXPECT_EQ(m_Quality->GetCurrentIndex(), 0);
    // These are Good's values: anisotropic mode 1, texture quality 0 and LOD bias 1. They show
    // that the repaired level was applied and not merely added.
    EXPECT_EQ(m_Textures.anisoMode, 1);
    EXPECT_EQ(m_Textures.masterLimit, 0);
    EXPECT_EQ(m_LOD.lodBias, 1.0f);
    EXPECT_EQ(PlayerPrefsGetInt(kPreference, -1), 4);
}

// A preference, when present, wins over the stored index, and either is clamped to 0 to 5. The
// clamped result is not written back: 17 selects level 5 yet still reads as 17 afterwards, and a
// missing key stays missing.
TEST_F(QualitySettingsTest, AfterLoadSelectsTheRememberedLevelWithoutWritingIt)
{
    struct Case
    {
        bool hasPreference;
        int preference;
        int storedIndex;
        int selected;
    };
    const Case cases[] = {
        {false, 0, 2, 2},  // no preference: the stored index
        {true, 17, 2, 5},  // clamped to the last level
        {true, -4, 2, 0},  // clamped to the first level
        {true, 4, 1, 4},   // taken as it is
        {false, 0, 9, 5},  // a stored index out of range is clamped too
    };
    for (const Case& c : cases)
    {
        PlayerPrefsDeleteKey(kPreference);
        if (c.hasPreference)
            PlayerPrefsSetInt(kPreference, c.preference);
        QualitySettings* quality = LoadDefaults(c.storedIndex);
        // Drops any pending request, so that one seen below could only come from AfterLoad.
        m_Screen.ApplyRequest();
        quality->AfterLoad(0);
        EXPECT_EQ(quality->GetCurrentIndex(), c.selected) << c.preference;
        EXPECT_EQ(PlayerPrefsHasKey(kPreference), c.hasPreference);
        if (c.hasPreference)
        {
            EXPECT_EQ(PlayerPrefsGetInt(kPreference, 0), c.preference);
        }
        // Loading applies the texture and LOD values but does not ask for the resolution again.
        EXPECT_FALSE(m_Screen.HasRequest());
        EXPECT_EQ(m_LOD.lodBias, DefaultLevel(c.selected).m_LODBias);
    }
}

// Here the clamped index is what gets stored, unlike in AfterLoad: 9 becomes 5 both in the object
// and in the preferences, and -3 becomes 0 in both.
TEST_F(QualitySettingsTest, SetCurrentIndexClampsStoresAndApplies)
{
    m_Quality->ResetDefaults();
    m_Quality->SetCurrentIndex(9, false);
    EXPECT_EQ(m_Quality->GetCurrentIndex(), 5);
    EXPECT_EQ(PlayerPrefsGetInt(kPreference, -1), 5);
    // Applying a level makes exactly these two texture calls in this order. Other tests use a
    // count of two as the sign that a level was applied, so a further hook call would affect them
    // as well.
    EXPECT_EQ(m_Textures.calls, (std::vector<std::string>{"SetAnisoLimit 2", "SetMasterTextureLimit 0 reload"}));
    EXPECT_EQ(m_LOD.lodBias, 2.0f);
    EXPECT_EQ(m_LOD.maximumLODLevel, 0);

    m_Quality->SetCurrentIndex(-3, false);
    EXPECT_EQ(m_Quality->GetCurrentIndex(), 0);
    EXPECT_EQ(PlayerPrefsGetInt(kPreference, -1), 0);
    EXPECT_EQ(m_Textures.anisoMode, 0);
    // The master limit follows the level's texture quality, which is 1 for Fastest.
    EXPECT_EQ(m_Textures.masterLimit, 1);
    EXPECT_FLOAT_EQ(m_LOD.lodBias, 0.3f);
}

// The resolution is requested again only with the flag and only when antialiasing or vSync
// differ between the two levels.
TEST_F(QualitySettingsTest, ExpensiveChangesReRequestTheResolution)
{
    struct Case
    {
        int from;
        int to;
        bool applyExpensive;
        bool requested;
    };
    // Beautiful and Fantastic differ in other values, such as LOD bias or shadow distance, but not
    // in the two that matter here, so even with the flag nothing is requested.
    const Case cases[] = {
        {kSimple, kBeautiful, true, true},   // antialiasing 0 -> 2
        {kSimple, kBeautiful, false, false}, // not asked for
        {kFastest, kFast, true, false},      // both equal
        {kBeautiful, kFantastic, true, false},
        {kGood, kSimple, true, true},        // vSync 1 -> 0
        {kGood, kGood, true, false},
    };
    m_Quality->ResetDefaults();
    for (const Case& c : cases)
    {
        // The starting level is set without the flag and pending requests are cleared, so
        // HasRequest reflects only the second SetCurrentIndex.
        m_Quality->SetCurrentIndex(c.from, false);
        m_Screen.ApplyRequest();
        m_Quality->SetCurrentIndex(c.to, c.applyExpensive);
        EXPECT_EQ(m_Screen.HasRequest(), c.requested) << c.from << " -> " << c.to << " " << c.applyExpensive;
    }

    // Repeats the first case to look inside the request: it carries the current size, 480 by 320,
    // so only the level's values change and not the resolution.
    m_Quality->SetCurrentIndex(kSimple, false);
    m_Screen.ApplyRequest();
    m_Quality->SetCurrentIndex(kBeautiful, true);
    EXPECT_EQ(GetScreenManager().GetRequestedWidth(), 480);
    EXPECT_EQ(GetScreenManager().GetRequestedHeight(), 320);
    // The request carries the screen's own full-screen flag, so carrying it out changes nothing
    // (the device screen manager ignores the flag anyway).
    const bool fullScreen = GetScreenManager().IsFullScreen();
    m_Screen.ApplyRequest();
    EXPECT_EQ(GetScreenManager().IsFullScreen(), fullScreen);
    EXPECT_EQ(GetScreenManager().GetWidth(), 480);

    // No previous level: nothing to compare against.
    m_Screen.ApplyRequest();
    // The first argument is the previous level's index. -1 and 6 are the nearest values outside 0
    // to 5 and must be turned away before the list is indexed with them.
    m_Quality->ApplySettings(-1, true);
    m_Quality->ApplySettings(6, true);
    EXPECT_FALSE(m_Screen.HasRequest());
}

// While the world is playing, the LOD manager gets the larger of the level's own maximum and the
// stripped one: 0 and 2 give 2, later 5 and 2 give 5. The level's stored value is left alone, so
// GetCurrent still reports 0.
TEST_F(QualitySettingsTest, StrippedMaximumLODLevelWhilePlaying)
{
    ASSERT_TRUE(IsWorldPlaying());
    QualitySettings* quality = LoadDefaults(kGood, 2);
    EXPECT_EQ(quality->GetStrippedMaximumLODLevel(), 2);
    quality->AfterLoad(0);
    EXPECT_EQ(quality->GetCurrent().m_MaximumLODLevel, 0);
    EXPECT_EQ(m_LOD.maximumLODLevel, 2);

    // A level above the stripped maximum keeps its own.
    quality->SetMaximumLODLevel(5);
    EXPECT_EQ(m_LOD.maximumLODLevel, 5);

    // Without a LOD group manager the rest is still applied.
    SetLODGroupManager(nullptr);
    // The earlier calls are dropped so that the count of two belongs to the next SetCurrentIndex
    // alone.
    m_Textures.calls.clear();
    quality->SetCurrentIndex(kFast, false);
    EXPECT_EQ(m_Textures.calls.size(), 2u);
}

TEST_F(QualitySettingsTest, CheckConsistencyClampsEveryField)
{
    struct Case
    {
        const char* field;
        std::function<void(QualitySetting&, float)> set;
        std::function<float(const QualitySetting&)> get;
        float input;
        float expected;
    };
    // Wraps a member pointer in a setter and a getter that both speak float, so integer and float
    // fields can share one table. The small integers used here survive the trip through float
    // unchanged.
    auto intField = [](int QualitySetting::*member) {
        return std::make_pair(
            std::function<void(QualitySetting&, float)>(
                [member](QualitySetting& l, float v) { l.*member = static_cast<int>(v); }),
            std::function<float(const QualitySetting&)>(
                [member](const QualitySetting& l) { return static_cast<float>(l.*member); }));
    };
    auto floatField = [](float QualitySetting::*member) {
        return std::make_pair(
            std::function<void(QualitySetting&, float)>([member](QualitySetting& l, float v) { l.*member = v; }),
            std::function<float(const QualitySetting&)>([member](const QualitySetting& l) { return l.*member; }));
    };
    struct Row
    {
        const char* field;
        std::pair<std::function<void(QualitySetting&, float)>, std::function<float(const QualitySetting&)>> access;
        std::vector<std::pair<float, float>> values;
    };
    // Antialiasing, cascades and blend weights go down to the nearest permitted value:
    // antialiasing 6 becomes 4 and 16 becomes 8, cascades 3 become 2, blend weights 5 become 4.
    // Cascades and blend weights have a floor of 1 instead of 0. The other integers are clamped to
    // a range, while pixel light count, shadow distance and LOD bias are only shown a lower bound
    // of 0.
    const Row rows[] = {
        {"antiAliasing", intField(&QualitySetting::m_AntiAliasing),
         {{-2, 0}, {1, 0}, {2, 2}, {3, 2}, {4, 4}, {6, 4}, {8, 8}, {16, 8}}},
        {"shadowCascades", intField(&QualitySetting::m_ShadowCascades), {{0, 1}, {-5, 1}, {2, 2}, {3, 2}, {4, 4}, {9, 4}}},
        {"blendWeights", intField(&QualitySetting::m_BlendWeights), {{0, 1}, {1, 1}, {3, 2}, {4, 4}, {5, 4}, {9, 4}}},
        {"pixelLightCount", intField(&QualitySetting::m_PixelLightCount), {{-3, 0}, {7, 7}}},
        {"shadows", intField(&QualitySetting::m_Shadows), {{-1, 0}, {5, 2}}},
        {"shadowResolution", intField(&QualitySetting::m_ShadowResolution), {{-1, 0}, {7, 3}}},
        {"shadowProjection", intField(&QualitySetting::m_ShadowProjection), {{-1, 0}, {2, 1}}},
        {"textureQuality", intField(&QualitySetting::m_TextureQuality), {{-1, 0}, {9, 3}}},
        {"anisotropicTextures", intField(&QualitySetting::m_AnisotropicTextures), {{-1, 0}, {4, 3}}},
        {"vSyncCount", intField(&QualitySetting::m_VSyncCount), {{-1, 0}, {3, 2}}},
        {"maximumLODLevel", intField(&QualitySetting::m_MaximumLODLevel), {{-1, 0}, {9, 7}}},
        {"shadowDistance", floatField(&QualitySetting::m_ShadowDistance), {{-5, 0}, {12.5f, 12.5f}}},
        {"lodBias", floatField(&QualitySetting::m_LODBias), {{0, 0}, {-1, 0}, {0.25f, 0.25f}}},
    };
    m_Quality->ResetDefaults();
    for (const Row& row : rows)
    {
        for (const auto& [input, expected] : row.values)
        {
            // The last level is the one changed, so a consistency loop that stopped one entry
            // short would be noticed.
            QualitySetting& level = m_Quality->GetQualitySettings()[kFantastic];
            row.access.first(level, input);
            m_Quality->CheckConsistency();
            EXPECT_EQ(row.access.second(m_Quality->GetQualitySettings()[kFantastic]), expected)
                << row.field << " " << input;
        }
    }

    m_Quality->SetCurrentIndex(kGood, false);
    // With six levels, a stored index of 10 is brought down to 5 by CheckConsistency itself,
    // without AfterLoad.
    QualitySettings* loaded = LoadDefaults(10);
    loaded->CheckConsistency();
    EXPECT_EQ(loaded->GetCurrentIndex(), 5);
}

TEST_F(QualitySettingsTest, SettersOfTheCurrentLevel)
{
    m_Quality->ResetDefaults();
    m_Quality->SetCurrentIndex(kGood, false);
    m_Screen.ApplyRequest();

    // Antialiasing and vSync re-request the resolution after the clamp, and only on a change.
    m_Quality->SetAntiAliasing(3);
    EXPECT_EQ(m_Quality->GetCurrent().m_AntiAliasing, 2);
    EXPECT_TRUE(m_Screen.HasRequest());
    m_Screen.ApplyRequest();
    m_Quality->SetAntiAliasing(2);
    EXPECT_FALSE(m_Screen.HasRequest());
    // Good's vSync count is 1 and 5 is clamped to 2, so this counts as a change.
    m_Quality->SetVSyncCount(5);
    EXPECT_EQ(m_Quality->GetCurrent().m_VSyncCount, 2);
    EXPECT_TRUE(m_Screen.HasRequest());

    // Blend weights, LOD bias and maximum LOD level re-apply the level.
    m_Textures.calls.clear();
    // Good already has 2 blend weights and 3 is lowered to 2, yet the level is applied again: the
    // argument is compared before the clamp. Passing 2 itself matches the stored value and applies
    // nothing.
    m_Quality->SetBlendWeights(3);
    EXPECT_EQ(m_Quality->GetCurrent().m_BlendWeights, 2);
    EXPECT_EQ(m_Textures.calls.size(), 2u);
    m_Textures.calls.clear();
    m_Quality->SetBlendWeights(2);
    EXPECT_TRUE(m_Textures.calls.empty());
    m_Quality->SetLODBias(2.5f);
    EXPECT_EQ(m_LOD.lodBias, 2.5f);
    m_Quality->SetLODBias(-1.0f);
    EXPECT_EQ(m_Quality->GetCurrent().m_LODBias, 0.0f);
    EXPECT_EQ(m_LOD.lodBias, 0.0f);
    // 12 is cut to the highest permitted level, 7, before it reaches the LOD manager.
    m_Quality->SetMaximumLODLevel(12);
    EXPECT_EQ(m_LOD.maximumLODLevel, 7);

    m_Quality->SetShadowDistance(-5.0f);
    EXPECT_EQ(m_Quality->GetShadowDistance(), 0.0f);
    m_Quality->SetShadowDistance(33.0f);
    EXPECT_EQ(m_Quality->GetShadowDistance(), 33.0f);
    // Rounds down as CheckConsistency does: 3 becomes 2, 7 becomes 4, and 0 is raised to 1.
    const std::pair<int, int> cascades[] = {{0, 1}, {3, 2}, {7, 4}, {2, 2}};
    for (const auto& [input, expected] : cascades)
    {
        m_Quality->SetShadowCascades(input);
        EXPECT_EQ(m_Quality->GetCurrent().m_ShadowCascades, expected) << input;
    }
    m_Quality->SetShadowProjection(5);
    EXPECT_EQ(m_Quality->GetCurrent().m_ShadowProjection, 1);
    m_Quality->SetShadowProjection(-2);
    EXPECT_EQ(m_Quality->GetCurrent().m_ShadowProjection, 0);
    // This setter stores the argument as given; raising a negative count to 0 is left to
    // CheckConsistency.
    m_Quality->SetPixelLightCount(-7);
    EXPECT_EQ(m_Quality->GetCurrent().m_PixelLightCount, -7);
    m_Quality->SetSoftVegetation(false);
    EXPECT_FALSE(m_Quality->GetCurrent().m_SoftVegetation);

    // Nothing reaches the preferences.
    EXPECT_EQ(PlayerPrefsGetInt(kPreference, -1), kGood);
}

// Pins the format in three ways: a round trip, a byte image built by hand and the type tree.
// Changing the order, width or flags of a field should fail at least one of them.
TEST_F(QualitySettingsTest, SerializedLayout)
{
    m_Quality->ResetDefaults();
    const ByteVector bytes = WriteObject(*m_Quality);
    QualitySettings* copy = Make();
    EXPECT_EQ(ReadObject(*copy, bytes), bytes.size());
    ASSERT_EQ(copy->GetQualitySettings().size(), 6u);
    for (int i = 0; i < 6; ++i)
        ExpectSameLevel(copy->GetQualitySettings()[i], DefaultLevel(i));
    EXPECT_EQ(copy->GetCurrentIndex(), kGood);

    // "Good" by hand: vSyncCount follows the two bools.
    ByteBuilder good;
    // The two bools are followed by padding, so the vSync count after them starts on an aligned
    // position.
    good.String("Good").Int(2).Int(2).Int(1).Int(1).Int(2).Float(40.0f).Int(2).Int(0).Int(1).Int(0);
    good.Bool(false).Bool(true).Align().Int(1).Float(1.0f).Int(0);
    const ByteVector goodBytes = good.Bytes();
    // ResetDefaults is not called on this object, so its current index is still 0 and the list
    // holds just the one pushed level.
    QualitySettings* one = Make();
    one->GetQualitySettings().push_back(DefaultLevel(kGood));
    const ByteVector oneBytes = WriteObject(*one);
    // The whole object is the index, the level count, the levels and the stripped maximum, in that
    // order.
    const ByteVector expected = Concat({ByteBuilder().Int(0).Int(1).Bytes(), goodBytes, ByteBuilder().Int(0).Bytes()});
    EXPECT_EQ(oneBytes, expected);

    TypeTree tree;
    GenerateTypeTree(*m_Quality, tree);
    EXPECT_EQ(tree.m_Type, "QualitySettings");
    EXPECT_EQ(tree.m_Version, 5);
    const TypeTree* current = TypeTree::FindChildByPath(tree, "m_CurrentQuality");
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->m_MetaFlag, 0x800);
    const TypeTree* list = TypeTree::FindChildByPath(tree, "m_QualitySettings");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->m_Type, "vector");
    // Only the low twelve bits are compared, because a list whose elements contain an aligned
    // field can carry alignment flags above them.
    EXPECT_EQ(list->m_MetaFlag & 0xFFF, 0x800);
    const TypeTree* stripped = TypeTree::FindChildByPath(tree, "m_StrippedMaximumLODLevel");
    ASSERT_NE(stripped, nullptr);
    EXPECT_EQ(stripped->m_MetaFlag, 0);

    // The vector node has an Array child, and that child's data node describes one element, so
    // this path reaches the layout of a single level.
    const TypeTree* level = TypeTree::FindChildByPath(tree, "m_QualitySettings.Array.data");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->m_Type, "QualitySetting");
    EXPECT_EQ(level->m_Version, 2);
    std::vector<std::string> names;
    for (const TypeTree& field : level->m_Children)
    {
        names.push_back(field.m_Name);
        // Alignment flags are masked out, since they follow from the layout. What remains is the
        // same for all fields except softVegetation, which has one extra bit.
        const int own = field.m_MetaFlag & ~(kAlignBytesFlag | kAnyChildUsesAlignBytesFlag);
        EXPECT_EQ(own, field.m_Name == "softVegetation" ? 0x801 : 0x800) << field.m_Name;
    }
    // The order of the names is the order of the bytes, matching the level written by hand above.
    EXPECT_EQ(names, (std::vector<std::string>{"name", "pixelLightCount", "shadows", "shadowResolution",
                                               "shadowProjection", "shadowCascades", "shadowDistance",
                                               "blendWeights", "textureQuality", "anisotropicTextures",
                                               "antiAliasing", "softParticles", "softVegetation", "vSyncCount",
                                               "lodBias", "maximumLODLevel"}));
}

TEST_F(QualitySettingsTest, ReachedThroughSlot13)
{
    GameManager* previous = GetManagerFromContext(kQualitySettings);
    SetManagerInContext(kQualitySettings, m_Quality);
    EXPECT_EQ(&GetQualitySettings(), m_Quality);
    EXPECT_EQ(GetQualitySettingsPtr(), m_Quality);
    // The earlier manager goes back before TearDown destroys m_Quality; otherwise the slot would
    // keep pointing at a destroyed object.
    SetManagerInContext(kQualitySettings, previous);
}
