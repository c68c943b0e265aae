// The element registry, the layer's draw order and masks, and its hit test.
#include "Runtime/GUI/GUITestSupport.h"

#include "Runtime/BaseClasses/ObjectDestruction.h"

#include <algorithm>
#include <limits>
#include <string>

namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class GUILayerTest : public GUIFixture
{
};

TEST_F(GUILayerTest, PendingChangesApplyInOrder)
{
    struct Step
    {
        bool add;
        int id;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        std::set<int> expected;
    };
    const Case cases[] = {
        {"add then remove", {{true, 7}, {false, 7}}, {}},
        {"remove then add", {{false, 7}, {true, 7}}, {7}},
        {"add twice", {{true, 7}, {true, 7}}, {7}},
        {"remove absent", {{true, 3}, {false, 9}}, {3}},
        {"ascending", {{true, 9}, {true, 2}, {true, 5}}, {2, 5, 9}},
    };
    for (const Case& test : cases)
    {
        GUIElementRegistry registry;
        for (const Step& step : test.steps)
            registry.QueueChange(step.add, step.id);
        EXPECT_EQ(test.steps.size(), registry.GetPending().size()) << test.name;
        registry.ApplyPendingChanges();
        EXPECT_EQ(test.expected, registry.GetElements()) << test.name;
        EXPECT_TRUE(registry.GetPending().empty()) << test.name;
    }
}

TEST_F(GUILayerTest, EnablingQueuesAndOnlyTheRenderApplies)
{
    GUILayer* layer = NewLayer();
    FakeGUIElement* element = NewFake(0.0f);
    const int id = element->GetInstanceID();
    ASSERT_FALSE(Registry().GetPending().empty());
    EXPECT_EQ(1, Registry().GetPending().back().add);
    EXPECT_EQ(id, Registry().GetPending().back().instanceID);

    // Not hit before the render that adds it.
    EXPECT_EQ(nullptr, layer->HitTest(Vector2f(5.0f, 5.0f)));
    layer->RenderGUILayer();
    EXPECT_EQ(FakeGUIElement::s_Drawn, std::vector<int>{id});
    EXPECT_EQ(element, layer->HitTest(Vector2f(5.0f, 5.0f)));

    // Disabled: still hit until the next render takes it out.
    element->SetEnabled(false);
    EXPECT_EQ(0, Registry().GetPending().back().add);
    EXPECT_EQ(element, layer->HitTest(Vector2f(5.0f, 5.0f)));
    FakeGUIElement::s_Drawn.clear();
    layer->RenderGUILayer();
    EXPECT_TRUE(FakeGUIElement::s_Drawn.empty());
    EXPECT_EQ(nullptr, layer->HitTest(Vector2f(5.0f, 5.0f)));

    // Deactivating the game object and destroying the element unregister too.
    element->SetEnabled(true);
    layer->RenderGUILayer();
    element->GetGameObject()->Deactivate(0);
    layer->RenderGUILayer();
    EXPECT_EQ(0u, Registry().GetElements().count(id));
    element->GetGameObject()->Activate();
    layer->RenderGUILayer();
    EXPECT_EQ(1u, Registry().GetElements().count(id));
    DestroyObjectImmediate(element);
    layer->RenderGUILayer();
    EXPECT_EQ(0u, Registry().GetElements().count(id));
}

TEST_F(GUILayerTest, DrawsByZWithNaNLastAndTiesByID)
{
    GUILayer* layer = NewLayer();
    FakeGUIElement* nan1 = NewFake(kNaN);
    FakeGUIElement* high = NewFake(5.0f);
    FakeGUIElement* tieA = NewFake(1.0f);
    FakeGUIElement* nan2 = NewFake(kNaN);
    FakeGUIElement* low = NewFake(-2.0f);
    FakeGUIElement* tieB = NewFake(1.0f);
    layer->RenderGUILayer();
    // Run-time instance IDs count down: ties go to the lower ID whatever the creation order.
    const int t1 = tieA->GetInstanceID(), t2 = tieB->GetInstanceID();
    const int n1 = nan1->GetInstanceID(), n2 = nan2->GetInstanceID();
    const std::vector<int> expected = {low->GetInstanceID(),  std::min(t1, t2), std::max(t1, t2),
                                       high->GetInstanceID(), std::min(n1, n2), std::max(n1, n2)};
    EXPECT_EQ(expected, FakeGUIElement::s_Drawn);
    EXPECT_EQ(layer->GetGameObject()->QueryComponent<Camera>()->GetPixelRect(), FakeGUIElement::s_LastCameraRect);
}

// Objects destroyed during a draw are not drawn after it, nor is anything once the layer is gone.
TEST_F(GUILayerTest, ADrawThatDestroysElementsOrTheLayerStopsTheirDraws)
{
    GUILayer* layer = NewLayer();
    FakeGUIElement* first = NewFake(0.0f);
    FakeGUIElement* second = NewFake(1.0f);
    FakeGUIElement* third = NewFake(2.0f);
    first->onDraw = [&] { DestroyObjectImmediate(second->GetGameObject()); };
    layer->RenderGUILayer();
    EXPECT_EQ(FakeGUIElement::s_Drawn, (std::vector<int>{first->GetInstanceID(), third->GetInstanceID()}));

    FakeGUIElement::s_Drawn.clear();
    first->onDraw = [&] { DestroyObjectImmediate(layer->GetGameObject()); };
    layer->RenderGUILayer();
    EXPECT_EQ(FakeGUIElement::s_Drawn, std::vector<int>{first->GetInstanceID()});
}

// The layer draws from storage it keeps between frames: a render of the same layer from inside a
// draw, which rebuilds the order, leaves the outer render's elements alone, and a last draw that
// destroys the layer ends the render without touching it.
TEST_F(GUILayerTest, ARenderInsideADrawAndALastDrawThatDestroysTheLayer)
{
    GUILayer* layer = NewLayer();
    FakeGUIElement* a = NewFake(0.0f);
    FakeGUIElement* b = NewFake(1.0f);
    FakeGUIElement* c = nullptr;
    layer->RenderGUILayer();
    b->onDraw = [&] {
        if (c != nullptr)
            return;
        c = NewFake(2.0f);
        layer->RenderGUILayer();
    };
    FakeGUIElement::s_Drawn.clear();
    layer->RenderGUILayer();
    ASSERT_NE(nullptr, c);
    const int ia = a->GetInstanceID(), ib = b->GetInstanceID(), ic = c->GetInstanceID();
    EXPECT_EQ(FakeGUIElement::s_Drawn, (std::vector<int>{ia, ib, ia, ib, ic}));

    FakeGUIElement::s_Drawn.clear();
    c->onDraw = [&] { DestroyObjectImmediate(layer->GetGameObject()); };
    layer->RenderGUILayer();
    EXPECT_EQ(FakeGUIElement::s_Drawn, (std::vector<int>{ia, ib, ic}));
}

// The layer keeps last frame's resolved order; what changed since without a destroy or a
// registry change (z, layer, mask, a second camera's layer) is still what the next frame draws.
TEST_F(GUILayerTest, ChangesBetweenFramesReachTheReusedDrawOrder)
{
    GUILayer* layer = NewLayer();
    layer->GetGameObject()->QueryComponent<Camera>()->SetCullingMask(1u);
    FakeGUIElement* a = NewFake(0.0f);
    FakeGUIElement* b = NewFake(1.0f);
    FakeGUIElement* c = NewFake(2.0f);
    const int ia = a->GetInstanceID(), ib = b->GetInstanceID(), ic = c->GetInstanceID();
    layer->RenderGUILayer();
    EXPECT_EQ(FakeGUIElement::s_Drawn, (std::vector<int>{ia, ib, ic}));

    FakeGUIElement::s_Drawn.clear();
    a->GetGameObject()->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0.0f, 0.0f, 5.0f));
    b->GetGameObject()->SetLayer(4);
    layer->RenderGUILayer();
    EXPECT_EQ(FakeGUIElement::s_Drawn, (std::vector<int>{ic, ia}));

    FakeGUIElement::s_Drawn.clear();
    layer->GetGameObject()->QueryComponent<Camera>()->SetCullingMask(1u << 4);
    layer->RenderGUILayer();
    EXPECT_EQ(FakeGUIElement::s_Drawn, std::vector<int>{ib});

    // Another camera's layer over the same registry, then this one again after a disable and
    // a destroy between frames.
    GUILayer* other = NewLayer();
    FakeGUIElement::s_Drawn.clear();
    other->RenderGUILayer();
    EXPECT_EQ(FakeGUIElement::s_Drawn, (std::vector<int>{ib, ic, ia}));
    layer->GetGameObject()->QueryComponent<Camera>()->SetCullingMask(~0u);
    c->SetEnabled(false);
    DestroyObjectImmediate(a->GetGameObject());
    FakeGUIElement::s_Drawn.clear();
    layer->RenderGUILayer();
    EXPECT_EQ(FakeGUIElement::s_Drawn, std::vector<int>{ib});
    c->SetEnabled(true);
    FakeGUIElement::s_Drawn.clear();
    layer->RenderGUILayer();
    EXPECT_EQ(FakeGUIElement::s_Drawn, (std::vector<int>{ib, ic}));
}

TEST_F(GUILayerTest, CullingMaskAndMissingCamera)
{
    GUILayer* layer = NewLayer();
    Camera* camera = layer->GetGameObject()->QueryComponent<Camera>();
    FakeGUIElement* layer0 = NewFake(0.0f, Rectf(0, 0, 10, 10), 0);
    FakeGUIElement* layer31 = NewFake(1.0f, Rectf(0, 0, 10, 10), 31);
    NewFake(2.0f, Rectf(0, 0, 10, 10), 5);
    camera->SetCullingMask((1u << 31) | 1u);
    layer->RenderGUILayer();
    EXPECT_EQ(FakeGUIElement::s_Drawn, (std::vector<int>{layer0->GetInstanceID(), layer31->GetInstanceID()}));

    // Layers outside 0..31 never match, whatever the mask (a shift by them would be undefined).
    for (uint32_t outside : {32u, 33u, 63u, 0xFFFFFFFFu})
        EXPECT_FALSE(IsLayerInMask(outside, 0xFFFFFFFFu)) << outside;
    EXPECT_TRUE(IsLayerInMask(31u, 1u << 31));

    // A layer without a camera draws and finds nothing.
    GUILayer* orphan = NewTestObject<GUILayer>();
    FakeGUIElement::s_Drawn.clear();
    orphan->RenderGUILayer();
    EXPECT_TRUE(FakeGUIElement::s_Drawn.empty());
    EXPECT_EQ(nullptr, orphan->HitTest(Vector2f(5.0f, 5.0f)));
}

TEST_F(GUILayerTest, HitTestTable)
{
    GUILayer* layer = NewLayer();
    Camera* camera = layer->GetGameObject()->QueryComponent<Camera>();
    FakeGUIElement* first = NewFake(0.0f, Rectf(100, 100, 50, 50));
    FakeGUIElement* second = NewFake(0.0f, Rectf(100, 100, 50, 50)); // same z
    GUIElement* a = first->GetInstanceID() < second->GetInstanceID() ? first : second;
    FakeGUIElement* top = NewFake(3.0f, Rectf(300, 200, 20, 20));
    FakeGUIElement* below = NewFake(1.0f, Rectf(300, 200, 20, 20));
    FakeGUIElement* nanZ = NewFake(kNaN, Rectf(300, 200, 20, 20));
    NewFake(9.0f, Rectf(0, 0, 40, 40), 2);                       // layer 2: drawn, never hit
    FakeGUIElement* edge = NewFake(0.0f, Rectf(400, 250, 200, 200)); // beyond the window
    FakeGUIElement* nanOnly = NewFake(kNaN, Rectf(200, 10, 10, 10));
    layer->RenderGUILayer();
    EXPECT_EQ(8u, FakeGUIElement::s_Drawn.size());

    struct Case
    {
        float x, y;
        GUIElement* expected;
    };
    const Case cases[] = {
        {100.0f, 100.0f, a},      // left and bottom edges inside; equal z keeps the lower ID
        {149.9f, 149.9f, a},      //
        {150.0f, 120.0f, nullptr}, // right edge outside
        {120.0f, 150.0f, nullptr}, // top edge outside
        {310.0f, 210.0f, top},    // largest z wins; NaN never does
        {5.0f, 5.0f, nullptr},    // only layer 2 there
        {479.0f, 319.0f, edge},   // inside the window
        {480.0f, 300.0f, nullptr}, // outside the viewport although the rect goes on
        {205.0f, 15.0f, nullptr}, // a NaN z alone is never kept
        {kNaN, 120.0f, nullptr},
    };
    for (const Case& test : cases)
        EXPECT_EQ(test.expected, layer->HitTest(Vector2f(test.x, test.y))) << test.x << " " << test.y;
    (void)below;
    (void)nanZ;
    (void)nanOnly;

    // A camera on the left half of the window: the viewport point is scaled by the window.
    camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.5f, 1.0f));
    EXPECT_EQ(a, layer->HitTest(Vector2f(60.0f, 120.0f)));   // viewport x 0.25 -> 120
    EXPECT_EQ(nullptr, layer->HitTest(Vector2f(250.0f, 120.0f))); // right of the viewport
    // A zero-size camera finds nothing.
    camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(nullptr, layer->HitTest(Vector2f(120.0f, 120.0f)));
}

TEST_F(GUILayerTest, CameraRenderDrawsThroughItsEnabledLayer)
{
    GUILayer* layer = NewLayer();
    Camera* camera = layer->GetGameObject()->QueryComponent<Camera>();
    FakeGUIElement* element = NewFake(0.0f);
    camera->StandaloneRender(kRenderFlagSetRenderTarget, nullptr, "");
    EXPECT_EQ(FakeGUIElement::s_Drawn, std::vector<int>{element->GetInstanceID()});

    layer->SetEnabled(false);
    FakeGUIElement::s_Drawn.clear();
    camera->StandaloneRender(kRenderFlagSetRenderTarget, nullptr, "");
    EXPECT_TRUE(FakeGUIElement::s_Drawn.empty());
}

TEST_F(GUILayerTest, NoRegistryAfterClassCleanupQueuesNothing)
{
    FakeGUIElement* element = NewFake(0.0f);
    CleanupGUILayerClass();
    element->SetEnabled(false); // must not touch a destroyed registry
    element->SetEnabled(true);
    EXPECT_EQ(nullptr, GetGUIElementRegistry());
    InitializeGUILayerClass();
}
} // namespace
