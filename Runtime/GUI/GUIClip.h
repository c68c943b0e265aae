#pragma once

#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector2f.h"

#include <vector>

class InputEvent;

// The immediate-mode GUI's nested clip levels. Each level gives its own local coordinates (origin
// at its top left, moved by its scroll offset); every change rewrites the current event's mouse
// position and delta into the top level's coordinates and, for a repaint, sets the device's
// projection so that drawing in local coordinates lands on the right pixels. Clipping itself is
// done by the GUI shaders through the clip texture's matrix (SetGUIClipRect).
namespace GUIClip
{
struct Record
{
    Rectf rect;
    Vector2f scrollOffset;
    Vector2f globalScrollOffset;
    Vector2f renderOffset;
};

struct State
{
    std::vector<Record> stack;
    Matrix4x4f matrix;
    Matrix4x4f inverseMatrix;
    Vector2f absoluteMousePosition;
    Vector2f previousAbsoluteMousePosition;
    Vector2f absoluteGUIScroll;
    Rectf visibleRect;
    bool enabled = false;
};

// The one state, between CreateGUIClipState and DestroyGUIClipState (null outside).
State* GetStatePtr();

void Begin(InputEvent& event, int type);
void End(int type);
void EndThroughException();
void Push(InputEvent& event, int type, const Rectf& screenRect, Vector2f scrollOffset, const Vector2f& renderOffset,
          bool resetOffset);
void Pop(InputEvent& event, int type);
void Reapply(InputEvent& event, int type);
void SetMatrix(InputEvent& event, int type, const Matrix4x4f& matrix);
Matrix4x4f GetMatrix();

Vector2f Clip(const Vector2f& point);
Vector2f Unclip(const Vector2f& point);
Rectf ClipRect(const Rectf& rect);
Rectf UnclipRect(const Rectf& rect);

Rectf GetTopmostRect();
Rectf GetVisibleRect();
bool GetEnabled();
void SetEnabled(bool enabled);
Vector2f GetAbsoluteMousePosition();
void SetAbsoluteMousePosition(const Vector2f& point);
void SetAbsoluteGUIScroll(const Vector2f& offset);

// The shared steps: the event rewritten into the top level, then the level applied.
void ApplyToEvent(InputEvent& event, int type);
void Apply(const Record& top, InputEvent& event, int type);
} // namespace GUIClip

void CreateGUIClipState();
void DestroyGUIClipState();

// The current GUI clip rect (the style unit's), written only by SetGUIClipRect, which also hands
// the clip texture's matrix to the device.
void SetGUIClipRect(const Rectf& rect);
const Rectf& GetGUIClipRect();
// The GUI clip texture: 16 x 16 alpha, opaque inside a transparent one-texel ring, bound in the
// global shader properties as "_GUIClipTexture" with eye-linear coordinates through
// "_GUIClipTextureMatrix". Made once (again after the built-in textures were cleaned up).
void InitializeGUIClipTexture();
class Texture2D;
Texture2D* GetGUIClipTexture();
// The texture matrix SetGUIClipRect writes for a rect.
Matrix4x4f GUIClipTextureMatrix(const Rectf& rect);
