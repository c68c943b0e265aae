/*
 * Runs the process's render manager through whole frames and checks which cameras it lists, the
 * order they render in and which one is current. The scene fixture makes cameras and collects the
 * names of those that rendered; a test changes the manager directly or through a recorder's
 * message callback, so that the change lands in the middle of the camera loop. List changes made
 * there take effect when the loop ends. Tests with several cases rebuild the fixture by hand
 * between them, because the manager is shared state. Renderable queues, default rects and the hook
 * table are checked at the end.
 */
#include "Runtime/Camera/SceneTestSupport.h"

#include "Runtime/Camera/RenderManagerHooks.h"
#include "Runtime/Graphics/RenderTexture.h"

#include <functional>
#include <memory>

namespace
{
class RenderManagerTest : public SceneFixture
{
protected:
    // Resolves each listed ID to its camera; an ID that resolves to nothing is skipped, so the
    // names are those of live cameras, in list order.
    std::vector<std::string> OnscreenNames()
    {
        std::vector<std::string> names;
        for (int id : GetRenderManager().GetOnscreenCameras())
            if (Camera* camera = PPtr<Camera>::FromInstanceID(id).Resolve())
                names.push_back(camera->GetGameObject()->GetName());
        return names;
    }
};

// What one step does to the cameras before the frames are rendered.
struct ListCase
{
    const char* name;
    // Runs once, before the first frame, with A, B and C at indices 0, 1 and 2. Acts that need to
    // strike inside the loop install a callback here instead of changing a camera at once.
    std::function<void(RenderManagerTest&, std::vector<Camera*>&)> act;
    // Names in the order drawn, off-screen cameras before on-screen ones.
    std::vector<std::string> firstFrame;
    std::vector<std::string> secondFrame;
};

// An empty subclass gives the table test a suite name of its own while it keeps the fixture's
// helpers.
class RenderManagerListTest : public RenderManagerTest
{
};

TEST_F(RenderManagerListTest, CameraOrderFollowsDepthAndDeferredChanges)
{
    // C has depth -1 and comes before A and B, which share depth 0 and keep the order they were
    // added in: C, A, B.
    const std::vector<ListCase> cases = {
        {"equal depths in order added, lower first", [](RenderManagerTest&, std::vector<Camera*>&) {},
         {"C", "A", "B"}, {"C", "A", "B"}},
        {"a camera given a target texture during a frame renders off-screen, first, from the next",
         [](RenderManagerTest&, std::vector<Camera*>& cameras) {
             Camera* b = cameras[1];
             // The callback sits on A, which renders between C and B, so B's change arrives with
             // the loop running and B still to be drawn. B therefore still renders in its old
             // place in the first frame.
             Recorder(*cameras[0])->onMessage = [b](RecordingComponent& self, int message) {
                 if (message != kOnPreRender.messageID)
                     return;
                 // Kept for the rest of the process: the camera refers to it by ID only.
                 static TestRenderTexture* texture = new TestRenderTexture(64, 64);
                 b->SetTargetTexture(&texture->texture);
                 // One shot: A renders again in the second frame and would otherwise repeat the
                 // change.
                 self.onMessage = nullptr;
             };
         },
         {"C", "A", "B"}, {"B", "C", "A"}},
        {"a depth change made during a render applies after the loop",
         [](RenderManagerTest&, std::vector<Camera*>& cameras) {
             Camera* b = cameras[1];
             Recorder(*cameras[0])->onMessage = [b](RecordingComponent& self, int message) {
                 if (message == kOnPreRender.messageID)
                 {
                     // Depth -5 sorts before C's -1, so the second frame reads B, C, A. The first
                     // keeps C, A, B, since re-sorting the list under the running loop could skip
                     // a camera or draw it twice.
                     b->SetDepth(-5.0f);
                     self.onMessage = nullptr;
                 }
             };
         },
         {"C", "A", "B"}, {"B", "C", "A"}},
        {"add then remove inside the loop leaves the camera out",
         [](RenderManagerTest&, std::vector<Camera*>& cameras) {
             Camera* b = cameras[1];
             Recorder(*cameras[0])->onMessage = [b](RecordingComponent& self, int message) {
                 if (message != kOnPreRender.messageID)
                     return;
                 // B is already listed, so the add alone would change nothing visible; the later
                 // removal has to win once the loop ends. B still renders in the first frame and
                 // is missing from the second.
                 GetRenderManager().AddCamera(b);
                 GetRenderManager().RemoveCamera(b);
                 self.onMessage = nullptr;
             };
         },
         {"C", "A", "B"}, {"C", "A"}},
    };
    for (const ListCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        // Recorder is used in these tests on cameras created with true as the third argument.
        std::vector<Camera*> cameras = {NewCamera("A", 0.0f, true), NewCamera("B", 0.0f, true),
                                        NewCamera("C", -1.0f, true)};
        test.act(*this, cameras);
        for (const std::vector<std::string>* expected : {&test.firstFrame, &test.secondFrame})
        {
            // Off-screen cameras go first and the names are taken after both calls, so one list
            // covers the whole frame. That is how a B with a target texture comes out ahead of C.
            GetRenderManager().RenderOffscreenCameras();
            GetRenderManager().RenderCameras();
            EXPECT_EQ(TakeRendered(), *expected);
        }
        // A flag left set here would keep deferring list changes made outside a render.
        EXPECT_FALSE(GetRenderManager().IsInsideCameraLoop());
        // The framework calls SetUp and TearDown once around the whole test body, so each case
        // tears down and builds the scene itself. Ending on SetUp leaves a live fixture for the
        // framework's final TearDown.
        TearDown();
        SetUp();
    }
}

// What Camera.allCameras lists: a camera made during a render (a script creating one from
// OnPreRender) joins the list only when the loop ends, and renders from the next frame.
TEST_F(RenderManagerTest, ACameraMadeDuringARenderJoinsTheListAfterTheLoop)
{
    Camera* first = NewCamera("A", 0.0f, true);
    // Statics can be written by a lambda that captures nothing. They outlive the test, hence the
    // clear before use.
    static std::vector<Camera*> s_DuringRender;
    static int s_Late = 0;
    s_DuringRender.clear();
    Recorder(*first)->onMessage = [](RecordingComponent& self, int message) {
        if (message != kOnPreRender.messageID)
            return;
        Tovak::GameObject* late = CreateGameObject("Late", "Transform", "Camera", nullptr);
        // Sorts ahead of A, so the later checks can tell by position that the depth was honoured
        // when the camera joined.
        late->QueryComponent<Camera>()->SetDepth(-1.0f);
        s_Late = late->GetInstanceID();
        GetRenderManager().GetAllCameras(s_DuringRender);
        self.onMessage = nullptr;
    };
    GetRenderManager().RenderCameras();
    EXPECT_EQ(TakeRendered(), (std::vector<std::string>{"A"}));
    EXPECT_EQ(s_DuringRender, (std::vector<Camera*>{first}));
    std::vector<Camera*> after;
    GetRenderManager().GetAllCameras(after);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0]->GetGameObject()->GetName(), std::string("Late"));
    EXPECT_EQ(after[1], first);
    GetRenderManager().RenderCameras();
    EXPECT_EQ(TakeRendered(), (std::vector<std::string>{"Late", "A"}));
    // This object was not made through NewCamera, so its ID is added to the fixture's list by
    // hand.
    m_Objects.push_back(s_Late);
}

TEST_F(RenderManagerTest, TargetTextureSwitchesListsAndKeepsTheCameraCurrent)
{
    Camera* a = NewCamera("A");
    TestRenderTexture first(32, 32);
    TestRenderTexture second(16, 16);
    a->SetTargetTexture(&first);
    // With a target the camera is in the off-screen list and gone from the on-screen one; it is
    // not in both.
    EXPECT_EQ(GetRenderManager().GetOffscreenCameras(), RenderManager::CameraList{a->GetInstanceID()});
    EXPECT_TRUE(GetRenderManager().GetOnscreenCameras().empty());
    // The pixel rect follows the texture, not the window.
    EXPECT_EQ(a->GetPixelRect(), Rectf(0.0f, 0.0f, 32.0f, 32.0f));
    // Going from one texture to another must not cost the camera its place as the current one,
    // even if it is taken off a list and put back on the way.
    GetRenderManager().SetCurrentCamera(a);
    a->SetTargetTexture(&second);
    EXPECT_EQ(GetRenderManager().GetCurrentCameraPtr(), a);
    a->SetTargetTexture(nullptr);
    EXPECT_EQ(GetRenderManager().GetOnscreenCameras(), RenderManager::CameraList{a->GetInstanceID()});
    // Without a target the rect falls back to the fixture's 480 by 320 window.
    EXPECT_EQ(a->GetPixelRect(), Rectf(0.0f, 0.0f, 480.0f, 320.0f));
}

TEST_F(RenderManagerTest, RemovingTheCurrentCameraMakesTheFirstOtherCurrent)
{
    Camera* a = NewCamera("A");
    Camera* b = NewCamera("B", 1.0f);
    GetRenderManager().SetCurrentCamera(b);
    // Disabling takes the camera off the list. A is the first one left and becomes current; when A
    // goes too, there is no current camera.
    b->SetEnabled(false);
    EXPECT_EQ(GetRenderManager().GetCurrentCameraPtr(), a);
    a->SetEnabled(false);
    EXPECT_EQ(GetRenderManager().GetCurrentCameraPtr(), nullptr);
    EXPECT_TRUE(GetRenderManager().GetOnscreenCameras().empty());
}

TEST_F(RenderManagerTest, CameraDestroyedFromItsOwnPostRenderIsNeverLeftCurrent)
{
    for (bool withOther : {true, false})
    {
        SCOPED_TRACE(withOther ? "another camera follows" : "alone");
        Camera* a = NewCamera("A", 0.0f, true);
        // Depth 1 places B after A, so B is still waiting to render when A is destroyed.
        Camera* b = withOther ? NewCamera("B", 1.0f) : nullptr;
        const int aID = a->GetInstanceID();
        // Starts as A, a value neither case expects, so the check below fails if the callback does
        // not run.
        Camera* currentAfterDestroy = a;
        // Its removal is deferred while it is still first in the list.
        Recorder(*a)->onMessage = [&](RecordingComponent& self, int message) {
            if (message != kOnPostRender.messageID)
                return;
            self.onMessage = nullptr;
            DestroyObjectImmediate(PPtr<Camera>::FromInstanceID(aID).Resolve());
            currentAfterDestroy = GetRenderManager().GetCurrentCameraPtr();
        };
        GetRenderManager().RenderCameras();
        // b is null when A is alone, so this one line covers both cases.
        EXPECT_EQ(currentAfterDestroy, b);
        EXPECT_EQ(PPtr<Camera>::FromInstanceID(aID).Resolve(), nullptr);
        EXPECT_EQ(OnscreenNames(), withOther ? std::vector<std::string>{"B"} : std::vector<std::string>{});
        // A had already rendered when its post-render message came, so its name is recorded
        // although the camera no longer exists.
        EXPECT_EQ(TakeRendered(), withOther ? (std::vector<std::string>{"A", "B"}) : std::vector<std::string>{"A"});
        TearDown();
        SetUp();
    }
}

// Does nothing when rendered: the queue test needs just two distinct addresses.
class CountingRenderable : public Renderable
{
public:
    void RenderRenderable(int) override {}
};

TEST_F(RenderManagerTest, RenderablesKeepInsertionOrderAndLeaveFromEveryQueue)
{
    CountingRenderable first;
    CountingRenderable second;
    RenderManager& manager = GetRenderManager();
    // The two objects go in as first, second for queue 3000 and as second, first for queue 2000.
    // An order by address within a queue would come out the same in both and fail one of them.
    manager.AddRenderable(3000, &first);
    manager.AddRenderable(2000, &second);
    manager.AddRenderable(3000, &second);
    manager.AddRenderable(2000, &first);
    std::vector<std::pair<int, Renderable*>> entries(manager.GetRenderables().begin(), manager.GetRenderables().end());
    EXPECT_EQ(entries, (std::vector<std::pair<int, Renderable*>>{
                           {2000, &second}, {2000, &first}, {3000, &first}, {3000, &second}}));
    // One call has to remove the object from both queues it was added to.
    manager.RemoveRenderable(&first);
    entries.assign(manager.GetRenderables().begin(), manager.GetRenderables().end());
    EXPECT_EQ(entries, (std::vector<std::pair<int, Renderable*>>{{2000, &second}, {3000, &second}}));
    manager.RemoveRenderable(&second);
    EXPECT_TRUE(manager.GetRenderables().empty());
}

TEST_F(RenderManagerTest, ConstructionRectsAndTheWindowRectThroughTheHooks)
{
    // A separate instance, so the rects are the constructor's own and not what the fixture set on
    // the shared manager.
    RenderManager fresh(kMemRenderer, kCreateObjectDefault);
    EXPECT_EQ(fresh.GetWindowRect(), Rectf(0.0f, 0.0f, 128.0f, 128.0f));
    EXPECT_EQ(fresh.GetViewportRect(), Rectf(0.0f, 0.0f, 128.0f, 128.0f));
    EXPECT_EQ(std::vector<int>(fresh.GetCurrentViewPort(), fresh.GetCurrentViewPort() + 4),
              (std::vector<int>{0, 0, 128, 128}));

    Camera* a = NewCamera("A");
    TestRenderTexture texture(64, 32);
    Camera* off = NewCamera("Off");
    off->SetTargetTexture(&texture);
    // An explicit aspect hides the derived one until it is reset; then it comes from the texture
    // again, 64 / 32 = 2.
    off->SetAspect(3.0f);
    off->ResetAspect();
    EXPECT_FLOAT_EQ(off->GetAspect(), 2.0f);

    // What the platform does once the device exists: the window size reaches the cameras.
    RenderManagerHooks* saved = GetRenderManagerHooks();
    InstallRenderManagerHooks();
    // Set through the hook table, yet read back from the manager and the camera: 300 / 100 gives
    // aspect 3.
    GetRenderManagerHooks()->SetWindowRect(Rectf(0.0f, 0.0f, 300.0f, 100.0f));
    EXPECT_EQ(GetRenderManager().GetWindowRect(), Rectf(0.0f, 0.0f, 300.0f, 100.0f));
    EXPECT_FLOAT_EQ(a->GetAspect(), 3.0f);
    EXPECT_EQ(a->GetPixelRect(), Rectf(0.0f, 0.0f, 300.0f, 100.0f));
    std::vector<int> listed;
    GetRenderManagerHooks()->GetCameras(listed);
    // The camera named Off draws to a texture, so it is not in this list.
    EXPECT_EQ(listed, std::vector<int>{a->GetInstanceID()});
    EXPECT_EQ(GetRenderManagerHooks()->GetPixelRect(a->GetInstanceID()), Rectf(0.0f, 0.0f, 300.0f, 100.0f));
    EXPECT_FALSE(GetRenderManagerHooks()->CameraExists(0));
    // The hook table is process-wide, so the one found at the start is put back.
    SetRenderManagerHooks(saved);
}
} // namespace
