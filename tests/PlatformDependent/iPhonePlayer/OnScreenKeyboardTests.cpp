// The on-screen keyboard's controller over the simulated system keyboard: opening, the shared
// state and each keyboard's own generation, hide-input and the toolbars, the layout above the
// keyboard, going off screen and the rotation operations.
#include "Platform/UIKit/NotificationCenter.h"
#include "Platform/UIKit/SimulatedApplication.h"
#include "Platform/UIKit/SimulatedDevice.h"
#include "Platform/UIKit/SimulatedKeyboard.h"
#include "Platform/UIKit/SimulatedViews.h"
#include "PlatformDependent/iPhonePlayer/OnScreenKeyboard.h"
#include "Runtime/Graphics/ScreenManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// The casts drop any fraction, so 215.9 and 215.0 both print as 215: frame checks made through
// this text compare whole points only. A frame at x 0, y 216, 320 wide and 48 high reads "0,216
// 320x48".
std::string Text(const Rectf& r)
{
    return std::to_string(static_cast<int>(r.x)) + "," + std::to_string(static_cast<int>(r.y)) + " " +
           std::to_string(static_cast<int>(r.width)) + "x" + std::to_string(static_cast<int>(r.height));
}
// Views report SimulatedRect while the keyboard area is a Rectf. Passing one through the other
// gives both the same text form, so expected strings can be written alike.
std::string Text(const SimulatedRect& r)
{
    return Text(Rectf(r.x, r.y, r.width, r.height));
}

// Stands in for the screen manager so a test can pick the density the controller reads. The
// default of 163 belongs to the group that gets the 100 point multi-line view.
class DensityScreen : public ScreenManager
{
public:
    float GetDPI() const override { return dpi; }
    float dpi = 163.0f;
};

class KeyboardHostDelegate : public ApplicationDelegate
{
public:
    bool DidFinishLaunching(const ApplicationLaunchOptions&) override { return true; }
};

// Not owned: the window holds the view. The host callback captures nothing and reads this pointer
// on each call, so whoever destroys the window must also null it.
SimulatedView* s_KeyboardTestHost = nullptr;

// A 320 x 480 phone with a window whose root view stands in for the GL view and turns with the
// interface; notifications wait for the test to run the run loop.
class OnScreenKeyboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A controller another suite's shell made starts this test afresh.
        DestroyKeyboardDelegate();
        // Saved before the size is changed, because the device record is global and TearDown puts
        // it back for other suites.
        m_SavedDevice = GetSimulatedDevice();
        SimulatedDeviceRecord device = m_SavedDevice;
        device.screenWidth = 320.0f;
        device.screenHeight = 480.0f;
        SetSimulatedDevice(device);
        // The class is registered before Launch, which is given only its name.
        RegisterApplicationDelegateClass("KeyboardHostDelegate",
                                         [] { return std::unique_ptr<ApplicationDelegate>(new KeyboardHostDelegate()); });
        ASSERT_TRUE(m_App.Launch("KeyboardHostDelegate"));
        SetSharedApplication(&m_App);
        // With the bar hidden the application frame covers the whole screen, so the status bar
        // adjustment is 0 unless a test shows the bar again.
        m_App.SetStatusBarHidden(true);
        m_Window = std::make_unique<SimulatedWindow>(GetMainScreenBounds());
        auto root = std::make_unique<SimulatedView>(GetMainScreenBounds());
        // The raw pointer is taken before the move into the window, since the unique_ptr is empty
        // afterwards.
        s_KeyboardTestHost = root.get();
        m_Window->AddSubview(std::move(root));
        SetKeyboardHostView([] { return s_KeyboardTestHost; });
        SetScreenManager(&m_Screen);
    }
    void TearDown() override
    {
        // The controller goes first, while its host view still exists. Then the callback and the
        // window go, and the run loop drains what is still queued while the application is still
        // the shared one.
        DestroyKeyboardDelegate();
        SetKeyboardHostView(nullptr);
        m_Window.reset();
        s_KeyboardTestHost = nullptr;
        Deliver();
        // The simulated keyboard is shared by all tests, so it is turned back to portrait here;
        // otherwise a rotation test would pass its landscape size on to the next test.
        SimulatedKeyboard::Get().Rotate(1);
        SetScreenManager(nullptr);
        SetSharedApplication(nullptr);
        SetSimulatedDevice(m_SavedDevice);
    }
    // Runs the run loop once. Keyboard notifications wait in it, so state that depends on the
    // system's word, such as visibility and the final layout, is checked after this call.
    void Deliver() { m_App.GetRunLoop().RunSlice(); }
    // The interface turns: the status bar and the stand-in GL view.
    void Turn(int orientation)
    {
        m_App.SetStatusBarOrientation(orientation);
        const bool landscape = orientation == 3 || orientation == 4;
        // The bounds swap to 480 x 320 in landscape and the turn itself goes into the transform
        // angle, so the view's own coordinates stay upright for the interface.
        s_KeyboardTestHost->bounds = landscape ? SimulatedRect{0.0f, 0.0f, 480.0f, 320.0f}
                                               : SimulatedRect{0.0f, 0.0f, 320.0f, 480.0f};
        s_KeyboardTestHost->transformAngle = GetInterfaceOrientationAngle(orientation);
    }
    // Fixes the options most tests don't care about: autocorrection on, secure entry and alert
    // appearance off.
    static std::unique_ptr<OnScreenKeyboard> Open(const char* text, int kind = 0, bool multiline = false,
                                                  const char* placeholder = "")
    {
        return std::make_unique<OnScreenKeyboard>(text, kind, true, multiline, false, false, placeholder);
    }
    // Dereferences without a check, so a keyboard must have been opened, or CreateKeyboardDelegate
    // called, beforehand.
    static KeyboardDelegate& Controller() { return *KeyboardDelegate::Get(); }
    // Looks at the direct superview only, so the text field, which sits inside its toolbar, is
    // tested through that toolbar. It needs a live host: with a null host pointer a detached view
    // would compare equal too.
    bool InHost(const SimulatedView* view) const { return view->GetSuperview() == s_KeyboardTestHost; }

    SimulatedDeviceRecord m_SavedDevice;
    SimulatedApplication m_App;
    std::unique_ptr<SimulatedWindow> m_Window;
    DensityScreen m_Screen;
};

TEST_F(OnScreenKeyboardTest, OpeningMakesTheViewsOnceAndShowsTheFieldAboveTheKeyboard)
{
    // Both queries must work before a controller exists, answering false and an empty area.
    EXPECT_FALSE(IsKeyboardVisible());
    EXPECT_EQ(Text(GetKeyboardArea()), "0,0 0x0");
    CreateKeyboardDelegate();
    KeyboardDelegate& controller = Controller();
    // The view starts at y 480, just below the 480 point screen, and 480 wide, the longer side.
    // The real frame is set once the keyboard shows.
    EXPECT_EQ(Text(controller.textView->GetFrame()), "0,480 480x30");
    EXPECT_EQ(controller.textView->fontSize, 18.0f);
    EXPECT_TRUE(controller.textView->hidden);
    EXPECT_EQ(Text(controller.viewToolbar->GetFrame()), "0,160 320x64");
    ASSERT_EQ(controller.viewToolbar->GetItems().size(), 1u);
    EXPECT_EQ(controller.viewToolbar->GetItems()[0].GetSystemItem(), SimulatedBarButtonItem::kSystemItemDone);
    EXPECT_EQ(Text(controller.textField->GetFrame()), "0,0 480x30");
    EXPECT_EQ(controller.textField->borderStyle, 3);
    EXPECT_EQ(controller.textField->fontSize, 20.0f);
    EXPECT_EQ(controller.textField->clearButtonMode, 1);
    ASSERT_EQ(controller.fieldToolbar->GetItems().size(), 2u);
    // The field is the custom view of the first toolbar item, so it is shown, moved and removed
    // together with the toolbar and never needs adding to the host itself.
    EXPECT_EQ(controller.fieldToolbar->GetItems()[0].GetCustomView(), controller.textField);
    EXPECT_EQ(controller.fieldToolbar->GetItems()[1].GetSystemItem(), SimulatedBarButtonItem::kSystemItemDone);
    EXPECT_FALSE(IsKeyboardVisible());

    // The options are the opposite of those Open uses, so each one leaves a visible trace on the
    // field: autocorrection false, for example, becomes autocorrectionType 1.
    auto keyboard = std::make_unique<OnScreenKeyboard>("Tovak", 7, false, false, true, true, "Name");
    // Opening reuses the existing controller, which keeps the reference above valid.
    EXPECT_EQ(KeyboardDelegate::Get(), &controller);
    EXPECT_TRUE(keyboard->IsActive());
    EXPECT_FALSE(keyboard->IsDone());
    EXPECT_FALSE(IsKeyboardVisible()); // until the system says so
    EXPECT_TRUE(controller.textField->IsFirstResponder());
    EXPECT_EQ(controller.textField->text, "Tovak");
    EXPECT_EQ(controller.textField->placeholder, "Name");
    EXPECT_EQ(controller.textField->keyboardType, 7);
    EXPECT_EQ(controller.textField->autocorrectionType, 1);
    EXPECT_TRUE(controller.textField->secureTextEntry);
    EXPECT_EQ(controller.textField->keyboardAppearance, 1);
    EXPECT_EQ(controller.textField->returnKeyType, 0);
    EXPECT_TRUE(InHost(controller.fieldToolbar));
    EXPECT_FALSE(InHost(controller.textView));

    Deliver();
    EXPECT_TRUE(IsKeyboardVisible());
    // A 216 point keyboard on a 480 point screen has its top at 480 - 216 = 264. The 48 point
    // toolbar stands on it, at 264 - 48 = 216.
    EXPECT_EQ(Text(GetKeyboardArea()), "0,264 320x216");
    EXPECT_FALSE(controller.fieldToolbar->hidden);
    EXPECT_EQ(Text(controller.fieldToolbar->GetFrame()), "0,216 320x48");
    // The field shrinks from its starting width of 480 to 234, leaving 86 of the toolbar's 320
    // points for the rest.
    EXPECT_EQ(Text(controller.textField->GetFrame()), "0,0 234x30");

    // Typed text reads back before done; done copies it, dismisses and removes the views.
    ASSERT_TRUE(SimulatedKeyboard::Get().TypeText("Hello"));
    EXPECT_EQ(keyboard->GetText(), "Hello");
    EXPECT_EQ(controller.text, "Hello");
    ASSERT_TRUE(SimulatedKeyboard::Get().PressDone());
    EXPECT_TRUE(keyboard->IsDone());
    EXPECT_FALSE(keyboard->IsActive());
    EXPECT_FALSE(InHost(controller.fieldToolbar));
    // The area empties as soon as done is pressed, before the run loop has delivered the hide.
    EXPECT_EQ(Text(GetKeyboardArea()), "0,0 0x0");
    Deliver();
    EXPECT_FALSE(IsKeyboardVisible());
    // The text was copied into the keyboard at done, so it still reads back with the views
    // removed.
    EXPECT_EQ(keyboard->GetText(), "Hello");

    // Shown again with what it was opened with, then hidden by the script.
    keyboard->SetActive(true);
    EXPECT_FALSE(keyboard->IsDone());
    EXPECT_EQ(controller.textField->placeholder, "Name");
    Deliver();
    EXPECT_TRUE(keyboard->IsActive());
    keyboard->SetActive(false);
    EXPECT_TRUE(keyboard->IsDone());
    Deliver();
    EXPECT_FALSE(IsKeyboardVisible());
}

TEST_F(OnScreenKeyboardTest, OpeningAnotherDismissesTheFirstWhichKeepsReadingDoneAndItsOwnText)
{
    auto first = Open("first");
    Deliver();
    // TypeText replaces the whole text instead of appending, so the field now holds exactly this
    // string.
    SimulatedKeyboard::Get().TypeText("first typed");
    // Observers are added only after the first keyboard's show was delivered, so the list holds
    // just the notifications of the switch. The lambda refers to this local, so the observers are
    // removed before the test ends.
    std::vector<std::string> told;
    NotificationCenter& center = NotificationCenter::GetDefault();
    std::vector<NotificationCenter::ObserverId> observers;
    for (const char* name : {kKeyboardWillHideNotification, kKeyboardDidShowNotification})
        observers.push_back(center.AddObserver(name, [&](const std::string& n, const void*) { told.push_back(n); }));
    // The second is multi-line and uses the text view, so the single-line field must give up first
    // responder. The first reads done at once, without waiting for the run loop.
    auto second = std::make_unique<OnScreenKeyboard>("second", 0, true, true, false, false, "");
    EXPECT_TRUE(first->IsDone());
    EXPECT_FALSE(Controller().textField->IsFirstResponder());
    Deliver();
    // The first keyboard went before the second came.
    EXPECT_EQ(told, (std::vector<std::string>{kKeyboardWillHideNotification, kKeyboardDidShowNotification}));
    for (auto observer : observers)
        center.RemoveObserver(observer);
    EXPECT_TRUE(second->IsActive());
    EXPECT_FALSE(second->IsDone());
    // The first reads its own state, not the shared one, and changes nothing.
    EXPECT_TRUE(first->IsDone());
    EXPECT_FALSE(first->IsActive());
    EXPECT_EQ(first->GetText(), "first typed");
    // A keyboard that is no longer current changes only its own copy: it later reads "ignored"
    // while the controller still holds "second".
    first->SetText("ignored");
    first->SetActive(false);
    EXPECT_TRUE(second->IsActive());
    EXPECT_EQ(second->GetText(), "second");
    EXPECT_EQ(Controller().text, "second");
    EXPECT_EQ(first->GetText(), "ignored");

    // A destroyed current keyboard leaves the views as they are.
    second.reset();
    EXPECT_TRUE(IsKeyboardVisible());
    EXPECT_TRUE(InHost(Controller().textView));
    // Made active again, the first is the current keyboard once more, with its text.
    first->SetActive(true);
    EXPECT_TRUE(first->IsActive());
    // The text set while the first was not current is the one put into the field.
    EXPECT_EQ(Controller().textField->text, "ignored");
}

TEST_F(OnScreenKeyboardTest, HideInputHidesOnlyTheSingleLineToolbarsOfItsKinds)
{
    struct Row
    {
        // Kinds 0 and 7 lose their toolbar when single-line; 4, 5, 6 and the out-of-list 99 keep
        // it, and so does kind 0 when multi-line. The return key changes from 0 to 9 exactly where
        // the toolbar, and with it the Done item, is hidden.
        int kind;
        bool multiline;
        bool toolbarHidden;
        int returnKey;
    };
    const Row rows[] = {{0, false, true, 9}, {4, false, false, 0}, {5, false, false, 0}, {6, false, false, 0},
                        {7, false, true, 9}, {0, true, false, 0},  {99, false, false, 0}};
    SetKeyboardHideInput(true);
    for (const Row& row : rows)
    {
        auto keyboard = Open("x", row.kind, row.multiline);
        Deliver();
        KeyboardDelegate& controller = Controller();
        EXPECT_EQ(IsKeyboardToolbarHidden(), row.toolbarHidden) << row.kind;
        EXPECT_EQ(controller.toolbar->hidden, row.toolbarHidden) << row.kind;
        EXPECT_EQ(controller.toolbar, row.multiline ? controller.viewToolbar : controller.fieldToolbar);
        // The return key is read from the single-line field, which a multi-line keyboard does not
        // use, so that row's value is not checked.
        if (!row.multiline)
        {
            EXPECT_EQ(controller.textField->returnKeyType, row.returnKey) << row.kind;
        }
        keyboard->SetActive(false);
        Deliver();
    }
    // The setting is global and neither SetUp nor TearDown resets it, so the test turns it off
    // itself, then checks that kind 0 has its toolbar again.
    SetKeyboardHideInput(false);
    auto plain = Open("x", 0);
    Deliver();
    EXPECT_FALSE(Controller().toolbar->hidden);
}

TEST_F(OnScreenKeyboardTest, MultiLineViewHeightFollowsTheScreenDensity)
{
    for (float dpi : {326.0f, 163.0f})
    {
        // Set before opening, so the density is in place when the view is laid out.
        m_Screen.dpi = dpi;
        auto keyboard = Open("lines", 0, true);
        EXPECT_TRUE(InHost(Controller().textView));
        EXPECT_TRUE(InHost(Controller().viewToolbar));
        Deliver();
        // The 300 here only tells the two samples apart; the test does not pin down the density at
        // which the height changes.
        const float height = dpi > 300.0f ? 75.0f : 100.0f;
        EXPECT_EQ(Text(Controller().viewToolbar->GetFrame()), "0,216 320x48");
        // The view rests on the toolbar's top at 216, so it starts at 216 - 75 = 141 on the dense
        // screen and at 216 - 100 = 116 on the other.
        EXPECT_EQ(Text(Controller().textView->GetFrame()), Text(Rectf(0.0f, 216.0f - height, 320.0f, height)));
        EXPECT_FALSE(Controller().textView->hidden);
        // The line break must survive the copy made at done.
        ASSERT_TRUE(SimulatedKeyboard::Get().TypeText("a\nb"));
        ASSERT_TRUE(SimulatedKeyboard::Get().PressDone());
        EXPECT_EQ(keyboard->GetText(), "a\nb");
        EXPECT_FALSE(InHost(Controller().textView));
        Deliver();
    }
}

TEST_F(OnScreenKeyboardTest, StatusBarAdjustmentComesFromTheDeviceOrientationAgainstTheApplicationFrame)
{
    // Showing the bar makes the application frame 20 points smaller than the screen on one side,
    // which is what the adjustment measures.
    m_App.SetStatusBarHidden(false);
    struct Row
    {
        int device;
        int interface;
        float toolbarY;
    };
    // Portrait keyboard top 264, landscape 158; the adjustment is the frame's width (portrait
    // device) or height difference, -20 where the bar lies across that side, else 0.
    const Row rows[] = {{1, 1, 264 - 48}, {1, 3, 158 - 48 + 20}, {3, 3, 158 - 48}, {3, 1, 264 - 48 + 20}};
    for (const Row& row : rows)
    {
        // Device and interface orientation are set apart from each other so they can disagree, and
        // both before opening, so the layout sees them.
        m_App.SetDeviceOrientation(row.device);
        Turn(row.interface);
        auto keyboard = Open("x");
        Deliver();
        // With the device at 1 and the interface at 3, the bar takes 20 from the portrait width:
        // 300 - 320 = -20. Subtracting that moves the toolbar down, from 158 - 48 = 110 to 130.
        // When the two agree, the compared side is untouched and the difference is 0.
        EXPECT_EQ(Controller().fieldToolbar->GetFrame().y, row.toolbarY) << row.device << " " << row.interface;
        keyboard->SetActive(false);
        Deliver();
    }
}

TEST_F(OnScreenKeyboardTest, AKeyboardMovedOffScreenIsNeitherActiveNorVisible)
{
    auto keyboard = Open("x");
    Deliver();
    ASSERT_TRUE(SimulatedKeyboard::Get().MoveOffScreen());
    Deliver();
    EXPECT_FALSE(keyboard->IsActive());
    EXPECT_FALSE(IsKeyboardVisible());
    EXPECT_TRUE(Controller().toolbar->hidden);
    // Off screen is not finished: a script sees a keyboard that is neither active nor done.
    EXPECT_FALSE(keyboard->IsDone());
}

TEST_F(OnScreenKeyboardTest, RotationHidesTheViewsAndRestoringLaysThemOutForTheNewInterface)
{
    // Both calls must do nothing harmful without a controller, since an interface can turn before
    // any keyboard was opened.
    HideKeyboardBeforeRotation(); // nothing exists yet
    RestoreKeyboardAfterRotation();
    auto keyboard = Open("lines", 0, true);
    Deliver();
    KeyboardDelegate& controller = Controller();
    HideKeyboardBeforeRotation();
    EXPECT_TRUE(controller.textView->hidden);
    EXPECT_TRUE(controller.viewToolbar->hidden);
    // The turn happens between hiding and restoring, so restoring finds the new orientation
    // already in place.
    Turn(3);
    RestoreKeyboardAfterRotation();
    // The views are unhidden by the restore call itself; their frames are checked after the run
    // loop has run.
    EXPECT_FALSE(controller.textView->hidden);
    EXPECT_FALSE(controller.viewToolbar->hidden);
    Deliver();
    EXPECT_TRUE(IsKeyboardVisible());
    EXPECT_TRUE(keyboard->IsActive());
    // The landscape keyboard is 162 high, so its top is 320 - 162 = 158. The toolbar goes to 158 -
    // 48 = 110 and the 100 point view to 110 - 100 = 10.
    EXPECT_EQ(Text(GetKeyboardArea()), "0,158 480x162");
    EXPECT_EQ(Text(controller.viewToolbar->GetFrame()), "0,110 480x48");
    EXPECT_EQ(Text(controller.textView->GetFrame()), "0,10 480x100");

    // Level loading dismisses it.
    HideKeyboardIfCreated();
    EXPECT_TRUE(keyboard->IsDone());
    Deliver();
    EXPECT_FALSE(IsKeyboardVisible());
}

TEST_F(OnScreenKeyboardTest, ViewsInTheGLViewOutliveIt)
{
    auto keyboard = Open("x", 0, true);
    KeyboardDelegate& controller = Controller();
    ASSERT_TRUE(InHost(controller.textView));
    // Destroying the window destroys the root view holding the controller's views, so the host
    // pointer is cleared right after it.
    m_Window.reset();
    s_KeyboardTestHost = nullptr;
    // The controller's views survive their superview and have their link to it cleared. The
    // comparison is with nullptr directly because InHost would mean nothing without a host.
    EXPECT_EQ(controller.textView->GetSuperview(), nullptr);
    EXPECT_EQ(controller.viewToolbar->GetSuperview(), nullptr);
    EXPECT_EQ(keyboard->GetText(), "x");
    // Dismissing must also work when there is no host to remove the views from.
    keyboard->SetActive(false);
    EXPECT_TRUE(keyboard->IsDone());
}

TEST(OnScreenKeyboardState, AutorotationFlagsAreStoredAndReadBack)
{
    // No fixture is needed, as the flags involve no application. The check relies on every flag
    // still being off, which is why the test switches 3 off again at the end.
    for (int orientation = 1; orientation <= 4; ++orientation)
        EXPECT_FALSE(GetKeyboardAutorotation(orientation));
    SetKeyboardAutorotation(3, true);
    SetKeyboardAutorotation(9, true);
    EXPECT_TRUE(GetKeyboardAutorotation(3));
    EXPECT_FALSE(GetKeyboardAutorotation(4));
    // An orientation outside 1 to 4 is not stored: setting 9 is accepted quietly and it still
    // reads false.
    EXPECT_FALSE(GetKeyboardAutorotation(9));
    SetKeyboardAutorotation(3, false);
}
} // namespace
