/*
 * Hands out control IDs by matching hints against a list in order, so going through the list from
 * index 0 with the same hints gives the same IDs. The ID counter, the in-game windows' list and
 * its managed handle sit in one process-wide state.
 */
#include "Runtime/GUI/GUIState.h"

#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingHost.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

#include <algorithm>

GUIState& GetGUIState()
{
    static GUIState state;
    return state;
}

int CalculateNextFromHintList(GUIIDList& list, int hint)
{
    const int count = static_cast<int>(list.entries.size());
    for (int i = std::max(list.index, 0); i < count; ++i)
    {
        if (list.entries[static_cast<size_t>(i)].first != hint)
            continue;
        // With entries (5, 1) and (7, 2), hint 7 returns 2 and leaves the index at 2, so a
        // following hint 5 appends a new entry.
        list.index = i + 1;
        if (const int id = list.entries[static_cast<size_t>(i)].second; id != 0)
            return id;
        break;
    }
    const int id = GetGUIState().nextControlID++;
    list.entries.emplace_back(hint, id);
    list.index = static_cast<int>(list.entries.size());
    return id;
}

void SkipToControlID(GUIIDList& list, int controlID)
{
    const int count = static_cast<int>(list.entries.size());
    for (int i = std::max(list.index, 0); i < count; ++i)
    {
        if (list.entries[static_cast<size_t>(i)].second == controlID)
        {
            // Stops on the entry, not past it, so its hint finds it again.
            list.index = i;
            return;
        }
    }
}

void RewrapGUIWindowList()
{
    GUIState& state = GetGUIState();
    if (state.windowListHandle != 0)
    {
        GetScriptingHost().FreeHandle(state.windowListHandle);
        state.windowListHandle = 0;
    }
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    if (common != nullptr && common->idList != nullptr)
        state.windowListHandle = NewScriptingObjectBoundToNative(&state.inGameWindows, common->idList);
}
