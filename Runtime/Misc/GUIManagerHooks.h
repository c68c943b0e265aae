#pragma once

// What the screen capture needs of the GUI manager: the repaint event after the cameras have
// rendered. The GUI manager installs its implementation; without one there is no GUI to draw.
class GUIManagerHooks
{
public:
    virtual ~GUIManagerHooks() = default;

    // GUIManager::Repaint: the repaint event to every behaviour that has OnGUI.
    virtual void Repaint() = 0;
};

// Null when no implementation is installed.
GUIManagerHooks* GetGUIManagerHooks();
void SetGUIManagerHooks(GUIManagerHooks* hooks);
