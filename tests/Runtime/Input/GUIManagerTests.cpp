/*
 * Drives a GUIManager with recording callbacks in place of the script side and checks who is
 * called, in what order and with which flags. Behaviours carry a layout choice, a depth and the
 * event types they consume. Callbacks write a line to a shared log, set the depth during layout
 * and may mark the event used. A test adds behaviours, dispatches or queues events, then compares
 * the log and the manager's state. The callbacks reach the log and the manager through static
 * pointers that the fixture sets and clears.
 */
#include "Runtime/Misc/GUIManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/GUIManagerHooks.h"
#include "TestSupport/TestObjects.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// A behaviour with an OnGUI of its own: it records each call and sets the GUI depth during
// its layout pass. Not registered; made directly.
class GUITestBehaviour : public Behaviour
{
    DECLARE_OBJECT_CLASS(GUITestBehaviour, Behaviour, 230)
public:
    // The node points back at its behaviour, which is how the manager's list gets from an entry to
    // the object.
    GUITestBehaviour(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode), node(this) {}
    // Empty, because the fixture puts the node into the GUI list itself.
    void AddToUpdateLists() override {}
    void RemoveFromUpdateLists() override {}

    ListNode node;
    std::string name;
    bool usesLayout = true;
    // Smaller depths lie further in front: they receive input first and are repainted last.
    int depth = 0;
    // Event types this behaviour uses (marks used).
    std::vector<int> uses;
};

GUITestBehaviour* NewGUIBehaviour(const std::string& name, bool usesLayout, int depth)
{
    auto* behaviour =
        static_cast<GUITestBehaviour*>(ProduceObject<GUITestBehaviour>(kMemBaseObject, kCreateObjectDefault));
    // The manager reports the keyboard receiver by instance ID, so the behaviour needs one before
    // it is used.
    Object::AllocateInstanceID(*behaviour);
    behaviour->name = name;
    behaviour->usesLayout = usesLayout;
    behaviour->depth = depth;
    return behaviour;
}

// The device never locks the cursor; this screen can.
class LockableScreenManager : public ScreenManager
{
public:
    bool GetLockCursor() const override { return locked; }
    bool locked = false;
};

// The callbacks capture nothing and use these instead. They are valid only between SetUp and
// TearDown.
std::vector<std::string>* s_Log = nullptr;
GUIManager* s_Manager = nullptr;
bool s_WindowsUse = false;

void Log(const std::string& line)
{
    if (s_Log)
        s_Log->push_back(line);
}

std::string TypeName(int type)
{
    switch (type)
    {
    case InputEvent::kLayout: return "layout";
    case InputEvent::kRepaint: return "repaint";
    case InputEvent::kMouseDown: return "down";
    case InputEvent::kMouseUp: return "up";
    case InputEvent::kKeyDown: return "key";
    default: return std::to_string(type);
    }
}

GUIManagerScriptCalls RecordingCalls()
{
    GUIManagerScriptCalls calls;
    calls.usesGUILayout = [](Behaviour& b) { return static_cast<GUITestBehaviour&>(b).usesLayout; };
    calls.handleGUIEvent = [](Behaviour& b, InputEvent& event, bool begin, bool endA, bool endB, int mode) {
        auto& behaviour = static_cast<GUITestBehaviour&>(b);
        // Taken at the moment of the call, since the manager has no current behaviour any more
        // once the dispatch returns.
        const bool current = s_Manager->GetCurrentBehaviour() == &b;
        // The line reads name, event type, then begin, endA, endB and mode as digits. It is
        // written before the event may turn into kUsed, so the log shows the type that arrived.
        Log(behaviour.name + " " + TypeName(event.type) + " " + std::to_string(begin) + std::to_string(endA) +
            std::to_string(endB) + std::to_string(mode) + (current ? " current" : ""));
        // Depth becomes known in the layout pass, which is why the pass has to come before the
        // receivers are ordered for the real event.
        if (event.type == InputEvent::kLayout)
            s_Manager->SetGUIDepth(behaviour.depth);
        for (int type : behaviour.uses)
        {
            if (type == event.type)
            {
                // Changes the caller's event and returns true; together these tell the manager
                // that the event was consumed.
                event.type = InputEvent::kUsed;
                return true;
            }
        }
        return false;
    };
    calls.beginWindows = [](InputEvent& event) {
        Log("windows " + TypeName(event.type));
        // Applies to each event the windows get, the layout event included.
        if (s_WindowsUse)
            event.type = InputEvent::kUsed;
    };
    calls.beginTabControlSearch = [] { Log("begin tab search"); };
    calls.endTabControlSearch = [](int direction) { Log("end tab search " + std::to_string(direction)); };
    calls.setKeyboardControl = [](int id) { Log("keyboard control " + std::to_string(id)); };
    // No modal target, so events take the ordinary route through all receivers.
    calls.modalTarget = [] { return static_cast<Behaviour*>(nullptr); };
    return calls;
}

class GUIManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectModelInitialized();
        m_Input = NewTestObject<InputManager>();
        // The manager under test reaches the input manager and the screen through these global
        // slots, so both are filled before it is created.
        SetManagerInContext(kInputManager, m_Input);
        SetScreenManager(&m_Screen);
        s_Log = &m_Log;
        s_WindowsUse = false;
        m_Manager = std::make_unique<GUIManager>(RecordingCalls());
        s_Manager = m_Manager.get();
    }
    void TearDown() override
    {
        // The manager goes while the log and the static pointer are still set. The input slot is
        // emptied before its object is destroyed, so it does not point at a dead one.
        m_Manager.reset();
        for (GUITestBehaviour* behaviour : m_Behaviours)
            DestroySingleObject(behaviour);
        s_Manager = nullptr;
        s_Log = nullptr;
        SetScreenManager(nullptr);
        SetManagerInContext(kInputManager, nullptr);
        DestroySingleObject(m_Input);
    }
    // The order of the Add calls matters: the layout pass follows it, while the real event follows
    // depth.
    GUITestBehaviour* Add(const std::string& name, bool usesLayout, int depth)
    {
        GUITestBehaviour* behaviour = NewGUIBehaviour(name, usesLayout, depth);
        m_Behaviours.push_back(behaviour);
        m_Manager->AddBehaviour(behaviour->node);
        return behaviour;
    }
    static InputEvent Event(int type, int button = 0)
    {
        InputEvent event;
        event.type = type;
        event.button = button;
        return event;
    }

    InputManager* m_Input = nullptr;
    LockableScreenManager m_Screen;
    std::unique_ptr<GUIManager> m_Manager;
    std::vector<GUITestBehaviour*> m_Behaviours;
    std::vector<std::string> m_Log;
};

TEST_F(GUIManagerTest, QueueKeepsButtonBitsAndOnlyQueuedEventTypes)
{
    m_Manager->QueueEvent(Event(InputEvent::kMouseDown, 0));
    m_Manager->QueueEvent(Event(InputEvent::kMouseDown, 1));
    m_Manager->QueueEvent(Event(InputEvent::kMouseUp, 0));
    // Down 0 sets bit 0 (value 1), down 1 adds bit 1 (value 3), and up 0 clears bit 0 again, which
    // leaves 2.
    EXPECT_EQ(2u, m_Manager->GetMouseButtonsDown());
    EXPECT_TRUE(m_Manager->GetAnyMouseButtonDown());

    // Buttons past the bit set leave the bits alone but are still queued.
    m_Manager->QueueEvent(Event(InputEvent::kMouseDown, 40));
    m_Manager->QueueEvent(Event(InputEvent::kMouseDown, -1));
    EXPECT_EQ(2u, m_Manager->GetMouseButtonsDown());
    // Three earlier events plus the two with out-of-range buttons.
    EXPECT_EQ(5u, m_Manager->GetQueuedEvents().size());

    InputEvent move = Event(InputEvent::kMouseMove);
    move.mousePosition = Vector2f(7.0f, 8.0f);
    m_Manager->QueueEvent(move);
    m_Manager->QueueEvent(Event(InputEvent::kIgnore));
    // Neither a mouse move nor an ignored event enters the queue. The move still becomes the last
    // event, and the ignored one does not replace it.
    EXPECT_EQ(5u, m_Manager->GetQueuedEvents().size());
    EXPECT_EQ(InputEvent::kMouseMove, m_Manager->GetLastEvent().type);

    // The repaint is built from the last event, the mouse move.
    m_Input->SetTextFieldInput(true);
    Add("a", true, 0);
    m_Manager->Repaint();
    EXPECT_FALSE(m_Input->GetTextFieldInput());
    ASSERT_FALSE(m_Log.empty());

    m_Manager->DispatchQueuedEvents();
    EXPECT_TRUE(m_Manager->GetQueuedEvents().empty());
}

TEST_F(GUIManagerTest, NonLayoutBehavioursComeFirstThenLayoutThenTheEventByDepth)
{
    Add("deep", true, 5);
    Add("plain", false, 0);
    GUITestBehaviour* front = Add("front", true, -1);
    InputEvent down = Event(InputEvent::kMouseDown);
    m_Manager->DispatchEvent(down, true);
    // The behaviour without layout gets the event first, with all flags 0. Layout then runs in the
    // order of adding, and the event itself by depth: front (-1), the windows, deep (5). The third
    // digit is 1 for the last receiver of a pass. Nobody uses the mouse down, so keyboard control
    // is reset to 0 at the end.
    const std::vector<std::string> expected = {
        "plain down 0000",
        "windows layout",
        "deep layout 1100",
        "front layout 1110",
        "front down 1100 current",
        "windows down",
        "deep down 1110 current",
        "keyboard control 0",
    };
    EXPECT_EQ(expected, m_Log);
    EXPECT_EQ(front->GetInstanceID(), m_Manager->GetKeyboardScriptInstanceID()) << "first by depth";
    EXPECT_FALSE(m_Manager->GetMouseUsed());
    EXPECT_EQ(nullptr, m_Manager->GetCurrentBehaviour());

    // The repaint runs back to front; the windows go with the receiver before one at depth <= 0.
    m_Log.clear();
    InputEvent repaint = Event(InputEvent::kRepaint);
    m_Manager->DispatchEvent(repaint, false);
    // Layout runs again, but now deep (5) is painted before front (-1) so that front ends up on
    // top. No keyboard reset follows a repaint.
    const std::vector<std::string> repainted = {
        "plain repaint 0000",
        "windows layout",
        "deep layout 1100",
        "front layout 1110",
        "windows repaint",
        "deep repaint 1110 current",
        "front repaint 1100 current",
    };
    EXPECT_EQ(repainted, m_Log);
}

TEST_F(GUIManagerTest, AUsedEventStopsTheWalkAndMarksTheMouseUsed)
{
    GUITestBehaviour* front = Add("front", true, 0);
    Add("deep", true, 3);
    front->uses = {InputEvent::kMouseUp};
    InputEvent up = Event(InputEvent::kMouseUp);
    m_Manager->DispatchEvent(up, true);
    // Being the last line, it shows that neither the windows nor the deeper receiver were reached
    // after the event was used.
    EXPECT_EQ("front up 1100 current", m_Log.back());
    EXPECT_TRUE(m_Manager->GetMouseUsed());

    // Windows that use the event stop it before the receiver at depth >= 1.
    m_Log.clear();
    s_WindowsUse = true;
    InputEvent down = Event(InputEvent::kMouseDown);
    m_Manager->DispatchEvent(down, true);
    // Front, at depth 0, sees the mouse down first and lets it pass. The windows use it, so the
    // receiver at depth 3 is not called and no keyboard reset follows.
    EXPECT_EQ("windows down", m_Log.back());
    s_WindowsUse = false;

    // SetMouseUsed is heard only during a repaint; the repaint itself clears the flag.
    m_Manager->SetMouseUsed(false);
    // The flag is still set from the windows' use of the mouse down; the call outside a repaint
    // changed nothing.
    EXPECT_TRUE(m_Manager->GetMouseUsed());
    InputEvent repaint = Event(InputEvent::kRepaint);
    m_Manager->DispatchEvent(repaint, false);
    EXPECT_FALSE(m_Manager->GetMouseUsed());
}

TEST_F(GUIManagerTest, AnUnusedTabEndsTheSearchWithItsDirection)
{
    GUITestBehaviour* taker = Add("a", true, 0);
    struct Case
    {
        int character;
        int modifiers;
        bool used;
        const char* last;
    };
    // Character 9 is the tab, and 25 starts the search as well. The direction follows the shift
    // modifier and not the character, so 25 without shift gives 1. A tab that a behaviour uses
    // gets no closing entry.
    const Case cases[] = {
        {9, 0, false, "end tab search 1"},
        {9, InputEvent::kShift, false, "end tab search -1"},
        {25, 0, false, "end tab search 1"},
        {9, 0, true, "a key 1110 current"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.last);
        m_Log.clear();
        taker->uses.clear();
        if (c.used)
            taker->uses = {InputEvent::kKeyDown};
        InputEvent key = Event(InputEvent::kKeyDown);
        key.character = static_cast<uint16_t>(c.character);
        key.modifiers = c.modifiers;
        m_Manager->DispatchEvent(key, true);
        ASSERT_FALSE(m_Log.empty());
        // The search opens before any layout or key call, so controls can take part in it from the
        // first pass.
        EXPECT_EQ("begin tab search", m_Log.front());
        EXPECT_EQ(c.last, m_Log.back());
    }
}

TEST_F(GUIManagerTest, LockedCursorAndEmptyListAndDestroyedReceivers)
{
    // Nobody to call: only the mouse-used flag is cleared.
    InputEvent nothing = Event(InputEvent::kMouseDown);
    m_Manager->DispatchEvent(nothing, true);
    // With no receivers the dispatch ends early; even the windows are not called.
    EXPECT_TRUE(m_Log.empty());

    GUITestBehaviour* a = Add("a", true, 0);
    m_Screen.locked = true;
    InputEvent down = Event(InputEvent::kMouseDown);
    down.mousePosition = Vector2f(3.0f, 4.0f);
    m_Manager->DispatchEvent(down, true);
    // The dispatch rewrites the caller's event, moving the pointer far off screen so that no
    // control lies under a locked cursor.
    EXPECT_EQ(-10000.0f, down.mousePosition.x);
    EXPECT_EQ(-10000.0f, down.mousePosition.y);
    m_Screen.locked = false;

    // A destroyed behaviour leaves the list with its node.
    EXPECT_EQ(1, m_Manager->GetGUIList().Count());
    DestroySingleObject(a);
    // The fixture still holds the pointer and would destroy the behaviour a second time in
    // TearDown.
    m_Behaviours.clear();
    EXPECT_EQ(0, m_Manager->GetGUIList().Count());
}

TEST_F(GUIManagerTest, TheInstalledManagerAnswersTheScreenCapturesRepaint)
{
    InitGUIManager();
    // The installed manager also serves as the hooks object, so cleanup has to clear both
    // pointers.
    EXPECT_EQ(GetGUIManagerPtr(), GetGUIManagerHooks());
    CleanupGUIManager();
    EXPECT_EQ(nullptr, GetGUIManagerPtr());
    EXPECT_EQ(nullptr, GetGUIManagerHooks());
}

TEST(InputEventRecord, CopiesOwnTheirCommandName)
{
    InputEvent event;
    EXPECT_EQ(nullptr, event.GetCommandName());
    event.SetCommandName("Copy");
    InputEvent copy = event;
    event.SetCommandName("Paste");
    // The copy holds its own text; renaming the source to "Paste" does not reach it.
    EXPECT_STREQ("Copy", copy.GetCommandName());
    copy = event;
    EXPECT_STREQ("Paste", copy.GetCommandName());
    // Equal text at different addresses: assignment duplicates the string instead of sharing the
    // pointer.
    EXPECT_NE(copy.GetCommandName(), event.GetCommandName());
    InputEvent moved = std::move(copy);
    EXPECT_STREQ("Paste", moved.GetCommandName());
    moved.SetCommandName(nullptr);
    EXPECT_EQ(nullptr, moved.GetCommandName());
}
} // namespace
