/*
 * Keeps a stack of nested clip levels in one process-wide state and re-expresses the current event
 * in the top level's local coordinates. Begin stores the absolute mouse position and pushes a root
 * level; Push and Pop change the stack, and End takes the root off. Each of these but End finishes
 * in Apply, which rewrites the event, derives the visible rect and, for a repaint, loads the
 * device projection. The rest turns the visible rect into a texture matrix and builds the small
 * alpha texture it addresses.
 */
#include "Runtime/GUI/GUIClip.h"

#include "External/shaderlang/Library/ShaderLibrary.h"
#include "External/shaderlang/Library/properties.h"
#include "External/shaderlang/Library/texenv.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Misc/InputEvent.h"
#include "Runtime/Shaders/BuiltinShaderParamWrites.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
const char* const kSourceFile = TovakSourceFile(__FILE__);

std::unique_ptr<GUIClip::State>& StateHolder()
{
    static std::unique_ptr<GUIClip::State> state;
    return state;
}

// Lives apart from the state: destroying the state leaves the last rect here, and creating one
// resets it.
Rectf& ClipRectStore()
{
    static Rectf rect;
    return rect;
}

void LogClipError(const std::string& message)
{
    LogMessageString(message, 0, kSourceFile, __LINE__, kLogModeError);
}

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
float Round(float value)
{
    return std::floor(value + 0.5f);
}

// Treats the point as lying at z = 0 and drops the resulting z.
Vector2f Transform(const Matrix4x4f& matrix, const Vector2f& point)
{
    Vector3f out;
    matrix.PerspectiveMultiplyPoint3(Vector3f(point.x, point.y, 0.0f), out);
    return Vector2f(out.x, out.y);
}

bool Finite(const Matrix4x4f& matrix)
{
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(matrix[i]))
            return false;
    return true;
}

// The device part of applying a level for a repaint. Without a screen size (before the first
// resolution) nothing is set: dividing by it would hand the device infinities.
void SetUpRepaint(const GUIClip::State& state, const GUIClip::Record& top)
{
    ScreenManager* screen = GetScreenManagerPtr();
    const float screenWidth = screen != nullptr ? static_cast<float>(screen->GetWidth()) : 0.0f;
    const float screenHeight = screen != nullptr ? static_cast<float>(screen->GetHeight()) : 0.0f;
    if (!(screenWidth > 0.0f) || !(screenHeight > 0.0f))
        return;
    const float w = std::max(top.rect.width, 0.0f);
    const float h = std::max(top.rect.height, 0.0f);
    // For a level pushed with resetOffset the render offset contains its own position and scroll,
    // so this start no longer depends on where the level sits on the screen.
    const float x0 = Round(top.rect.x - top.renderOffset.x);
    const float y0 = Round(top.rect.y - top.renderOffset.y);
    // The ortho below spans only the level's size while the viewport is the whole screen; this
    // factor makes up for it. With an 800 wide screen, a level 400 wide starting at 100 and no
    // scroll, k is 0.5, local 0 moves to 50, and 50 of 400 across the viewport is pixel 100.
    const Vector2f k(Round(w) / screenWidth, Round(h) / screenHeight);
    const Vector2f t = Transform(state.matrix, Vector2f(x0, y0));
    Matrix4x4f m;
    m.SetTRS(Vector3f(t.x * k.x, t.y * k.y, 0.0f), Quaternionf(), Vector3f(k.x, k.y, 1.0f));

    SetGLViewport(Rectf(0.0f, 0.0f, screenWidth, screenHeight));
    // Apply has just set the visible rect for this same level, so the shaders clip in the
    // coordinates being drawn.
    SetGUIClipRect(state.visibleRect);

    const Vector2f q = Transform(state.matrix, Vector2f(-top.scrollOffset.x, -top.scrollOffset.y));
    const Vector2f origin(q.x * k.x, q.y * k.y);
    // A level cut to nothing still gets a valid projection; its empty clip rect hides it.
    const float levelWidth = std::max(Round(top.rect.width), 1.0f);
    const float levelHeight = std::max(Round(top.rect.height), 1.0f);
    Matrix4x4f ortho;
    // Bottom is the larger y, so y grows downwards as in the rest of the GUI.
    ortho.SetOrtho(origin.x, origin.x + levelWidth, origin.y + levelHeight, origin.y, -1.0f, 100.0f);
    Matrix4x4f projection = ortho * (m * state.matrix);
    ApplyHalfTexelOffset(false, projection);
    // A matrix that overflowed or divided by zero is not loaded; the device keeps its previous
    // projection and view.
    if (!Finite(projection))
        return;
    GfxDevice& device = GetGfxDevice();
    device.SetProjectionMatrix(projection);
    // The GUI matrix is already part of the projection. An identity view also keeps eye space
    // equal to the space of the clip rect, which the clip texture's eye-linear coordinates rely
    // on.
    device.SetViewMatrix(Matrix4x4f::identity);
}
} // namespace

void CreateGUIClipState()
{
    StateHolder() = std::make_unique<GUIClip::State>();
    ClipRectStore() = Rectf();
}

void DestroyGUIClipState()
{
    StateHolder().reset();
}

namespace GUIClip
{
State* GetStatePtr()
{
    return StateHolder().get();
}

// Works from the stored absolute position, not from the event's current one, so applying level
// after level does not add up offsets. The level must already be on the stack, because Clip reads
// the top.
void ApplyToEvent(InputEvent& event, int type)
{
    State* state = GetStatePtr();
    if (state == nullptr || state->stack.empty())
        return;
    const Record& top = state->stack.back();
    event.mousePosition = Clip(state->absoluteMousePosition);
    const Vector2f local = Transform(state->inverseMatrix, state->absoluteMousePosition);
    // Tested against the level's rect before scrolling, with the right and bottom edges outside: a
    // rect at 100, 50 wide, holds 149 but not 150.
    state->enabled = local.x >= top.rect.x && local.x < top.rect.x + top.rect.width && local.y >= top.rect.y &&
                     local.y < top.rect.y + top.rect.height;
    // Both positions go through the same level, so its offsets cancel and only the matrix matters:
    // under a scale of 2 a move of 10 becomes 5. Type 6 keeps the delta the event came with.
    if (type != 6)
        event.delta = event.mousePosition - Clip(state->previousAbsoluteMousePosition);
}

// The event part uses the top of the stack and the rest uses the argument, so callers pass the
// stack's last record.
void Apply(const Record& top, InputEvent& event, int type)
{
    State* state = GetStatePtr();
    if (state == nullptr)
        return;
    // A copy: applying to the event reads the stack, which the caller may hold a reference into.
    const Record level = top;
    ApplyToEvent(event, type);
    // In local coordinates the visible part starts at minus the scroll: scrolled by -30, it begins
    // at 30.
    state->visibleRect = Rectf(-level.scrollOffset.x, -level.scrollOffset.y, level.rect.width, level.rect.height);
    if (type == InputEvent::kRepaint)
        SetUpRepaint(*state, level);
}

void Begin(InputEvent& event, int type)
{
    State* state = GetStatePtr();
    if (state == nullptr)
        return;
    // Taken before Apply overwrites the event's position with a local one; the event must arrive
    // with absolute coordinates.
    state->absoluteMousePosition = event.mousePosition;
    state->previousAbsoluteMousePosition = event.mousePosition - event.delta;
    state->stack.clear();
    state->matrix = Matrix4x4f::identity;
    state->inverseMatrix = Matrix4x4f::identity;
    Record root;
    // A root far larger than a screen, whose scroll cancels its origin: without GUI scroll, mouse
    // 50 becomes 50 - 10000 + 10000 = 50. The global scroll leaves out the 10000.
    root.rect = Rectf(-10000.0f, -10000.0f, 40000.0f, 40000.0f);
    root.scrollOffset = state->absoluteGUIScroll + Vector2f(10000.0f, 10000.0f);
    root.globalScrollOffset = state->absoluteGUIScroll;
    root.renderOffset = Vector2f(0.0f, 0.0f);
    state->stack.push_back(root);
    Apply(state->stack.back(), event, type);
}

// Expects just the root to be left. Ignored and used events skip that check, so the stack may also
// be empty at the final pop. The event is not rewritten here.
void End(int type)
{
    State* state = GetStatePtr();
    if (state == nullptr)
        return;
    const size_t count = state->stack.size();
    if (count != 1 && type != InputEvent::kIgnore && type != InputEvent::kUsed)
    {
        if (count == 0)
        {
            LogClipError(FormatString("GUI Error: You are popping more GUIClips than you are pushing. Make sure they "
                                      "are balanced (type:%d)",
                                      type));
            return;
        }
        LogClipError(FormatString(
            "GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced (type:%d)",
            type));
    }
    if (!state->stack.empty())
        state->stack.pop_back();
}

// Drops every level without the balance check, since an exception skips the pops that would have
// matched.
void EndThroughException()
{
    if (State* state = GetStatePtr())
        state->stack.clear();
}

// Takes a rect in the parent's local coordinates, moves it into the space all stack rects share
// and cuts it to the parent, so a level never reaches outside the one around it.
void Push(InputEvent& event, int type, const Rectf& screenRect, Vector2f scroll, const Vector2f& renderOffset,
          bool resetOffset)
{
    State* state = GetStatePtr();
    if (state == nullptr || state->stack.empty())
    {
        LogClipError("GUIClip pushing empty stack not allowed.");
        return;
    }
    const Record parent = state->stack.back();
    float x = screenRect.x + parent.rect.x + parent.scrollOffset.x;
    float y = screenRect.y + parent.rect.y + parent.scrollOffset.y;
    float xMax = x + screenRect.width;
    float yMax = y + screenRect.height;
    if (x < parent.rect.x)
    {
        // The part cut off goes into the scroll, so local 0 stays where it was. With a parent at
        // 100 scrolled by -30, a child at 10 starts at 80; it is cut to 100 with -20 added to its
        // scroll, and 100 - 20 is still 80.
        scroll.x += x - parent.rect.x;
        x = parent.rect.x;
    }
    if (y < parent.rect.y)
    {
        scroll.y += y - parent.rect.y;
        y = parent.rect.y;
    }
    xMax = std::min(xMax, parent.rect.x + parent.rect.width);
    yMax = std::min(yMax, parent.rect.y + parent.rect.height);
    Record record;
    // A child wholly outside its parent gets size 0, not a negative one.
    record.rect = Rectf(x, y, std::max(xMax, x) - x, std::max(yMax, y) - y);
    record.scrollOffset = scroll;
    record.globalScrollOffset = parent.globalScrollOffset + scroll;
    // With a reset, drawing is measured from this level and local 0 lands at minus the given
    // offset; otherwise the parent's offset carries on down.
    record.renderOffset = resetOffset ? Vector2f(x, y) + scroll + renderOffset : parent.renderOffset;
    state->stack.push_back(record);
    Apply(state->stack.back(), event, type);
}

void Pop(InputEvent& event, int type)
{
    State* state = GetStatePtr();
    // The root stays: it is End that takes it off.
    if (state == nullptr || state->stack.size() <= 1)
    {
        LogClipError("Invalid GUIClip stack popping");
        return;
    }
    state->stack.pop_back();
    Apply(state->stack.back(), event, type);
}

void Reapply(InputEvent& event, int type)
{
    State* state = GetStatePtr();
    if (state != nullptr && !state->stack.empty())
        Apply(state->stack.back(), event, type);
}

void SetMatrix(InputEvent& event, int type, const Matrix4x4f& matrix)
{
    State* state = GetStatePtr();
    if (state == nullptr)
        return;
    Matrix4x4f inverse;
    // Inverted into a local first, so a failure leaves the old matrix and its inverse in place as
    // a matching pair.
    if (!InvertMatrix4x4Full(matrix, inverse))
    {
        LogClipError("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you "
                     "scale by 0 on Z-axis?");
        return;
    }
    state->matrix = matrix;
    state->inverseMatrix = inverse;
    Reapply(event, type);
}

Matrix4x4f GetMatrix()
{
    State* state = GetStatePtr();
    return state != nullptr ? state->matrix : Matrix4x4f::identity;
}

// Undoes the matrix first, then the scroll and origin: with an identity matrix, a rect at 100 and
// a scroll of -20, point 130 becomes 130 + 20 - 100 = 50.
Vector2f Clip(const Vector2f& point)
{
    State* state = GetStatePtr();
    if (state == nullptr || state->stack.empty())
        return Vector2f(0.0f, 0.0f);
    const Record& top = state->stack.back();
    const Vector2f p = Transform(state->inverseMatrix, point);
    return Vector2f(p.x - top.scrollOffset.x - top.rect.x, p.y - top.scrollOffset.y - top.rect.y);
}

Vector2f Unclip(const Vector2f& point)
{
    State* state = GetStatePtr();
    if (state == nullptr || state->stack.empty())
        return Vector2f(0.0f, 0.0f);
    const Record& top = state->stack.back();
    const Vector2f p = Transform(state->matrix, point);
    return Vector2f(p.x + top.scrollOffset.x + top.rect.x, p.y + top.scrollOffset.y + top.rect.y);
}

Rectf ClipRect(const Rectf& rect)
{
    State* state = GetStatePtr();
    if (state == nullptr || state->stack.empty())
        return Rectf();
    const Record& top = state->stack.back();
    return Rectf(rect.x - top.globalScrollOffset.x - top.rect.x, rect.y - top.globalScrollOffset.y - top.rect.y,
                 rect.width, rect.height);
}

Rectf UnclipRect(const Rectf& rect)
{
    State* state = GetStatePtr();
    if (state == nullptr || state->stack.empty())
        return Rectf();
    const Record& top = state->stack.back();
    return Rectf(rect.x + top.scrollOffset.x + top.rect.x, rect.y + top.scrollOffset.y + top.rect.y, rect.width,
                 rect.height);
}

// In the space the stack's rects share, whereas GetVisibleRect answers in the level's local
// coordinates.
Rectf GetTopmostRect()
{
    State* state = GetStatePtr();
    return state != nullptr && !state->stack.empty() ? state->stack.back().rect : Rectf();
}

Rectf GetVisibleRect()
{
    State* state = GetStatePtr();
    return state != nullptr ? state->visibleRect : Rectf();
}

bool GetEnabled()
{
    State* state = GetStatePtr();
    return state != nullptr && state->enabled;
}

// Holds until a level is next applied, which works the flag out again from the mouse.
void SetEnabled(bool enabled)
{
    if (State* state = GetStatePtr())
        state->enabled = enabled;
}

Vector2f GetAbsoluteMousePosition()
{
    State* state = GetStatePtr();
    return state != nullptr ? state->absoluteMousePosition : Vector2f(0.0f, 0.0f);
}

// The event is untouched until a level is applied again, for instance by Reapply.
void SetAbsoluteMousePosition(const Vector2f& point)
{
    if (State* state = GetStatePtr())
        state->absoluteMousePosition = point;
}

// Begin reads this when it builds the root, so a change shows from the next Begin.
void SetAbsoluteGUIScroll(const Vector2f& offset)
{
    if (State* state = GetStatePtr())
        state->absoluteGUIScroll = offset;
}
} // namespace GUIClip

// Maps the rect onto the texture's opaque inside, from 1/16 to 15/16. For x 100 and width 200 the
// scale is 0.004375 and the translation -0.375, so 100 gives 0.0625 and 300 gives 0.9375.
Matrix4x4f GUIClipTextureMatrix(const Rectf& rect)
{
    // An empty or undefined extent maps every point of that axis onto the transparent border
    // texel (scale and translation 0) instead of 0 x infinity.
    const bool wide = rect.width > 0.0f;
    const bool high = rect.height > 0.0f;
    Matrix4x4f c;
    c.Get(0, 0) = wide ? 0.875f / rect.width : 0.0f;
    c.Get(1, 1) = high ? 0.875f / rect.height : 0.0f;
    c.Get(2, 2) = 0.0f;
    c.Get(0, 3) = wide ? 0.0625f - rect.x * c.Get(0, 0) : 0.0f;
    c.Get(1, 3) = high ? 0.0625f - rect.y * c.Get(1, 1) : 0.0f;
    c.Get(2, 3) = 1.0f;
    c.Get(3, 3) = 1.0f;
    return c;
}

namespace
{
// GUIClipTextureMatrix has this size built in as 0.0625 (1/16) and 0.875 (14/16); change them
// together.
constexpr int kClipTextureSize = 16;
constexpr int kTexGenEyeLinearMode = 3;

// An ID instead of a pointer, so a destroyed texture resolves to null and can be made again; 0
// means none was made.
int& ClipTextureID()
{
    static int instanceID = 0;
    return instanceID;
}

FastPropertyName PropertyNamed(const char* name)
{
    FastPropertyName property;
    property.Init(name);
    return property;
}
} // namespace

Texture2D* GetGUIClipTexture()
{
    return ClipTextureID() != 0 ? PPtr<Texture2D>::FromInstanceID(ClipTextureID()).Resolve() : nullptr;
}

void InitializeGUIClipTexture()
{
    if (GetGUIClipTexture() != nullptr)
        return;
    Texture2D* texture = CreateBuiltinTexture(kClipTextureSize, kClipTextureSize, kTexFormatAlpha8,
                                              [](std::uint8_t* pixel, int x, int y) {
                                                  const bool ring = x == 0 || y == 0 || x == kClipTextureSize - 1 ||
                                                                    y == kClipTextureSize - 1;
                                                  *pixel = ring ? 0 : 255;
                                              });
    if (texture == nullptr)
        return;
    ClipTextureID() = texture->GetInstanceID();
    texture->SetFilterMode(0);
    texture->SetWrapMode(1);
    if (ShaderLang::GlobalShaderProperties != nullptr)
    {
        const FastPropertyName name = PropertyNamed("_GUIClipTexture");
        ShaderLang::GlobalShaderProperties->SetTexture(name, texture);
        if (ShaderLang::TexEnv* environment = ShaderLang::GlobalShaderProperties->FindTexEnv(name))
        {
            // Must be the name SetGUIClipRect writes, or the texture would not follow the clip
            // rect.
            environment->SetMatrixName(PropertyNamed("_GUIClipTextureMatrix").index);
            environment->SetTexGenMode(kTexGenEyeLinearMode);
        }
    }
    if (GfxDevice* device = GetGfxDevicePtr())
    {
        const float texel = 1.0f / static_cast<float>(kClipTextureSize);
        SetBuiltinVector(device->GetBuiltinParamValues(), "_GUIClipTexture_TexelSize",
                         Vector4f(texel, texel, static_cast<float>(kClipTextureSize),
                                  static_cast<float>(kClipTextureSize)));
    }
}

// The rect is stored even without a device; only the matrix write needs one.
void SetGUIClipRect(const Rectf& rect)
{
    ClipRectStore() = rect;
    if (GfxDevice* device = GetGfxDevicePtr())
        SetBuiltinMatrix(device->GetBuiltinParamValues(), "_GUIClipTextureMatrix", GUIClipTextureMatrix(rect));
}

const Rectf& GetGUIClipRect()
{
    return ClipRectStore();
}
