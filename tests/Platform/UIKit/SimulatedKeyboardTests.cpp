// The simulated UIKit core the keyboard stands on: the notification centre with user information,
// object filters and run-loop delivery; view frames, conversion and the first responder; the
// status bar and application frame; and the system keyboard with its test driver.
#include "Platform/UIKit/InputScript.h"
#include "Platform/UIKit/NotificationCenter.h"
#include "Platform/UIKit/SimulatedApplication.h"
#include "Platform/UIKit/SimulatedDevice.h"
#include "Platform/UIKit/SimulatedKeyboard.h"
#include "Platform/UIKit/SimulatedViews.h"
#include "Platform/Device/SimulatedTouch.h"
#include "TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Renders a rect as "x,y WxH", so one string comparison covers four numbers and a failure prints
// readably. The casts cut toward zero: 0.9 prints as 0, so differences below a whole point do not
// show.
std::string RectText(const SimulatedRect& r)
{
    return std::to_string(static_cast<int>(r.x)) + "," + std::to_string(static_cast<int>(r.y)) + " " +
           std::to_string(static_cast<int>(r.width)) + "x" + std::to_string(static_cast<int>(r.height));
}

// The least a launch needs: a delegate that accepts it by returning true.
class UIKitCoreDelegate : public ApplicationDelegate
{
public:
    bool DidFinishLaunching(const ApplicationLaunchOptions&) override { return true; }
};

// A launched application on a 320 x 480 phone, its run loop on the virtual clock.
class UIKitCoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The device record is shared state, so a copy is kept for TearDown to put back.
        m_SavedDevice = GetSimulatedDevice();
        SimulatedDeviceRecord device = m_SavedDevice;
        device.screenWidth = 480.0f; // given wide: the same screen, turned
        device.screenHeight = 320.0f;
        SetSimulatedDevice(device);
        // Launch finds the delegate class by its name, so the registration has to come first. If
        // the assertion below fails, the test body is skipped but TearDown still runs.
        RegisterApplicationDelegateClass("UIKitCoreDelegate",
                                         [] { return std::unique_ptr<ApplicationDelegate>(new UIKitCoreDelegate()); });
        ASSERT_TRUE(m_App.Launch("UIKitCoreDelegate"));
        SetSharedApplication(&m_App);
        NotificationCenter& center = NotificationCenter::GetDefault();
        // One observer for each name, with a null object so that any sender counts. The observers
        // append to one list, which therefore shows the order across the three names.
        for (const char* name : {kKeyboardDidShowNotification, kKeyboardDidChangeFrameNotification,
                                 kKeyboardWillHideNotification})
            m_Observers.push_back(center.AddObserver(name, nullptr, [this](const PlatformNotification& n) {
                // A copy is stored, so a test can read the user information after delivery has
                // ended.
                m_Keyboard.push_back(n);
            }));
    }
    void TearDown() override
    {
        // The callbacks capture this fixture while the centre lives on, so they go first. The
        // slice after that drains what is still queued with no fixture observer left, and the
        // shared pointer is cleared before m_App is destroyed.
        for (auto observer : m_Observers)
            NotificationCenter::GetDefault().RemoveObserver(observer);
        m_App.GetRunLoop().RunSlice();
        SetSharedApplication(nullptr);
        SetSimulatedDevice(m_SavedDevice);
    }
    // Runs one slice of the run loop, which hands queued notifications to their observers. A test
    // calls it before it looks at m_Keyboard.
    void Deliver() { m_App.GetRunLoop().RunSlice(); }
    std::vector<std::string> KeyboardNames() const
    {
        std::vector<std::string> names;
        for (const PlatformNotification& n : m_Keyboard)
            names.push_back(n.name);
        return names;
    }
    // Reads the end frame out of the recorded notification at this index. An index past the end
    // throws from at() and fails the test; a missing or unreadable value records a failure and
    // returns the default frame.
    SimulatedRect EndFrame(size_t index) const
    {
        SimulatedRect frame;
        EXPECT_TRUE(ReadRectValue(m_Keyboard.at(index).userInfo.Find(kKeyboardFrameEndUserInfoKey), frame));
        return frame;
    }

    SimulatedDeviceRecord m_SavedDevice;
    // SetUp publishes a pointer to this member as the shared application, so it must stay in place
    // until TearDown clears that pointer.
    SimulatedApplication m_App;
    std::vector<NotificationCenter::ObserverId> m_Observers;
    // Notifications in the order they arrived. Tests clear it between steps, so indexes count from
    // the last clear.
    std::vector<PlatformNotification> m_Keyboard;
};

// Four observers listen to one name and differ in filter, callback form and lifetime. The list of
// what they were told shows who was reached, in which order, and whether at once or by the run
// loop.
TEST_F(UIKitCoreTest, NotificationsCarryUserInfoFilterByObjectAndWaitForTheRunLoop)
{
    NotificationCenter& center = NotificationCenter::GetDefault();
    // Only the addresses matter, as the identity of a sender; the values are not read.
    int sender = 0, other = 0;
    std::vector<std::string> told;
    // Writes -1 when there is no count, which is how the post without user information is told
    // from the queued one that carries 3.
    const auto any = center.AddObserver("Ping", nullptr, [&](const PlatformNotification& n) {
        const PlatformValue* count = n.userInfo.Find("count");
        told.push_back("any " + std::to_string(count ? count->GetIntegerValue() : -1));
    });
    // Declared ahead of its observer because the next callback captures it by reference; the id is
    // filled in once that observer is added.
    NotificationCenter::ObserverId second = 0;
    const auto mine = center.AddObserver("Ping", &sender, [&](const PlatformNotification&) {
        told.push_back("mine");
        // Removed while the notification goes out: not told of it any more.
        center.RemoveObserver(second);
    });
    // Added after "mine" on purpose: observers are told in the order they were added, so "mine"
    // gets to remove this one before its turn.
    second = center.AddObserver("Ping", nullptr, [&](const PlatformNotification&) { told.push_back("second"); });
    // The shorter form takes no filter and hands over name and object without user information.
    const auto plain = center.AddObserver("Ping", [&](const std::string& name, const void* object) {
        told.push_back("plain " + name + (object == &other ? " other" : ""));
    });

    PlatformNotification ping{"Ping", &sender, PlatformValue::Dictionary()};
    ping.userInfo.Set("count", PlatformValue::Integer(3));
    // Queued first but heard second. The direct post has &other as its object, so "mine", filtered
    // on &sender, stays silent for it.
    center.Enqueue(ping);
    center.Post("Ping", &other);
    // The enqueued one waits for the run loop; the post went out at once, past the filter.
    EXPECT_EQ(told, (std::vector<std::string>{"any -1", "second", "plain Ping other"}));
    told.clear();
    Deliver();
    // Here the object is &sender, so "mine" hears it and removes "second", which is missing from
    // the list although it was registered when the notification was queued.
    EXPECT_EQ(told, (std::vector<std::string>{"any 3", "mine", "plain Ping"}));

    // The id in second is left out because "mine" has already removed it.
    for (auto id : {any, mine, plain})
        center.RemoveObserver(id);
    told.clear();
    center.Post("Ping", &sender);
    EXPECT_TRUE(told.empty());

    // With no application running a queued notification goes out at once.
    SetSharedApplication(nullptr);
    int heard = 0;
    const auto late = center.AddObserver("Late", nullptr, [&](const PlatformNotification&) { ++heard; });
    center.Enqueue({"Late", nullptr, PlatformValue()});
    EXPECT_EQ(heard, 1);
    center.RemoveObserver(late);
    // Puts back the shared application that SetUp installed.
    SetSharedApplication(&m_App);
}

// A 480 x 320 view turned a quarter fills the 320 x 480 window. Window rects convert with their
// sides swapped: a strip 162 wide and 480 high becomes 480 wide and 162 high, starting at 320 -
// 162 = 158 in the view.
TEST_F(UIKitCoreTest, ViewFramesConvertThroughTurnedViewsAndTheStatusBarShapesTheApplicationFrame)
{
    // SetUp gave 480 x 320, yet the bounds read upright, with the shorter side as the width.
    EXPECT_EQ(RectText(GetMainScreenBounds()), "0,0 320x480");
    SimulatedWindow window(GetMainScreenBounds());
    auto turned = std::make_unique<SimulatedView>(SimulatedRect{0.0f, 0.0f, 480.0f, 320.0f});
    turned->center = {160.0f, 240.0f};
    turned->transformAngle = GetInterfaceOrientationAngle(3);
    // The window takes ownership below, so a plain pointer is kept for the checks.
    SimulatedView* root = turned.get();
    window.AddSubview(std::move(turned));
    // The frame is the box around the turned bounds: centre 160,240 with half sides 160 and 240
    // after the turn gives 0,0 to 320,480.
    EXPECT_EQ(RectText(root->GetFrame()), "0,0 320x480");
    // The left-hand strip of the screen is the turned view's bottom.
    EXPECT_EQ(RectText(root->ConvertRectFromWindow({0.0f, 0.0f, 162.0f, 480.0f})), "0,158 480x162");
    // There and back must give the starting point. The float comparison allows for rounding in the
    // rotation.
    const SimulatedPoint back = root->ConvertPointToWindow(root->ConvertPointFromWindow({10.0f, 20.0f}));
    EXPECT_FLOAT_EQ(back.x, 10.0f);
    EXPECT_FLOAT_EQ(back.y, 20.0f);

    auto child = std::make_unique<SimulatedView>(SimulatedRect{0.0f, 0.0f, 10.0f, 10.0f});
    SimulatedView* leaf = child.get();
    root->AddSubview(std::move(child));
    // Frames are in the parent's coordinates, so the turn of the parent does not show in the
    // child's frame.
    leaf->SetFrame({5.0f, 6.0f, 70.0f, 80.0f});
    EXPECT_EQ(RectText(leaf->GetFrame()), "5,6 70x80");

    // One status bar orientation with the two expected rects, both in upright screen coordinates.
    struct Row
    {
        int statusBar;
        bool hidden;
        const char* bar;
        const char* application;
    };
    // The bar is 20 points thick and the application gets the rest. In orientation 3 it covers x
    // 300 to 320, leaving 0 to 300; in orientation 4 it covers 0 to 20, so the application starts
    // at 20. A hidden bar has an empty frame and leaves the whole screen.
    const Row rows[] = {
        {1, false, "0,0 320x20", "0,20 320x460"},   {2, false, "0,460 320x20", "0,0 320x460"},
        {3, false, "300,0 20x480", "0,0 300x480"},  {4, false, "0,0 20x480", "20,0 300x480"},
        {3, true, "0,0 0x0", "0,0 320x480"},
    };
    for (const Row& row : rows)
    {
        m_App.SetStatusBarOrientation(row.statusBar);
        m_App.SetStatusBarHidden(row.hidden);
        EXPECT_EQ(RectText(m_App.GetStatusBarFrame()), row.bar) << row.statusBar;
        EXPECT_EQ(RectText(GetMainScreenApplicationFrame()), row.application) << row.statusBar;
    }
}

TEST_F(UIKitCoreTest, FirstResponderBringsUpTheKeyboardAndResigningSendsItAway)
{
    SimulatedView plain(SimulatedRect{});
    EXPECT_FALSE(plain.BecomeFirstResponder());
    SimulatedTextField field(SimulatedRect{0.0f, 0.0f, 200.0f, 30.0f});
    SimulatedTextView view(SimulatedRect{0.0f, 0.0f, 200.0f, 100.0f});
    // The keyboard is one shared object, so what a test leaves on it reaches the next one.
    SimulatedKeyboard& keyboard = SimulatedKeyboard::Get();

    // The state changes inside this call, while the notifications wait for the run loop; the
    // checks before and after Deliver keep the two apart.
    ASSERT_TRUE(field.BecomeFirstResponder());
    EXPECT_TRUE(keyboard.IsShown());
    EXPECT_EQ(GetFirstResponder(), &field);
    EXPECT_TRUE(m_Keyboard.empty()); // the system tells between frames
    Deliver();
    ASSERT_EQ(KeyboardNames(), (std::vector<std::string>{kKeyboardDidShowNotification, kKeyboardDidChangeFrameNotification}));
    SimulatedPoint centre;
    SimulatedRect bounds;
    // The centre and bounds keys describe the same place as the end frame: 216 points high at the
    // bottom of 480 puts the top at 264 and the centre at 480 - 108 = 372.
    ASSERT_TRUE(ReadPointValue(m_Keyboard[0].userInfo.Find(kKeyboardCenterEndUserInfoKey), centre));
    ASSERT_TRUE(ReadRectValue(m_Keyboard[0].userInfo.Find(kKeyboardBoundsUserInfoKey), bounds));
    EXPECT_EQ(RectText(bounds), "0,0 320x216");
    EXPECT_FLOAT_EQ(centre.x, 160.0f);
    EXPECT_FLOAT_EQ(centre.y, 480.0f - 108.0f);
    EXPECT_EQ(RectText(EndFrame(1)), "0,264 320x216");

    // Another view taking over makes the first resign: will-hide, then the new keyboard.
    m_Keyboard.clear();
    ASSERT_TRUE(view.BecomeFirstResponder());
    EXPECT_FALSE(field.IsFirstResponder());
    Deliver();
    EXPECT_EQ(KeyboardNames(), (std::vector<std::string>{kKeyboardWillHideNotification, kKeyboardDidShowNotification,
                                                         kKeyboardDidChangeFrameNotification}));

    // Landscape: 162 points high along the interface's bottom, the right-hand strip on screen.
    m_Keyboard.clear();
    // In orientation 3 the interface is 480 x 320, so the keyboard starts at 320 - 162 = 158. The
    // notification gives upright screen coordinates instead, where the same area is x 0 to 162
    // over the full height.
    keyboard.Rotate(3);
    Deliver();
    ASSERT_EQ(KeyboardNames(), (std::vector<std::string>{kKeyboardDidChangeFrameNotification}));
    EXPECT_EQ(RectText(keyboard.GetInterfaceFrame()), "0,158 480x162");
    EXPECT_EQ(RectText(EndFrame(0)), "0,0 162x480");

    // Swiped away: the frame goes below the interface and the keyboard no longer counts as shown.
    m_Keyboard.clear();
    // The view stays first responder, yet typing is refused because the keyboard is not shown. The
    // frame keeps its size and moves to y 320, just past the interface's height.
    EXPECT_TRUE(keyboard.MoveOffScreen());
    EXPECT_FALSE(keyboard.IsShown());
    EXPECT_FALSE(keyboard.TypeText("x"));
    Deliver();
    EXPECT_EQ(RectText(keyboard.GetInterfaceFrame()), "0,320 480x162");

    m_Keyboard.clear();
    // Resigning after the swipe still announces will-hide, so an observer hears the end of editing
    // in this case too.
    EXPECT_TRUE(view.ResignFirstResponder());
    EXPECT_EQ(GetFirstResponder(), nullptr);
    Deliver();
    EXPECT_EQ(KeyboardNames(), (std::vector<std::string>{kKeyboardWillHideNotification}));
    // Turns the shared keyboard upright again for the tests that follow.
    keyboard.Rotate(1);
}

// Types into the field it serves; return goes to the field's delegate.
class ReturnRecorder : public SimulatedTextInputDelegate
{
public:
    bool TextFieldShouldReturn(SimulatedTextField& field) override
    {
        // The text is taken before the field resigns, and resigning here is what makes the
        // keyboard disappear after a return.
        returned.push_back(field.text);
        field.ResignFirstResponder();
        return true;
    }
    std::vector<std::string> returned;
};

TEST_F(UIKitCoreTest, TheDriverTypesIntoTheResponderAndPressesReturnOrTheShownDoneButton)
{
    SimulatedKeyboard& keyboard = SimulatedKeyboard::Get();
    // With no first responder both actions report false, and the text is dropped rather than kept
    // for the next field.
    EXPECT_FALSE(keyboard.TypeText("lost"));
    EXPECT_FALSE(keyboard.PressDone());

    // Declared before the field, so it is destroyed after it and the field's delegate pointer
    // stays valid.
    ReturnRecorder recorder;
    SimulatedTextField field(SimulatedRect{0.0f, 0.0f, 200.0f, 30.0f});
    field.delegate = &recorder;
    field.BecomeFirstResponder();
    EXPECT_TRUE(keyboard.TypeText("Grüße"));
    EXPECT_EQ(field.text, "Grüße");
    // For a text field this is the return key: the delegate is called, records the text and
    // resigns the field.
    EXPECT_TRUE(keyboard.PressDone());
    EXPECT_EQ(recorder.returned, (std::vector<std::string>{"Grüße"}));
    EXPECT_FALSE(keyboard.IsShown());

    // A text view finishes through the done button of a toolbar that is shown in its tree.
    SimulatedWindow window(GetMainScreenBounds());
    auto ownedView = std::make_unique<SimulatedTextView>(SimulatedRect{0.0f, 0.0f, 200.0f, 100.0f});
    SimulatedTextView* textView = ownedView.get();
    window.AddSubview(std::move(ownedView));
    int hiddenPresses = 0, presses = 0;
    // Two toolbars with the same done button, the hidden one added first, so a search that ignored
    // visibility would press the wrong one.
    for (bool hidden : {true, false})
    {
        auto bar = std::make_unique<SimulatedToolbar>(SimulatedRect{0.0f, 0.0f, 320.0f, 44.0f});
        std::vector<SimulatedBarButtonItem> items;
        // The flag is captured by value because the loop variable is gone by the time of the
        // press; the counters are captured by reference.
        items.push_back(SimulatedBarButtonItem::System(SimulatedBarButtonItem::kSystemItemDone,
                                                       [&, hidden] { ++(hidden ? hiddenPresses : presses); }));
        bar->SetItems(std::move(items));
        bar->hidden = hidden;
        window.AddSubview(std::move(bar));
    }
    textView->BecomeFirstResponder();
    // In a text view a line break is ordinary text and does not finish the input.
    EXPECT_TRUE(keyboard.TypeText("two\nlines"));
    EXPECT_EQ(textView->text, "two\nlines");
    EXPECT_TRUE(keyboard.PressDone());
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(hiddenPresses, 0);
    // The button's action only counts presses, so the view is still first responder and is
    // resigned by hand.
    textView->ResignFirstResponder();
}

TEST_F(UIKitCoreTest, ARetainedViewOutlivesTheTreeItWasIn)
{
    // The slot is declared outside the window's scope because it has to outlive the window that
    // fills it.
    std::unique_ptr<SimulatedView> held;
    SimulatedView* kept = nullptr;
    {
        SimulatedWindow window(GetMainScreenBounds());
        auto view = std::make_unique<SimulatedTextField>(SimulatedRect{1.0f, 2.0f, 3.0f, 4.0f});
        kept = view.get();
        // With a slot set, the end of the tree moves the view into it instead of destroying it.
        // While the view is in the tree the slot stays empty.
        view->SetRetainSlot(&held);
        window.AddSubview(std::move(view));
        EXPECT_FALSE(held);
    }
    ASSERT_EQ(held.get(), kept);
    // The link to the destroyed window must be cut, or the view would keep a dangling parent.
    EXPECT_EQ(kept->GetSuperview(), nullptr);
    EXPECT_EQ(RectText(kept->GetFrame()), "1,2 3x4");

    // A responder that is destroyed takes the keyboard with it.
    ASSERT_TRUE(kept->BecomeFirstResponder());
    // Destroying the first responder has to clear the global pointer to it as well as the
    // keyboard.
    held.reset();
    EXPECT_EQ(GetFirstResponder(), nullptr);
    EXPECT_FALSE(SimulatedKeyboard::Get().IsShown());
}

// Parses four lines, checks the refusals, then delivers in three steps: without a keyboard, with
// one, and after done has closed it.
TEST_F(UIKitCoreTest, InputScriptKeyboardLinesTypeAndFinishOrAreSkippedWithoutAKeyboard)
{
    InputScript script;
    std::string error;
    ASSERT_TRUE(script.Parse("1 keyboard text early\n"
                             "2 keyboard text   Hello  world  # the rest of the line\n"
                             "3 keyboard done\n"
                             "4 keyboard done\n",
                             error))
        << error;
    // The text loses the blanks around it and the trailing comment but keeps the two spaces
    // inside.
    ASSERT_EQ(script.GetEvents().size(), 4u);
    EXPECT_EQ(script.GetEvents()[1].text, "Hello  world");
    EXPECT_EQ(script.GetEvents()[1].kind, kInputKeyboardText);
    EXPECT_EQ(script.GetEvents()[2].kind, kInputKeyboardDone);

    struct Bad
    {
        const char* text;
        const char* error;
    };
    // Each message names the line and the reason. In the last row 0xC3 opens a two-byte UTF-8
    // sequence, and 0x28 cannot continue it.
    const Bad bad[] = {
        {"1 keyboard\n", "line 1: 'keyboard' needs an action (text, done)"},
        {"1 keyboard type x\n", "line 1: unknown keyboard action 'type'"},
        {"1 keyboard done now\n", "line 1: 'keyboard done' takes no values, found 1"},
        {"1 keyboard text \xC3\x28\n", "line 1: keyboard text is not UTF-8"},
    };
    for (const Bad& row : bad)
    {
        InputScript broken;
        EXPECT_FALSE(broken.Parse(row.text, error)) << row.text;
        EXPECT_EQ(error, row.error);
    }

    LogCapture log;
    ReturnRecorder recorder;
    SimulatedTextField field(SimulatedRect{0.0f, 0.0f, 200.0f, 30.0f});
    field.delegate = &recorder;
    SimulatedTouchScreen screen;
    // The first line is used up here with a log entry. Its text is not held back, so "early" does
    // not turn up in the field later.
    script.DeliverThrough(1, m_App, screen);
    EXPECT_EQ(log.Count("Input script line 1: no keyboard is shown"), 1u);
    field.BecomeFirstResponder();
    script.DeliverThrough(3, m_App, screen);
    EXPECT_EQ(field.text, "Hello  world");
    EXPECT_EQ(recorder.returned, (std::vector<std::string>{"Hello  world"}));
    script.DeliverThrough(4, m_App, screen);
    EXPECT_EQ(log.Count("Input script line 4: no keyboard is shown"), 1u);
}
} // namespace
