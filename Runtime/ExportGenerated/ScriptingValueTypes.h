#pragma once

#include "Runtime/Math/Vector3f.h"

#include <type_traits>

// Managed value types as they cross internal calls: plain floats, only 4-byte aligned, so they
// are copied member by member or with memcpy, never read as the engine's aligned types.
struct ScriptingColor
{
    float r, g, b, a;
};

struct ScriptingVector2
{
    float x, y;
};

struct ScriptingRect
{
    float x, y, width, height;
};

struct ScriptingMatrix4x4
{
    float m[16];
};

// The managed Ray: origin, then direction (the managed constructor normalises it).
struct ScriptingRay
{
    Vector3f origin;
    Vector3f direction;
};

struct ScriptingBounds
{
    float center[3];
    float extents[3];
};

static_assert(sizeof(ScriptingBounds) == 24 && sizeof(ScriptingRay) == 24);
static_assert(sizeof(ScriptingColor) == 16 && sizeof(ScriptingVector2) == 8 && sizeof(ScriptingRect) == 16 &&
              sizeof(ScriptingMatrix4x4) == 64);
static_assert(alignof(ScriptingMatrix4x4) == 4 && std::is_trivially_copyable_v<ScriptingMatrix4x4>);
