#pragma once

#include <cstdint>

#include <utility>
#include <vector>

// The control IDs of one GUI user (a behaviour, or the in-game windows), in allocation order:
// (hint, control ID) pairs and the index the next lookup starts from. The managed IDList points
// at one.
struct GUIIDList
{
    int index = 0;
    std::vector<std::pair<int, int>> entries;
};

// The process-wide immediate-mode GUI state: the ID counter and the in-game windows' list with
// the handle of the managed IDList wrapping it.
struct GUIState
{
    int nextControlID = 1;
    GUIIDList inGameWindows;
    uint32_t windowListHandle = 0;
};

GUIState& GetGUIState();

// The ID of the first entry with the hint from the index on (the index moves past it); else, or
// for a stored 0, a new ID appended at the end. IDs are never reused.
int CalculateNextFromHintList(GUIIDList& list, int hint);
// Moves the index onto the entry with the ID, when there is one from the index on.
void SkipToControlID(GUIIDList& list, int controlID);

// Wraps the in-game windows' list in a new managed IDList (the old handle freed first); run
// after every load of the script domain.
void RewrapGUIWindowList();
