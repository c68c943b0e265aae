/*
 * Checks how PlayerSettings is stored, read back, clamped and used. PlayerBytes builds a complete
 * binary record from a few variable values, Load reads it into the fixture's object, and the tests
 * then compare getters, written bytes and the type tree. Reading and clamping are separate steps,
 * so out-of-range values stay visible until CheckConsistency runs. Some tests also change the
 * global graphics capabilities or the player settings slot of the manager table; the fixture
 * resets the former, while each test puts back the slot it replaced.
 */
#include "Runtime/Misc/ProjectSettings.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/Misc/SettingsTestSupport.h"
#include "Runtime/Serialize/FieldRename.h"
#include "Runtime/Serialize/TypeTree.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/TestObjects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The values that differ between the cases; everything else keeps the construction defaults.
struct PlayerData
{
    int renderingPath = 1;
    int activeColorSpace = 0;
    bool rotations[4] = {true, true, true, true};
    int accelerometerFrequency = 60;
    std::string productName;
};

// The whole serialized record, field by field in file order.
ByteVector PlayerBytes(const PlayerData& data)
{
    // The order of the calls is the file format; a field added, dropped or moved here must change
    // in the type tree list as well. Align closes a run of bools and not each single one: the four
    // rotations and the next three flags share one, and so do the eleven flags after them.
    ByteBuilder b;
    b.Bool(false).Align();                                                  // AndroidProfiler
    b.Int(0).Int(2).Int(1).Int(0).Int(data.accelerometerFrequency).Align(); // orientation .. accelerometer
    b.String("").String(data.productName).String("");                      // company, product, reserved
    b.Int(1024).Int(768).Int(960).Int(600);                                 // default screen sizes
    b.Int(data.renderingPath).Int(data.activeColorSpace);
    b.Bool(true).Align();                                                   // m_MTRendering
    b.Int(-1).Int(-1).Int(1);                                               // activity indicators, dialog
    for (bool allowed : data.rotations)
        b.Bool(allowed);
    b.Bool(true).Bool(false).Bool(false).Align(); // OS autorotation, 32-bit display, 24-bit depth
    // No Align at the end of this line, because the run goes on with the xbox flags.
    b.Bool(false).Bool(false).Bool(false).Bool(false).Bool(true).Bool(false); // full screen .. reserved
    b.Bool(true).Bool(false).Bool(false).Bool(false).Bool(false).Align();     // xbox flags
    b.Int(-1).Int(0);                                                          // wii usage, placement
    b.Float(1.0f).Float(1.0f).Float(1.0f).Float(1.0f);                         // loading background
    b.Int(1000).String("");                                                    // period, file name
    b.Float(0.0f).Float(0.0f).Float(0.0f).Float(0.0f);                         // loading rect
    // Five flags, matching the five children of m_SupportedAspectRatios in the type tree.
    b.Bool(true).Bool(true).Bool(true).Bool(true).Bool(true).Align();          // aspect ratios
    b.Int(0);                                                                  // debugUnloadMode
    return b.Bytes();
}

class PlayerSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectModelInitialized();
        m_Settings = NewTestObject<PlayerSettings>();
        ASSERT_NE(m_Settings, nullptr);
    }
    void TearDown() override
    {
        DestroySingleObject(m_Settings);
        // The capabilities are global, so values set by one test would otherwise reach the next.
        GetGraphicsCaps().Reset();
    }

    void Load(const PlayerData& data)
    {
        const ByteVector bytes = PlayerBytes(data);
        // The read must consume exactly the whole record. A field missing on either side shows up
        // here as a wrong length, before any getter is looked at.
        ASSERT_EQ(ReadObject(*m_Settings, bytes), bytes.size());
    }

    PlayerSettings* m_Settings = nullptr;
};
} // namespace

// The binary form of a manager made without data is the table's defaults, in file order.
TEST_F(PlayerSettingsTest, ConstructionDefaultsInFileOrder)
{
    // Covers all stored fields at once; the getters below then show that each returns the right
    // one of them.
    EXPECT_EQ(WriteObject(*m_Settings), PlayerBytes(PlayerData()));

    EXPECT_EQ(m_Settings->GetAccelerometerFrequency(), 60);
    EXPECT_EQ(m_Settings->GetRenderingPath(), 1);
    EXPECT_EQ(m_Settings->GetIOSShowActivityIndicatorOnLoading(), -1);
    EXPECT_TRUE(m_Settings->GetUseOSAutorotation());
    EXPECT_FALSE(m_Settings->GetUse32BitDisplayBuffer());
    EXPECT_FALSE(m_Settings->GetRunInBackground());
    for (int orientation = 0; orientation < 4; ++orientation)
        EXPECT_TRUE(m_Settings->GetAutorotationAllowed(orientation)) << orientation;
    // These two values have no entry in the type tree, so the byte comparison cannot cover them.
    EXPECT_TRUE(m_Settings->GetAbsoluteURL().empty());
    EXPECT_TRUE(m_Settings->GetSrcValue().empty());

    // The class has to be registered under ID 129 with the class of ID 6 as its base.
    const RTTI* rtti = Object::ClassIDToRTTI(129);
    ASSERT_NE(rtti, nullptr);
    EXPECT_EQ(rtti->className, "PlayerSettings");
    EXPECT_EQ(Object::BaseClassIDOf(129), 6);
}

TEST_F(PlayerSettingsTest, TypeTreeNamesAndTypes)
{
    TypeTree tree;
    GenerateTypeTree(*m_Settings, tree);
    EXPECT_EQ(tree.m_Type, "PlayerSettings");
    EXPECT_EQ(tree.m_Version, 2);

    std::vector<std::string> fields;
    // Only the top level is collected, in order, so a moved field fails the comparison just as a
    // renamed one does. Nested fields, such as the aspect ratios, need a check of their own.
    for (const TypeTree& child : tree.m_Children)
        fields.push_back(child.m_Name + ":" + child.m_Type);
    // The names are those stored in the data and need not be valid C++ identifiers, as "Override
    // IPod Music" shows.
    const std::vector<std::string> expected = {
        "AndroidProfiler:bool", "defaultScreenOrientation:int", "targetDevice:int", "targetPlatform:int",
        "targetResolution:int", "accelerometerFrequency:int", "companyName:string", "productName:string",
        "m_ReservedString:string", "defaultScreenWidth:int", "defaultScreenHeight:int",
        "defaultScreenWidthWeb:int", "defaultScreenHeightWeb:int", "m_RenderingPath:int",
        "m_ActiveColorSpace:int", "m_MTRendering:bool", "iosShowActivityIndicatorOnLoading:int",
        "androidShowActivityIndicatorOnLoading:int", "displayResolutionDialog:int",
        "allowedAutorotateToPortrait:bool", "allowedAutorotateToPortraitUpsideDown:bool",
        "allowedAutorotateToLandscapeRight:bool", "allowedAutorotateToLandscapeLeft:bool",
        "useOSAutorotation:bool", "use32BitDisplayBuffer:bool", "use24BitDepthBuffer:bool",
        "defaultIsFullScreen:bool", "runInBackground:bool", "captureSingleScreen:bool",
        "Override IPod Music:bool", "usePlayerLog:bool", "m_ReservedBool:bool", "xboxSkinOnGPU:bool",
        "xboxEnableAvatar:bool", "xboxEnableKinect:bool", "xboxEnableKinectAutoTracking:bool",
        "xboxEnableSpeech:bool", "wiiHio2Usage:int", "wiiLoadingScreenRectPlacement:int",
        "wiiLoadingScreenBackground:ColorRGBA", "wiiLoadingScreenPeriod:int", "wiiLoadingScreenFileName:string",
        "wiiLoadingScreenRect:Rectf", "m_SupportedAspectRatios:AspectRatios", "debugUnloadMode:int"};
    EXPECT_EQ(fields, expected);

    // No field carries a flag of its own; alignment marks and the colour's vector flag come from
    // the layout and the type.
    for (const TypeTree& child : tree.m_Children)
        EXPECT_EQ(child.m_MetaFlag & ~(kAlignBytesFlag | kAnyChildUsesAlignBytesFlag | kSmallFloatVector), 0)
            << child.m_Name;

    const TypeTree* ratios = TypeTree::FindChildByPath(tree, "m_SupportedAspectRatios");
    ASSERT_NE(ratios, nullptr);
    std::vector<std::string> ratioNames;
    for (const TypeTree& child : ratios->m_Children)
        ratioNames.push_back(child.m_Name);
    EXPECT_EQ(ratioNames, (std::vector<std::string>{"4:3", "5:4", "16:10", "16:9", "Others"}));
}

TEST_F(PlayerSettingsTest, ReadingStoresRawValuesAndCheckConsistencyClampsSilently)
{
    struct Case
    {
        int renderingPath;
        int colorSpace;
        int clampedPath;
        int clampedColorSpace;
    };
    // The rendering path is held to 0 through 2 and the colour space to 0 through 1: 7 and 5
    // become 2 and 1, while -3 and -1 both become 0. The last two cases sit on the limits and must
    // pass unchanged.
    const Case cases[] = {{7, 5, 2, 1}, {-3, -1, 0, 0}, {2, 1, 2, 1}, {0, 0, 0, 0}};
    LogCapture log;
    for (const Case& c : cases)
    {
        PlayerData data;
        data.renderingPath = c.renderingPath;
        data.activeColorSpace = c.colorSpace;
        // The name lies before both tested values in the record, so they read correctly only if a
        // string that is not empty is consumed at its right length.
        data.productName = "Castle";
        // The same object is loaded again for each case, so the read also has to overwrite the
        // values clamped in the round before.
        Load(data);
        EXPECT_EQ(m_Settings->GetRenderingPath(), c.renderingPath);
        EXPECT_EQ(m_Settings->GetDesiredColorSpace(), c.colorSpace);
        m_Settings->CheckConsistency();
        EXPECT_EQ(m_Settings->GetRenderingPath(), c.clampedPath) << c.renderingPath;
        EXPECT_EQ(m_Settings->GetDesiredColorSpace(), c.clampedColorSpace) << c.colorSpace;
    }
    // Clamping must not log anything, neither a warning nor an error.
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(PlayerSettingsTest, ValidatedColorSpaceNeedsLinearSupport)
{
    PlayerData data;
    data.activeColorSpace = 1;
    Load(data);
    EXPECT_FALSE(GetGraphicsCaps().hasLinearColorSpace);
    // Without linear support the validated value falls back to 0, but the stored wish stays 1.
    // That is why it takes effect below, without another load, once the capability is switched on.
    EXPECT_EQ(m_Settings->GetValidatedColorSpace(), 0);
    EXPECT_EQ(m_Settings->GetDesiredColorSpace(), 1);

    GetGraphicsCaps().hasLinearColorSpace = true;
    EXPECT_EQ(m_Settings->GetValidatedColorSpace(), 1);
    GetGraphicsCaps().Reset();
    EXPECT_FALSE(GetGraphicsCaps().hasLinearColorSpace);
}

TEST_F(PlayerSettingsTest, AutorotationFlagsAndOutOfRange)
{
    PlayerData data;
    // Clears the portrait and landscape-right bytes. The alternating pattern makes an index that
    // is off by one visible.
    data.rotations[0] = false;
    data.rotations[2] = false;
    Load(data);
    EXPECT_FALSE(m_Settings->GetAutorotationAllowed(0));
    EXPECT_TRUE(m_Settings->GetAutorotationAllowed(1));
    EXPECT_FALSE(m_Settings->GetAutorotationAllowed(2));
    EXPECT_TRUE(m_Settings->GetAutorotationAllowed(3));

    LogCapture log;
    // 4 is the first index past the end and -1 the last one before the start. Both give false and
    // log one error each, hence the count of 2.
    EXPECT_FALSE(m_Settings->GetAutorotationAllowed(4));
    EXPECT_FALSE(m_Settings->GetAutorotationAllowed(-1));
    EXPECT_EQ(log.Count("orientation out of range"), 2u);
    for (const LogCapture::Entry& entry : log.Entries())
        EXPECT_EQ(entry.mode, kLogModeError);
}

TEST_F(PlayerSettingsTest, ClassInitialisationRegistersTheWebSizeRenames)
{
    InitializePlayerSettingsClass();
    // The lookup goes from the field's name in the type tree to the set of other names registered
    // for it, and returns null if there are none.
    const std::set<std::string>* width = GetFieldRenames("PlayerSettings", "defaultScreenWidthWeb");
    const std::set<std::string>* height = GetFieldRenames("PlayerSettings", "defaultScreenHeightWeb");
    ASSERT_NE(width, nullptr);
    ASSERT_NE(height, nullptr);
    EXPECT_EQ(width->count("defaultWebScreenWidth"), 1u);
    EXPECT_EQ(height->count("defaultWebScreenHeight"), 1u);
}

TEST_F(PlayerSettingsTest, RunTimeSettersAndSlot0)
{
    m_Settings->SetRunInBackground(true);
    m_Settings->SetUse32BitDisplayBuffer(true);
    EXPECT_TRUE(m_Settings->GetRunInBackground());
    EXPECT_TRUE(m_Settings->GetUse32BitDisplayBuffer());

    // The earlier slot content is put back at the end, because TearDown destroys m_Settings and
    // the table would otherwise keep a dead pointer.
    GameManager* previous = GetManagerFromContext(kPlayerSettings);
    SetManagerInContext(kPlayerSettings, m_Settings);
    EXPECT_EQ(&GetPlayerSettings(), m_Settings);
    SetManagerInContext(kPlayerSettings, previous);
}

// A camera without a path of its own takes the default; forward and deferred both need shaders.
TEST_F(PlayerSettingsTest, ACameraWithoutItsOwnPathFollowsTheDefault)
{
    GameManager* previous = GetManagerFromContext(kPlayerSettings);
    SetManagerInContext(kPlayerSettings, m_Settings);
    Camera* camera = NewTestObject<Camera>();
    ASSERT_NE(camera, nullptr);
    // -1 marks a camera without a path of its own. Any other value would keep the default from
    // being used, and the cases below would prove nothing.
    ASSERT_EQ(camera->GetRenderingPath(), -1);
    struct Case
    {
        int defaultPath;
        int shaderLevel;
        bool flag;
        int expected;
    };
    // A default of 2 gives 1 even at shader level 30. At level 6 without vertex programs, 1 and 2
    // both drop to 0, while a default of 0 stays 0.
    for (const Case& c : {Case{0, 30, true, 0}, Case{1, 30, true, 1}, Case{2, 30, true, 1}, Case{1, 6, false, 0},
                          Case{2, 6, false, 0}})
    {
        PlayerData data;
        data.renderingPath = c.defaultPath;
        Load(data);
        GetGraphicsCaps().shaderLevel = c.shaderLevel;
        GetGraphicsCaps().hasVertexPrograms = c.flag;
        EXPECT_EQ(camera->CalculateRenderingPath(), c.expected) << c.defaultPath << " " << c.shaderLevel;
    }
    // Without settings the default is forward.
    SetManagerInContext(kPlayerSettings, nullptr);
    // The last case left level 6 without vertex programs, which would give 0 whatever the default.
    // Both are raised again so that the result of 1 shows the default used without settings.
    GetGraphicsCaps().shaderLevel = 30;
    GetGraphicsCaps().hasVertexPrograms = true;
    EXPECT_EQ(camera->CalculateRenderingPath(), 1);
    SetManagerInContext(kPlayerSettings, previous);
    DestroySingleObject(camera);
}
