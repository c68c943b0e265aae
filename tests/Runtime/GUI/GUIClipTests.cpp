// The immediate-mode GUI's clip stack, clip texture matrix and control-ID lists, natively.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "External/shaderlang/Library/ShaderLibrary.h"
#include "External/shaderlang/Library/properties.h"
#include "External/shaderlang/Library/texenv.h"
#include "Runtime/Camera/SceneTestSupport.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/GUI/GUIState.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Misc/InputEvent.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/RecordingGfxDevice.h"

namespace
{
class GUIClipStack : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CreateGUIClipState();
        SetGfxDevice(&m_Device);
        m_Device.recording = true;
    }
    void TearDown() override
    {
        DestroyGUIClipState();
        SetScreenManager(nullptr);
        // The device is this fixture's member: a later case must not find it registered.
        SetGfxDevice(nullptr);
    }

    InputEvent Event(float x, float y, float dx = 0.0f, float dy = 0.0f, int type = InputEvent::kMouseDown)
    {
        InputEvent event;
        event.type = type;
        event.mousePosition = Vector2f(x, y);
        event.delta = Vector2f(dx, dy);
        return event;
    }

    std::vector<std::string> Messages(LogCapture& log)
    {
        std::vector<std::string> messages;
        for (const LogCapture::Entry& entry : log.Entries())
            messages.push_back(entry.message);
        return messages;
    }

    RecordingGfxDevice m_Device;
};

void ExpectRect(const Rectf& actual, const Rectf& expected, const char* what)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x) << what;
    EXPECT_FLOAT_EQ(actual.y, expected.y) << what;
    EXPECT_FLOAT_EQ(actual.width, expected.width) << what;
    EXPECT_FLOAT_EQ(actual.height, expected.height) << what;
}
} // namespace

// Pointer coordinates follow the levels: the root keeps screen coordinates, a pushed level takes
// its own corner as origin, and the delta is the position's change in the same coordinates.
TEST_F(GUIClipStack, EventsAreRewrittenIntoTheTopLevel)
{
    InputEvent event = Event(10, 10, 3, 4);
    GUIClip::Begin(event, event.type);
    EXPECT_EQ(event.mousePosition, Vector2f(10, 10));
    EXPECT_EQ(event.delta, Vector2f(3, 4));
    EXPECT_TRUE(GUIClip::GetEnabled());

    GUIClip::Push(event, event.type, Rectf(0, 0, 100, 100), Vector2f(0, 0), Vector2f(0, 0), false);
    EXPECT_EQ(event.mousePosition, Vector2f(10, 10));
    GUIClip::Push(event, event.type, Rectf(4, 6, 20, 20), Vector2f(0, 0), Vector2f(0, 0), false);
    EXPECT_EQ(event.mousePosition, Vector2f(6, 4));
    EXPECT_EQ(event.delta, Vector2f(3, 4));
    // Outside the level the pointer still maps, but the level no longer takes it.
    GUIClip::Push(event, event.type, Rectf(30, 30, 5, 5), Vector2f(0, 0), Vector2f(0, 0), false);
    EXPECT_FALSE(GUIClip::GetEnabled());
    // A drag keeps its delta.
    event.delta = Vector2f(7, 7);
    GUIClip::Pop(event, 6);
    EXPECT_EQ(event.delta, Vector2f(7, 7));
    EXPECT_EQ(GUIClip::Unclip(GUIClip::Clip(Vector2f(5, 9))), Vector2f(5, 9));
}

TEST_F(GUIClipStack, PushedRectsAreCutToTheirParent)
{
    struct Case
    {
        Rectf pushed;
        Vector2f scroll;
        Rectf rect;
        Vector2f scrollAfter;
    };
    const Case cases[] = {
        {{10, 10, 50, 50}, {0, 0}, {10, 10, 50, 50}, {0, 0}},
        // Cut at the right and bottom.
        {{80, 90, 50, 50}, {0, 0}, {80, 90, 20, 10}, {0, 0}},
        // Cut at the left and top: the excess goes into the scroll offset.
        {{-10, -5, 50, 50}, {2, 2}, {0, 0, 40, 45}, {-8, -3}},
        // Entirely left of the parent: nothing left of it.
        {{-80, 0, 50, 50}, {0, 0}, {0, 0, 0, 50}, {-80, 0}},
    };
    for (const Case& c : cases)
    {
        InputEvent event = Event(0, 0);
        GUIClip::Begin(event, event.type);
        GUIClip::Push(event, event.type, Rectf(0, 0, 100, 100), Vector2f(0, 0), Vector2f(0, 0), false);
        GUIClip::Push(event, event.type, c.pushed, c.scroll, Vector2f(0, 0), false);
        const GUIClip::Record& top = GUIClip::GetStatePtr()->stack.back();
        ExpectRect(top.rect, c.rect, "rect");
        EXPECT_EQ(top.scrollOffset, c.scrollAfter) << c.pushed.x;
        EXPECT_EQ(top.globalScrollOffset, c.scrollAfter) << c.pushed.x;
        ExpectRect(GUIClip::GetVisibleRect(), Rectf(-c.scrollAfter.x, -c.scrollAfter.y, c.rect.width, c.rect.height),
                   "visible");
        GUIClip::EndThroughException();
    }

    // A reset render offset starts at the level's corner plus its scroll and the given offset.
    InputEvent event = Event(0, 0);
    GUIClip::Begin(event, event.type);
    GUIClip::Push(event, event.type, Rectf(20, 30, 50, 50), Vector2f(1, 2), Vector2f(5, 6), true);
    EXPECT_EQ(GUIClip::GetStatePtr()->stack.back().renderOffset, Vector2f(26, 38));
    GUIClip::Push(event, event.type, Rectf(1, 1, 5, 5), Vector2f(0, 0), Vector2f(9, 9), false);
    EXPECT_EQ(GUIClip::GetStatePtr()->stack.back().renderOffset, Vector2f(26, 38));
}

// Rect conversions use the global scroll offset one way and the level's own the other, so they
// agree only below the root.
TEST_F(GUIClipStack, RectConversionsAtTheRootAndOneLevelDown)
{
    InputEvent event = Event(0, 0);
    GUIClip::Begin(event, event.type);
    const Rectf r(5, 6, 7, 8);
    ExpectRect(GUIClip::UnclipRect(GUIClip::ClipRect(r)), Rectf(10005, 10006, 7, 8), "root");
    GUIClip::Push(event, event.type, Rectf(10, 10, 100, 100), Vector2f(0, 0), Vector2f(0, 0), false);
    ExpectRect(GUIClip::UnclipRect(GUIClip::ClipRect(r)), r, "child");
    ExpectRect(GUIClip::ClipRect(r), Rectf(-5, -4, 7, 8), "clipped");
    GUIClip::EndThroughException();
    EXPECT_EQ(GUIClip::Clip(Vector2f(3, 3)), Vector2f(0, 0));
    ExpectRect(GUIClip::GetTopmostRect(), Rectf(), "empty");
}

TEST_F(GUIClipStack, UnbalancedAndInvalidUseIsReported)
{
    struct EndCase
    {
        int pushes; // records on the stack: -1 none, else 1 + pushes
        int type;
        const char* message;
        size_t left;
    };
    const EndCase ends[] = {
        {-1, 7, "GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced (type:7)", 0},
        {0, 7, nullptr, 0},
        {1, 7, "GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced (type:7)", 1},
        {1, 11, nullptr, 1},
        {1, 12, nullptr, 1},
        {-1, 12, nullptr, 0},
    };
    for (const EndCase& c : ends)
    {
        InputEvent event = Event(0, 0);
        GUIClip::Begin(event, event.type);
        if (c.pushes < 0)
            GUIClip::EndThroughException();
        for (int i = 0; i < c.pushes; ++i)
            GUIClip::Push(event, event.type, Rectf(0, 0, 10, 10), Vector2f(0, 0), Vector2f(0, 0), false);
        LogCapture log;
        GUIClip::End(c.type);
        EXPECT_EQ(Messages(log), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{})
            << c.pushes << " " << c.type;
        EXPECT_EQ(GUIClip::GetStatePtr()->stack.size(), c.left) << c.pushes << " " << c.type;
        GUIClip::EndThroughException();
    }

    LogCapture log;
    InputEvent event = Event(0, 0);
    GUIClip::Push(event, event.type, Rectf(0, 0, 10, 10), Vector2f(0, 0), Vector2f(0, 0), false);
    EXPECT_TRUE(GUIClip::GetStatePtr()->stack.empty());
    GUIClip::Begin(event, event.type);
    GUIClip::Pop(event, event.type);
    EXPECT_EQ(GUIClip::GetStatePtr()->stack.size(), 1u);
    Matrix4x4f flat;
    flat.Get(2, 2) = 0.0f;
    Matrix4x4f scaled;
    scaled.Get(0, 0) = 2.0f;
    GUIClip::SetMatrix(event, event.type, scaled);
    GUIClip::SetMatrix(event, event.type, flat);
    EXPECT_EQ(GUIClip::GetMatrix().Get(0, 0), 2.0f);
    EXPECT_EQ(GUIClip::GetMatrix().Get(2, 2), 1.0f);
    EXPECT_EQ(Messages(log),
              (std::vector<std::string>{"GUIClip pushing empty stack not allowed.", "Invalid GUIClip stack popping",
                                        "Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be "
                                        "invertible. Did you scale by 0 on Z-axis?"}));
}

// The clip texture's matrix maps the rect's edges to 1/16 and 15/16; an empty extent maps to the
// transparent border instead of infinity.
TEST_F(GUIClipStack, ClipTextureMatrixMapsTheRectOntoTheOpaqueTexels)
{
    const Matrix4x4f c = GUIClipTextureMatrix(Rectf(10, 20, 100, 50));
    EXPECT_FLOAT_EQ(c.Get(0, 0), 0.00875f);
    EXPECT_FLOAT_EQ(c.Get(1, 1), 0.0175f);
    EXPECT_FLOAT_EQ(c.Get(2, 2), 0.0f);
    EXPECT_FLOAT_EQ(c.Get(0, 3), -0.025f);
    EXPECT_FLOAT_EQ(c.Get(1, 3), -0.2875f);
    EXPECT_FLOAT_EQ(c.Get(2, 3), 1.0f);
    EXPECT_FLOAT_EQ(c.Get(3, 3), 1.0f);
    for (const Rectf& empty : {Rectf(0, 0, 0, 0), Rectf(5, 5, -3, 0), Rectf(0, 0, NAN, 10)})
    {
        const Matrix4x4f e = GUIClipTextureMatrix(empty);
        for (int i = 0; i < 16; ++i)
            EXPECT_TRUE(std::isfinite(e[i])) << i;
    }
    SetGUIClipRect(Rectf(1, 2, 3, 4));
    ExpectRect(GetGUIClipRect(), Rectf(1, 2, 3, 4), "stored");
}

// At a repaint a local point of a level lands on the pixel G x (x0 + scroll + p), from the top
// left, for the root, a scrolled and a cut child, and under a scaled and moved GUI matrix; no
// screen size leaves the device alone.
TEST_F(GUIClipStack, RepaintProjectionPutsLocalPointsOnTheirPixels)
{
    struct Case
    {
        float screenWidth, screenHeight;
        Rectf pushed;
        Vector2f scroll;
        float scale;
        Vector2f move;
    };
    const Case cases[] = {
        {480, 320, {0, 0, 0, 0}, {0, 0}, 1, {0, 0}},
        {480, 320, {40, 30, 100, 50}, {-5, -7}, 1, {0, 0}},
        {480, 320, {-20, 10, 100, 50}, {0, 0}, 1, {0, 0}},
        {320, 480, {40, 30, 100, 50}, {3, 2}, 2, {10, 20}},
    };
    for (const Case& c : cases)
    {
        ScreenManager screen;
        screen.SetSize(static_cast<int>(c.screenWidth), static_cast<int>(c.screenHeight));
        SetScreenManager(&screen);
        InputEvent event = Event(0, 0, 0, 0, InputEvent::kRepaint);
        GUIClip::Begin(event, event.type);
        Matrix4x4f g;
        g.Get(0, 0) = g.Get(1, 1) = c.scale;
        g.Get(0, 3) = c.move.x;
        g.Get(1, 3) = c.move.y;
        GUIClip::SetMatrix(event, event.type, g);
        const bool pushed = c.pushed.width > 0.0f;
        if (pushed)
            GUIClip::Push(event, event.type, c.pushed, c.scroll, Vector2f(0, 0), false);
        const GUIClip::Record& top = GUIClip::GetStatePtr()->stack.back();
        const Matrix4x4f projection = m_Device.GetProjectionMatrix();
        for (const Vector2f& p : {Vector2f(0, 0), Vector2f(7, 3), Vector2f(20, 11)})
        {
            Vector3f clip;
            projection.PerspectiveMultiplyPoint3(Vector3f(p.x, p.y, 0), clip);
            const float pixelX = (clip.x + 1.0f) * 0.5f * c.screenWidth;
            const float pixelY = (1.0f - clip.y) * 0.5f * c.screenHeight;
            const float x = top.rect.x + top.scrollOffset.x + p.x;
            const float y = top.rect.y + top.scrollOffset.y + p.y;
            EXPECT_NEAR(pixelX, c.scale * x + c.move.x, 1e-2f) << c.pushed.x << " " << p.x;
            EXPECT_NEAR(pixelY, c.scale * y + c.move.y, 1e-2f) << c.pushed.x << " " << p.y;
        }
        GUIClip::EndThroughException();
    }

    ScreenManager none;
    SetScreenManager(&none);
    m_Device.ClearCalls();
    InputEvent event = Event(0, 0, 0, 0, InputEvent::kRepaint);
    GUIClip::Begin(event, event.type);
    const std::vector<int> slots = m_Device.GetSlots();
    EXPECT_EQ(std::count(slots.begin(), slots.end(), GfxSlot::SetProjectionMatrix), 0);
}

// The foundation's ruling on hints: a new first control appends every later one anew, and the
// old pairs come back when it goes.
TEST(GUIControlIDs, HintListScanAppendsAndSkips)
{
    GUIIDList list;
    const int first = GetGUIState().nextControlID;
    auto pass = [&list](std::vector<int> hints) {
        list.index = 0;
        std::vector<int> ids;
        for (int hint : hints)
            ids.push_back(CalculateNextFromHintList(list, hint));
        return ids;
    };
    EXPECT_EQ(pass({1, 2, 3}), (std::vector<int>{first, first + 1, first + 2}));
    EXPECT_EQ(pass({1, 2, 3}), (std::vector<int>{first, first + 1, first + 2}));
    EXPECT_EQ(pass({9, 1, 2, 3}), (std::vector<int>{first + 3, first + 4, first + 5, first + 6}));
    EXPECT_EQ(pass({9, 1, 2, 3}), (std::vector<int>{first + 3, first + 4, first + 5, first + 6}));
    EXPECT_EQ(pass({1, 2, 3}), (std::vector<int>{first, first + 1, first + 2}));
    // The same hint twice gives two IDs.
    EXPECT_EQ(pass({5, 5}), (std::vector<int>{first + 7, first + 8}));
    // A stored 0 appends a new pair and keeps the old.
    list.entries.emplace_back(6, 0);
    const size_t before = list.entries.size();
    EXPECT_EQ(pass({6}), (std::vector<int>{first + 9}));
    EXPECT_EQ(list.entries.size(), before + 1);

    // Skipping lands on the entry, not past it, and ignores IDs before the index.
    list.index = 0;
    SkipToControlID(list, first + 4);
    EXPECT_EQ(list.index, 4);
    SkipToControlID(list, first);
    EXPECT_EQ(list.index, 4);
    SkipToControlID(list, 12345);
    EXPECT_EQ(list.index, 4);
}

namespace
{
class GUIClipTextureTest : public SceneFixture
{
};
} // namespace

// The clip texture is opaque inside a transparent ring, point-sampled and clamped, and bound
// globally with eye-linear coordinates through the clip matrix; the GUI materials report a missing
// shader once and stay null.
TEST_F(GUIClipTextureTest, ClipTextureTexelsBindingAndMissingShaders)
{
    ShaderLang::InitShaderLang();
    ASSERT_NE(ShaderLang::GlobalShaderProperties, nullptr);
    InitializeGUIClipTexture();
    Texture2D* texture = GetGUIClipTexture();
    ASSERT_NE(texture, nullptr);
    InitializeGUIClipTexture();
    EXPECT_EQ(GetGUIClipTexture(), texture);
    EXPECT_EQ(texture->GetDataWidth(), 16);
    EXPECT_EQ(texture->GetDataHeight(), 16);
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatAlpha8);
    EXPECT_EQ(texture->GetFilterMode(), 0);
    EXPECT_EQ(texture->GetWrapMode(), 1);
    const std::uint8_t* texels = texture->GetRawImageData(0);
    for (const auto& [x, y, value] : {std::tuple{0, 0, 0}, std::tuple{15, 8, 0}, std::tuple{8, 0, 0},
                                      std::tuple{1, 1, 255}, std::tuple{8, 8, 255}, std::tuple{14, 14, 255}})
        EXPECT_EQ(texels[y * 16 + x], value) << x << "," << y;
    FastPropertyName name;
    name.Init("_GUIClipTexture");
    FastPropertyName matrix;
    matrix.Init("_GUIClipTextureMatrix");
    const ShaderLang::TexEnv* bound = ShaderLang::GlobalShaderProperties->FindTexEnv(name);
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->GetTextureID(), texture->GetTextureID());
    EXPECT_EQ(bound->GetMatrixName(), matrix.index);
    EXPECT_EQ(bound->GetTexGenMode(), 3);

    ForgetGUIMaterialReportsForTests();
    LogCapture log;
    EXPECT_EQ(GetGUIBlendMaterial(), nullptr);
    EXPECT_EQ(GetGUIBlendMaterial(), nullptr);
    EXPECT_EQ(GetGUITextMaterial(), nullptr);
    EXPECT_EQ(log.Count("GUI shader 'Internal-GUITextureClip.shader' is not in the built-in resources."), 1u);
    EXPECT_EQ(log.Count("GUI shader 'Internal-GUITextureClipText.shader' is not in the built-in resources."), 1u);
}
