#pragma once

#include "Runtime/Scripting/ScriptingHost.h"

#include <cstdint>

// Text enumerations shared by every text layout.
enum TextAnchor
{
    kUpperLeft = 0,
    kUpperCenter,
    kUpperRight,
    kMiddleLeft,
    kMiddleCenter,
    kMiddleRight,
    kLowerLeft,
    kLowerCenter,
    kLowerRight,
    // Requests only: matches a generator of any anchor.
    kDontCare
};

enum TextAlignment
{
    kLeft = 0,
    kCenter,
    kRight
};

// Horizontal column of an anchor (0 left, 1 centre, 2 right); anchors outside 0..8 act as 0.
inline int GetAnchorColumn(int anchor)
{
    return anchor >= 0 && anchor <= 8 ? anchor % 3 : 0;
}
inline int GetAnchorRow(int anchor)
{
    return anchor >= 0 && anchor <= 8 ? anchor / 3 : 0;
}

// 16-bit characters, borrowed or owned.
struct UTF16View
{
    const uint16_t* text = nullptr;
    int length = 0;
    bool owned = false;

    // An owned copy; null text for an empty view.
    UTF16View Copy() const;
    // Frees owned storage; a borrowed view is only forgotten.
    void Release();
};

// Borrows the managed string's characters for the call (the collector does not move them); a
// null or empty string gives an empty view.
UTF16View ScriptingStringToUTF16View(ScriptingStringPtr string);
