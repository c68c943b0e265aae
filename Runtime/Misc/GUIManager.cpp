/*
 * Queues input events and delivers them, together with the repaint, to the behaviours in the GUI
 * list or to a modal dialog alone. QueueEvent and DispatchQueuedEvents handle input, while Repaint
 * builds its event from the last one seen; both paths meet in DispatchEvent. There a layout pass
 * lets each receiver set its GUI depth and stores the sorted result in m_DispatchOrder. Input then
 * goes front to back until something uses it, and a repaint goes back to front. Scripts are
 * reached through the function pointers in m_Calls, and receivers are looked up again by instance
 * ID before each call because scripts may destroy them.
 */
#include "Runtime/Misc/GUIManager.h"

#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/UserAuthorizationManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

#include <algorithm>
#include <memory>

namespace
{
// The largest button the bit set can hold.
constexpr int kLastTrackedButton = 31;
// Far outside any screen, so that no control lies under the mouse while the cursor is locked.
constexpr float kLockedCursorPosition = -10000.0f;

std::unique_ptr<GUIManager> s_GUIManager;

bool IsMonoBehaviour(Behaviour& behaviour)
{
    return behaviour.IsDerivedFrom(MonoBehaviour::GetClassIDStatic());
}

bool DefaultUsesGUILayout(Behaviour& behaviour)
{
    return IsMonoBehaviour(behaviour) && static_cast<MonoBehaviour&>(behaviour).GetUseGUILayout();
}

bool DefaultHandleGUIEvent(Behaviour& behaviour, InputEvent& event, bool begin, bool endA, bool endB, int mode)
{
    if (!IsMonoBehaviour(behaviour))
        return false;
    return static_cast<MonoBehaviour&>(behaviour).HandleGUIEvent(event, begin, endA, endB, mode);
}

// The member pointer selects which cached method to fetch. The result is null while the common
// classes do not exist, and CallCommonStatic then skips the call.
MonoMethod* CommonMethod(MonoMethod* CommonScriptingClasses::*member)
{
    const CommonScriptingClasses* classes = GetCommonScriptingClassesPtr();
    return classes ? classes->*member : nullptr;
}

void CallCommonStatic(MonoMethod* CommonScriptingClasses::*member, void** arguments)
{
    if (MonoMethod* method = CommonMethod(member))
    {
        // Receives a thrown exception but is not read afterwards, so the caller is not told that
        // the call failed.
        MonoObject* exception = nullptr;
        CallStaticScriptingMethodLogException(method, arguments, &exception);
    }
}

void DefaultBeginTabControlSearch()
{
    CallCommonStatic(&CommonScriptingClasses::beginTabControlSearch, nullptr);
}

void DefaultEndTabControlSearch(int direction)
{
    // The invocation takes the address of each value argument. The parameter is a local that
    // outlives the call, so its address stays valid.
    void* arguments[] = {&direction};
    CallCommonStatic(&CommonScriptingClasses::endTabControlSearch, arguments);
}

void DefaultSetKeyboardControl(int controlID)
{
    void* arguments[] = {&controlID};
    CallCommonStatic(&CommonScriptingClasses::internalSetKeyboardControl, arguments);
}

Behaviour* DefaultModalTarget()
{
    Tovak::Component* dialog = GetUserAuthorizationManager().GetAuthorizationDialog();
    // A dialog that is not a Behaviour cannot receive GUI events, so it counts as no modal target
    // and the normal list is used.
    if (dialog == nullptr || !dialog->IsDerivedFrom(Behaviour::GetClassIDStatic()))
        return nullptr;
    return static_cast<Behaviour*>(dialog);
}

Behaviour* FindBehaviour(int instanceID)
{
    // Gives null both for an ID that no longer resolves and for an object of another kind, so one
    // null check covers both cases.
    return dynamic_cast<Behaviour*>(FindObjectByInstanceId(instanceID));
}

float TimeSinceStartup()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time ? static_cast<float>(time->GetRealtimeSinceStartup()) : 0.0f;
}
} // namespace

GUIManagerScriptCalls GetDefaultGUIManagerScriptCalls()
{
    GUIManagerScriptCalls calls;
    calls.usesGUILayout = &DefaultUsesGUILayout;
    calls.handleGUIEvent = &DefaultHandleGUIEvent;
    // The windows step's managed GUI begins through MonoBehaviour::DoGUI without a behaviour.
    calls.beginWindows = &MonoBehaviour::BeginWindowsGUI;
    calls.beginTabControlSearch = &DefaultBeginTabControlSearch;
    calls.endTabControlSearch = &DefaultEndTabControlSearch;
    calls.setKeyboardControl = &DefaultSetKeyboardControl;
    calls.modalTarget = &DefaultModalTarget;
    return calls;
}

GUIManager::GUIManager(const GUIManagerScriptCalls& calls) : m_Calls(calls)
{
}

GUIManager::~GUIManager()
{
    m_GUIList.Clear();
}

void GUIManager::QueueEvent(const InputEvent& event)
{
    // Mouse moves only refresh m_LastEvent, which gives the next repaint its position, and ignored
    // events leave no trace. The other types are remembered and queued. Mouse buttons and key
    // presses also stamp the time of last input.
    switch (event.type)
    {
    case InputEvent::kMouseDown:
    case InputEvent::kMouseUp:
        // Buttons past the bit set are still queued, they only leave no bit.
        if (event.button >= 0 && event.button <= kLastTrackedButton)
        {
            // With button 0 held the mask is 1; pressing button 1 adds bit 2 and gives 3, and
            // releasing button 0 leaves 2. The unsigned literal keeps the shift valid for button
            // 31.
            const uint32_t bit = 1u << event.button;
            if (event.type == InputEvent::kMouseDown)
                m_MouseButtonsDown |= bit;
            else
                m_MouseButtonsDown &= ~bit;
        }
        m_TimeOfLastInput = TimeSinceStartup();
        break;
    case InputEvent::kKeyDown: m_TimeOfLastInput = TimeSinceStartup(); break;
    case InputEvent::kMouseMove: m_LastEvent = event; return;
    case InputEvent::kIgnore: return;
    default: break;
    }
    m_LastEvent = event;
    m_Queue.push_back(event);
}

void GUIManager::DispatchQueuedEvents()
{
    // The queue is tested again after each dispatch, so events queued by a receiver are delivered
    // within this same call.
    while (!m_Queue.empty())
    {
        // The event leaves the queue first: a receiver may queue more.
        InputEvent event = std::move(m_Queue.front());
        m_Queue.pop_front();
        DispatchEvent(event, true);
    }
}

void GUIManager::Repaint()
{
    // Cleared before the dispatch, so a true value seen after the repaint was set during it.
    if (InputManager* input = GetInputManagerPtr())
        input->SetTextFieldInput(false);
    // Works on a copy, so m_LastEvent keeps its real type for code that asks for it.
    InputEvent event = m_LastEvent;
    event.type = InputEvent::kRepaint;
    DispatchEvent(event, false);
}

void GUIManager::AddBehaviour(ListNode& node)
{
    m_GUIList.PushBack(node);
}

bool GUIManager::UsesGUILayout(Behaviour& behaviour) const
{
    return m_Calls.usesGUILayout && m_Calls.usesGUILayout(behaviour);
}

bool GUIManager::HandleGUIEvent(Behaviour& behaviour, InputEvent& event, bool begin, bool endA, bool endB) const
{
    return m_Calls.handleGUIEvent && m_Calls.handleGUIEvent(behaviour, event, begin, endA, endB, 0);
}

bool GUIManager::DoWindows(InputEvent& event)
{
    // Reset for every windows step; managed code can set it again through
    // SetDidGUIWindowsEatLastEvent while the step runs.
    m_WindowsAteLastEvent = false;
    if (m_Calls.beginWindows == nullptr)
        return false;
    m_Calls.beginWindows(event);
    return event.type == InputEvent::kUsed;
}

bool GUIManager::CallBehaviour(Behaviour& behaviour, InputEvent& event, bool windows)
{
    // The previous value is restored rather than nulled, so a call nested inside another one
    // leaves the outer behaviour current.
    Behaviour* previous = m_CurrentBehaviour;
    m_CurrentBehaviour = &behaviour;
    const bool used = HandleGUIEvent(behaviour, event, true, true, windows);
    m_CurrentBehaviour = previous;
    return used;
}

void GUIManager::SetMouseUsed(bool used)
{
    if (m_AcceptMouseUsed)
        m_MouseUsed = used;
}

bool GUIManager::CurrentScriptHasKeyboardFocus() const
{
    // False whenever no behaviour is current. The layout pass calls HandleGUIEvent directly and
    // does not set one.
    return m_CurrentBehaviour != nullptr && m_CurrentBehaviour->GetInstanceID() == m_KeyboardFocusScript;
}

void GUIManager::DispatchEvent(InputEvent& event, bool useEvent)
{
    Behaviour* modal = m_Calls.modalTarget ? m_Calls.modalTarget() : nullptr;
    // With nobody to ask, the mouse cannot have been used, so a result from an earlier dispatch
    // must not linger.
    if (m_GUIList.IsEmpty() && modal == nullptr)
    {
        m_MouseUsed = false;
        return;
    }
    if (const ScreenManager* screen = GetScreenManagerPtr(); screen != nullptr && screen->GetLockCursor())
        event.mousePosition = Vector2f(kLockedCursorPosition, kLockedCursorPosition);

    // Kept apart because receivers can change event.type, for example to kUsed, while the tests
    // after the dispatch need the original type.
    const int type = event.type;
    const bool tabSearch = type == InputEvent::kKeyDown &&
                           (event.character == InputEvent::kTabCharacter || event.character == InputEvent::kBackTabCharacter);
    if (tabSearch)
    {
        // Shift searches backwards (-1), otherwise forwards (1). The search begins before any
        // receiver runs, and is ended at the bottom only if none of them used the key.
        m_KeyboardDirection = (event.modifiers & InputEvent::kShift) ? -1 : 1;
        if (m_Calls.beginTabControlSearch)
            m_Calls.beginTabControlSearch();
    }

    // Behaviours are taken by instance ID: a call may destroy any of them.
    std::vector<int> receivers;
    // A modal target replaces the whole list, including the behaviours without GUI layout.
    if (modal != nullptr)
    {
        receivers.push_back(modal->GetInstanceID());
    }
    else
    {
        // The IDs are copied out first, because the calls in the next loop may add or remove nodes
        // of the list.
        std::vector<int> listed;
        for (Behaviour* behaviour : m_GUIList)
            listed.push_back(behaviour->GetInstanceID());
        for (int instanceID : listed)
        {
            Behaviour* behaviour = FindBehaviour(instanceID);
            if (behaviour == nullptr)
                continue;
            // Behaviours without GUI layout get the event here, in list order and before any
            // layout or depth sorting. Their result is not kept, so it neither stops the others
            // nor counts as used below.
            if (UsesGUILayout(*behaviour))
            {
                receivers.push_back(instanceID);
                continue;
            }
            m_HasKeyboardControl = false;
            m_GUIDepth = 1;
            HandleGUIEvent(*behaviour, event, false, false, false);
        }
    }

    // Emptied even when there are no receivers, so the order of an earlier dispatch is not used
    // again.
    m_DispatchOrder.clear();
    if (!receivers.empty())
        LayoutReceivers(event, receivers);

    bool used = false;
    if (useEvent)
    {
        used = DispatchToReceivers(event);
        // A mouse press that nothing used sets the keyboard control to ID 0.
        if (!used && type == InputEvent::kMouseDown && m_Calls.setKeyboardControl)
            m_Calls.setKeyboardControl(0);
        // Written directly, because SetMouseUsed is ignored outside a repaint.
        if (used && (type == InputEvent::kMouseDown || type == InputEvent::kMouseUp))
            m_MouseUsed = true;
    }
    else
    {
        RepaintReceivers(event);
    }

    if (tabSearch && !used && m_Calls.endTabControlSearch)
        m_Calls.endTabControlSearch(m_KeyboardDirection);
}

void GUIManager::LayoutReceivers(InputEvent& event, const std::vector<int>& receivers)
{
    const int type = event.type;
    event.type = InputEvent::kLayout;
    DoWindows(event);
    // The windows step may have changed the type, and the receivers below must still see a layout
    // event.
    event.type = InputEvent::kLayout;

    size_t count = 0;
    for (int instanceID : receivers)
    {
        Behaviour* behaviour = FindBehaviour(instanceID);
        if (behaviour == nullptr)
            continue;
        ++count;
        // Reset to 1 before each call, so a depth set by one script does not carry over to the
        // next. Whatever the script leaves through SetGUIDepth is recorded right after the call.
        m_GUIDepth = 1;
        m_HasKeyboardControl = false;
        HandleGUIEvent(*behaviour, event, true, true, count == receivers.size());
        m_DispatchOrder.emplace_back(m_GUIDepth, instanceID);
    }
    // Lower depths come first, and the stable sort keeps list order among equals. Receivers A, B
    // and C with depths 1, 0 and 1 end up as B, A, C.
    std::stable_sort(m_DispatchOrder.begin(), m_DispatchOrder.end(),
                     [](const DepthAndBehaviour& a, const DepthAndBehaviour& b) { return a.first < b.first; });

    // Keyboard focus stays with its script while that script is still a receiver; otherwise it
    // moves to the front one.
    const bool focusAmongReceivers =
        std::any_of(m_DispatchOrder.begin(), m_DispatchOrder.end(),
                    [this](const DepthAndBehaviour& entry) { return entry.second == m_KeyboardFocusScript; });
    if (!focusAmongReceivers && !m_DispatchOrder.empty())
        m_KeyboardFocusScript = m_DispatchOrder.front().second;
    // Puts the real type back, so the pass that follows delivers the original event.
    event.type = type;
}

bool GUIManager::DispatchToReceivers(InputEvent& event)
{
    // A copy, because a script may cause a nested dispatch that rewrites m_DispatchOrder during
    // this loop.
    const std::vector<DepthAndBehaviour> order = m_DispatchOrder;
    bool windowsDone = false;
    for (size_t i = 0; i < order.size(); ++i)
    {
        bool windows = false;
        // The windows step runs once, just before the first receiver of depth 1 or more, or before
        // the last receiver if there is none. With depths -1, 0, 1, 2 it precedes the third; with
        // -1, 0 it precedes the second.
        if (!windowsDone && (order[i].first >= 1 || i + 1 == order.size()))
        {
            windowsDone = true;
            if (DoWindows(event))
                return true;
            // Tells the receiver called right after the windows step that it is the one paired
            // with the windows.
            windows = true;
        }
        Behaviour* behaviour = FindBehaviour(order[i].second);
        if (behaviour != nullptr && CallBehaviour(*behaviour, event, windows))
            return true;
    }
    return false;
}

void GUIManager::RepaintReceivers(InputEvent& event)
{
    // Opens the period in which SetMouseUsed is accepted; it is closed again after the last
    // receiver.
    m_AcceptMouseUsed = true;
    m_MouseUsed = false;
    DoWindows(event);
    const std::vector<DepthAndBehaviour> order = m_DispatchOrder;
    // Called back to front; the windows are drawn with the last receiver above depth 0.
    bool windowsGiven = false;
    // The index is tested and then lowered, so three entries are visited as 2, 1, 0 without the
    // unsigned value wrapping inside the loop.
    for (size_t i = order.size(); i-- > 0;)
    {
        bool windows = false;
        // Picks the same receiver as DispatchToReceivers does. With depths 0, 1, 2 the windows go
        // with depth 1, since the entry before it is at 0. If every depth is above 0, the i == 0
        // test picks the front receiver.
        if (!windowsGiven && (i == 0 || order[i - 1].first <= 0))
        {
            windows = true;
            windowsGiven = true;
        }
        if (Behaviour* behaviour = FindBehaviour(order[i].second))
            CallBehaviour(*behaviour, event, windows);
    }
    m_AcceptMouseUsed = false;
}

GUIManager& GetGUIManager()
{
    // Valid only between InitGUIManager and CleanupGUIManager, as the pointer is not checked;
    // GetGUIManagerPtr returns null outside that span.
    return *s_GUIManager;
}

GUIManager* GetGUIManagerPtr()
{
    return s_GUIManager.get();
}

void InitGUIManager()
{
    // A second call keeps the existing manager along with its queue and list.
    if (s_GUIManager)
        return;
    s_GUIManager = std::make_unique<GUIManager>();
    SetGUIManagerHooks(s_GUIManager.get());
}

void CleanupGUIManager()
{
    if (!s_GUIManager)
        return;
    // The hooks are cleared before the manager is destroyed, so they never point to a dead object.
    // Hooks that someone else has installed since are left alone.
    if (GetGUIManagerHooks() == s_GUIManager.get())
        SetGUIManagerHooks(nullptr);
    s_GUIManager.reset();
}

void DispatchQueuedGUIEvents()
{
    if (s_GUIManager)
        s_GUIManager->DispatchQueuedEvents();
}
