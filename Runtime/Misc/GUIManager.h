#pragma once

#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Misc/GUIManagerHooks.h"
#include "Runtime/Misc/InputEvent.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

// What the GUI manager calls in scripts and the managed GUI. The defaults go through
// MonoBehaviour and the scripting manager's common classes (a managed GUI method that was not
// found is skipped); tests install their own.
struct GUIManagerScriptCalls
{
    bool (*usesGUILayout)(Behaviour& behaviour) = nullptr;
    // MonoBehaviour::HandleGUIEvent; whether the event was used.
    bool (*handleGUIEvent)(Behaviour& behaviour, InputEvent& event, bool begin, bool endA, bool endB,
                           int mode) = nullptr;
    // The windows step's managed part: the GUI begun for the event, then "BeginWindows"; the
    // event's type becomes 12 when a window used it.
    void (*beginWindows)(InputEvent& event) = nullptr;
    void (*beginTabControlSearch)() = nullptr;
    void (*endTabControlSearch)(int direction) = nullptr;
    void (*setKeyboardControl)(int controlID) = nullptr;
    // The only receiver while a modal dialog is shown; null otherwise.
    Behaviour* (*modalTarget)() = nullptr;
};
GUIManagerScriptCalls GetDefaultGUIManagerScriptCalls();

// Delivers queued input events and the per-frame repaint to the behaviours that have OnGUI: a
// layout pass first, then the event by GUI depth, GUI windows first. Main thread only.
class GUIManager : public GUIManagerHooks
{
public:
    explicit GUIManager(const GUIManagerScriptCalls& calls = GetDefaultGUIManagerScriptCalls());
    ~GUIManager() override;
    GUIManager(const GUIManager&) = delete;
    GUIManager& operator=(const GUIManager&) = delete;

    void QueueEvent(const InputEvent& event);
    void DispatchQueuedEvents();
    void Repaint() override;
    void DispatchEvent(InputEvent& event, bool useEvent);
    // Links the behaviour's GUI node at the end of the OnGUI list.
    void AddBehaviour(ListNode& node);

    // The windows step; whether a window used the event.
    bool DoWindows(InputEvent& event);
    // Calls the behaviour as the current one; whether it used the event.
    bool CallBehaviour(Behaviour& behaviour, InputEvent& event, bool windows);

    // Accessors of the managed GUI.
    bool GetAnyMouseButtonDown() const { return m_MouseButtonsDown != 0; }
    uint32_t GetMouseButtonsDown() const { return m_MouseButtonsDown; }
    float GetTimeOfLastInput() const { return m_TimeOfLastInput; }
    // Stored only while a repaint is dispatched.
    void SetMouseUsed(bool used);
    bool GetMouseUsed() const { return m_MouseUsed; }
    void SetDidGUIWindowsEatLastEvent(bool eat) { m_WindowsAteLastEvent = eat; }
    bool GetDidGUIWindowsEatLastEvent() const { return m_WindowsAteLastEvent; }
    int GetGUIDepth() const { return m_GUIDepth; }
    void SetGUIDepth(int depth) { m_GUIDepth = depth; }
    void SetKeyboardScriptInstanceID(int instanceID) { m_KeyboardFocusScript = instanceID; }
    int GetKeyboardScriptInstanceID() const { return m_KeyboardFocusScript; }
    bool CurrentScriptHasKeyboardFocus() const;
    int GetKeyboardDirection() const { return m_KeyboardDirection; }
    void SetKeyboardDirection(int direction) { m_KeyboardDirection = direction; }
    void SetHasKeyboardControl(bool has) { m_HasKeyboardControl = has; }
    bool GetHasKeyboardControl() const { return m_HasKeyboardControl; }

    Behaviour* GetCurrentBehaviour() const { return m_CurrentBehaviour; }
    const InputEvent& GetLastEvent() const { return m_LastEvent; }
    const std::deque<InputEvent>& GetQueuedEvents() const { return m_Queue; }
    LinkedList<Behaviour>& GetGUIList() { return m_GUIList; }
    const GUIManagerScriptCalls& GetScriptCalls() const { return m_Calls; }
    void SetScriptCalls(const GUIManagerScriptCalls& calls) { m_Calls = calls; }

private:
    using DepthAndBehaviour = std::pair<int, int>; // GUI depth, behaviour instance ID

    bool UsesGUILayout(Behaviour& behaviour) const;
    bool HandleGUIEvent(Behaviour& behaviour, InputEvent& event, bool begin, bool endA, bool endB) const;
    void LayoutReceivers(InputEvent& event, const std::vector<int>& receivers);
    bool DispatchToReceivers(InputEvent& event);
    void RepaintReceivers(InputEvent& event);

    GUIManagerScriptCalls m_Calls;
    LinkedList<Behaviour> m_GUIList;
    std::deque<InputEvent> m_Queue;
    InputEvent m_LastEvent;
    std::vector<DepthAndBehaviour> m_DispatchOrder;
    uint32_t m_MouseButtonsDown = 0;
    float m_TimeOfLastInput = 0.0f;
    int m_GUIDepth = 1;
    int m_KeyboardFocusScript = 0;
    int m_KeyboardDirection = 0;
    Behaviour* m_CurrentBehaviour = nullptr;
    bool m_MouseUsed = false;
    bool m_WindowsAteLastEvent = false;
    bool m_AcceptMouseUsed = false;
    bool m_HasKeyboardControl = false;
};

// The one GUI manager of the engine, between InitGUIManager and CleanupGUIManager; the
// screen capture reaches its repaint through the GUI manager hooks.
GUIManager& GetGUIManager();
GUIManager* GetGUIManagerPtr();
void InitGUIManager();
void CleanupGUIManager();
// The player loop's GUI event step: the manager's queue, when there is a manager.
void DispatchQueuedGUIEvents();
