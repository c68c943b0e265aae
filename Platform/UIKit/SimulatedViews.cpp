/*
 * Keeps a tree of view records with their geometry, and the state shared by the whole process: the
 * key window, the first responder and the animations switch, held without a lock. A superview owns
 * its subviews and each subview points back to it; the coordinate conversions follow that chain.
 * Gaining, giving up or dying with first responder status is reported to SimulatedKeyboard.
 * Destructors clear the shared pointers that still name the object going away.
 */
#include "Platform/UIKit/SimulatedViews.h"

#include "Platform/UIKit/SimulatedKeyboard.h"

#include <algorithm>
#include <cmath>

namespace
{
// Neither pointer owns its object.
SimulatedWindow* s_KeyWindow = nullptr;
SimulatedView* s_FirstResponder = nullptr;
bool s_AnimationsEnabled = true;

constexpr double kPi = 3.14159265358979323846;

// Cosine and sine of the angle; quarter turns are exact, so converted rectangles stay whole.
void CosSin(float angle, float& c, float& s)
{
    // The angle is counted in quarter turns, and the tolerance absorbs float rounding of the
    // angle. The double modulo brings negative turns into 0 to 3: -pi/2 gives -1, then index 3, so
    // cosine 0 and sine -1.
    const double quarters = static_cast<double>(angle) / (kPi / 2.0);
    const double rounded = std::round(quarters);
    if (std::fabs(quarters - rounded) < 1e-5)
    {
        static const float kCos[] = {1.0f, 0.0f, -1.0f, 0.0f};
        static const float kSin[] = {0.0f, 1.0f, 0.0f, -1.0f};
        const int index = static_cast<int>(((static_cast<long long>(rounded) % 4) + 4) % 4);
        c = kCos[index];
        s = kSin[index];
        return;
    }
    c = static_cast<float>(std::cos(angle));
    s = static_cast<float>(std::sin(angle));
}

SimulatedPoint BoundsCentre(const SimulatedView& view)
{
    return {view.bounds.x + view.bounds.width * 0.5f, view.bounds.y + view.bounds.height * 0.5f};
}

void ForgetFirstResponder(SimulatedView& view)
{
    if (s_FirstResponder != &view)
        return;
    // Cleared before the keyboard is told, so GetFirstResponder no longer returns the dying view
    // during that call.
    s_FirstResponder = nullptr;
    SimulatedKeyboard::Get().ResponderDestroyed(view);
}
} // namespace

PlatformValue MakeRectValue(const SimulatedRect& rect)
{
    PlatformValue value = PlatformValue::Array();
    for (float part : {rect.x, rect.y, rect.width, rect.height})
        value.Append(PlatformValue::Real(part, 'f'));
    return value;
}

PlatformValue MakePointValue(const SimulatedPoint& point)
{
    PlatformValue value = PlatformValue::Array();
    value.Append(PlatformValue::Real(point.x, 'f'));
    value.Append(PlatformValue::Real(point.y, 'f'));
    return value;
}

namespace
{
// Checks the kind, the exact count and each element before writing the first float, so a failure
// leaves out untouched.
bool ReadReals(const PlatformValue* value, size_t count, float* out)
{
    if (value == nullptr || value->GetKind() != PlatformValue::kArray || value->GetElements().size() != count)
        return false;
    for (const PlatformValue& element : value->GetElements())
        if (element.GetKind() != PlatformValue::kNumber)
            return false;
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<float>(value->GetElements()[i].GetDoubleValue());
    return true;
}
} // namespace

bool ReadRectValue(const PlatformValue* value, SimulatedRect& rect)
{
    float parts[4];
    if (!ReadReals(value, 4, parts))
        return false;
    rect = {parts[0], parts[1], parts[2], parts[3]};
    return true;
}

bool ReadPointValue(const PlatformValue* value, SimulatedPoint& point)
{
    float parts[2];
    if (!ReadReals(value, 2, parts))
        return false;
    point = {parts[0], parts[1]};
    return true;
}

// Orientation 1 and values outside 1 to 4 give 0.
float GetInterfaceOrientationAngle(int interfaceOrientation)
{
    switch (interfaceOrientation)
    {
    case 2: return static_cast<float>(kPi);
    case 3: return static_cast<float>(kPi / 2.0);
    case 4: return static_cast<float>(-kPi / 2.0);
    default: return 0.0f;
    }
}

// A frame of (10, 20, 100, 50) becomes bounds (0, 0, 100, 50) and centre (60, 45). Only these are
// stored; GetFrame works the frame out again.
SimulatedView::SimulatedView(const SimulatedRect& frame)
{
    bounds = {0.0f, 0.0f, frame.width, frame.height};
    center = {frame.x + frame.width * 0.5f, frame.y + frame.height * 0.5f};
}

SimulatedView::~SimulatedView()
{
    ForgetFirstResponder(*this);
    for (std::unique_ptr<SimulatedView>& subview : m_Subviews)
    {
        // Cleared first, so a view that survives in its slot does not point at a destroyed
        // superview. Subviews without a slot die with m_Subviews. The slot itself must still exist
        // at this point.
        subview->m_Superview = nullptr;
        // A retained view outlives the tree it was in.
        if (std::unique_ptr<SimulatedView>* slot = subview->m_RetainSlot)
            *slot = std::move(subview);
    }
}

SimulatedRect SimulatedView::GetFrame() const
{
    float c = 1.0f, s = 0.0f;
    CosSin(transformAngle, c, s);
    // Size of the upright box around the turned bounds. Bounds of 100 by 50 centred on (60, 45)
    // with a quarter turn give the frame (35, -5, 50, 100).
    const float width = std::fabs(c) * bounds.width + std::fabs(s) * bounds.height;
    const float height = std::fabs(s) * bounds.width + std::fabs(c) * bounds.height;
    return {center.x - width * 0.5f, center.y - height * 0.5f, width, height};
}

void SimulatedView::SetFrame(const SimulatedRect& frame)
{
    bounds.width = frame.width;
    bounds.height = frame.height;
    center = {frame.x + frame.width * 0.5f, frame.y + frame.height * 0.5f};
}

// Climbs to the top view, at each level turning the offset from the bounds' centre and adding it
// to center. With bounds (0, 0, 100, 50), centre (60, 45) and a quarter turn, the point (0, 0)
// lands on (85, -5). The top view's own transform is not applied, and a view without a superview
// returns the point unchanged.
SimulatedPoint SimulatedView::ConvertPointToWindow(const SimulatedPoint& point) const
{
    SimulatedPoint p = point;
    for (const SimulatedView* view = this; view->m_Superview != nullptr; view = view->m_Superview)
    {
        float c = 1.0f, s = 0.0f;
        CosSin(view->transformAngle, c, s);
        const SimulatedPoint middle = BoundsCentre(*view);
        const float dx = p.x - middle.x;
        const float dy = p.y - middle.y;
        p = {view->center.x + c * dx - s * dy, view->center.y + s * dx + c * dy};
    }
    return p;
}

SimulatedPoint SimulatedView::ConvertPointFromWindow(const SimulatedPoint& point) const
{
    // The way down must start at the top, but views only know their superview, so the chain is
    // collected first and walked backwards.
    std::vector<const SimulatedView*> chain;
    for (const SimulatedView* view = this; view->m_Superview != nullptr; view = view->m_Superview)
        chain.push_back(view);
    SimulatedPoint p = point;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    {
        const SimulatedView& view = **it;
        float c = 1.0f, s = 0.0f;
        CosSin(view.transformAngle, c, s);
        const float dx = p.x - view.center.x;
        const float dy = p.y - view.center.y;
        const SimulatedPoint middle = BoundsCentre(view);
        // The opposite rotation of ConvertPointToWindow, with the two centres swapped: (85, -5)
        // from the example there returns to (0, 0).
        p = {middle.x + c * dx + s * dy, middle.y - s * dx + c * dy};
    }
    return p;
}

SimulatedRect SimulatedView::ConvertRectFromWindow(const SimulatedRect& rect) const
{
    const SimulatedPoint a = ConvertPointFromWindow({rect.x, rect.y});
    const SimulatedPoint b = ConvertPointFromWindow({rect.x + rect.width, rect.y + rect.height});
    // A turn can change which corner has the smaller coordinates. For a view with bounds (0, 0,
    // 100, 50), centre (60, 45) and a quarter turn, the window rectangle (35, -5, 50, 100) gives
    // the corners (0, 50) and (100, 0), hence (0, 0, 100, 50).
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

bool SimulatedView::BecomeFirstResponder()
{
    if (!CanBecomeFirstResponder())
        return false;
    // Already first responder: succeeds without telling the keyboard a second time.
    if (s_FirstResponder == this)
        return true;
    if (s_FirstResponder != nullptr && !s_FirstResponder->ResignFirstResponder())
        return false;
    // Set before the keyboard is told, so it already finds the new responder. The previous view's
    // ResponderResigned has been sent by then.
    s_FirstResponder = this;
    SimulatedKeyboard::Get().ResponderBecame(*this);
    return true;
}

bool SimulatedView::ResignFirstResponder()
{
    // Resigning without being first responder counts as success and changes nothing.
    if (s_FirstResponder != this)
        return true;
    s_FirstResponder = nullptr;
    SimulatedKeyboard::Get().ResponderResigned(*this);
    return true;
}

bool SimulatedView::IsFirstResponder() const
{
    return s_FirstResponder == this;
}

SimulatedView* GetFirstResponder()
{
    return s_FirstResponder;
}

SimulatedTextField::~SimulatedTextField()
{
    // Must happen here and not only in ~SimulatedView: by then the SimulatedTextInput part is
    // destroyed and AsTextInput would return null for this view.
    ForgetFirstResponder(*this);
}

SimulatedTextView::~SimulatedTextView()
{
    // Needed at this level for the same reason as in the text field's destructor.
    ForgetFirstResponder(*this);
}

SimulatedTextInput* AsTextInput(SimulatedView* view)
{
    // A cast across to the other base class, which needs the run-time type; a null view gives
    // null.
    return dynamic_cast<SimulatedTextInput*>(view);
}

SimulatedBarButtonItem SimulatedBarButtonItem::System(int systemItem, std::function<void()> action)
{
    SimulatedBarButtonItem item;
    item.m_SystemItem = systemItem;
    item.m_Action = std::move(action);
    return item;
}

SimulatedBarButtonItem SimulatedBarButtonItem::Custom(std::unique_ptr<SimulatedView> view)
{
    SimulatedBarButtonItem item;
    // The raw pointer stays valid for GetCustomView after ownership passes from m_PendingView to
    // the toolbar's subviews.
    item.m_CustomView = view.get();
    item.m_PendingView = std::move(view);
    return item;
}

void SimulatedBarButtonItem::Press() const
{
    if (m_Action)
        m_Action();
}

void SimulatedToolbar::SetItems(std::vector<SimulatedBarButtonItem> items)
{
    // The pointer RemoveFromSuperview returns is dropped, which destroys the old custom view. One
    // that now sits under another superview is left there.
    for (const SimulatedBarButtonItem& old : m_Items)
        if (old.m_CustomView != nullptr && old.m_CustomView->GetSuperview() == this)
            old.m_CustomView->RemoveFromSuperview();
    m_Items = std::move(items);
    // Moving the pending view out leaves it null, so from here the toolbar owns the view as a
    // subview, in item order.
    for (SimulatedBarButtonItem& item : m_Items)
        if (item.m_PendingView)
            AddSubview(std::move(item.m_PendingView));
}

void SimulatedView::AddSubview(std::unique_ptr<SimulatedView> view)
{
    if (!view || view.get() == this)
        return;
    view->m_Superview = this;
    // The end of the vector is the front, as GetFrontSubview and BringSubviewToFront also assume.
    m_Subviews.push_back(std::move(view));
}

// The returned pointer is the view's only owner, so a caller that ignores it destroys the view.
std::unique_ptr<SimulatedView> SimulatedView::RemoveFromSuperview()
{
    SimulatedView* superview = m_Superview;
    if (!superview)
        return nullptr;
    auto& siblings = superview->m_Subviews;
    auto found = std::find_if(siblings.begin(), siblings.end(), [this](const auto& v) { return v.get() == this; });
    if (found == siblings.end())
        return nullptr;
    // Taken out before the erase, which would otherwise destroy this view in the middle of its own
    // method.
    std::unique_ptr<SimulatedView> self = std::move(*found);
    siblings.erase(found);
    m_Superview = nullptr;
    return self;
}

void SimulatedView::BringSubviewToFront(SimulatedView* view)
{
    // A null pointer or a view that is not a direct subview is not found, and the order stays as
    // it was.
    auto found = std::find_if(m_Subviews.begin(), m_Subviews.end(), [view](const auto& v) { return v.get() == view; });
    if (found == m_Subviews.end())
        return;
    std::unique_ptr<SimulatedView> moved = std::move(*found);
    m_Subviews.erase(found);
    m_Subviews.push_back(std::move(moved));
}

SimulatedView* SimulatedView::GetFrontSubview() const
{
    return m_Subviews.empty() ? nullptr : m_Subviews.back().get();
}

SimulatedActivityIndicator::SimulatedActivityIndicator(int style)
    : SimulatedView(SimulatedRect{0.0f, 0.0f, 37.0f, 37.0f})
    , m_Style(style)
{
}

SimulatedWindow::~SimulatedWindow()
{
    // Another window may have become key since; its entry must survive this one's end.
    if (s_KeyWindow == this)
        s_KeyWindow = nullptr;
}

void SimulatedWindow::MakeKeyAndVisible()
{
    m_KeyAndVisible = true;
    // The earlier key window is replaced here but keeps its own m_KeyAndVisible flag.
    s_KeyWindow = this;
}

void SimulatedWindow::SetRootViewController(std::unique_ptr<SimulatedViewController> controller)
{
    // Destroys the previous controller; null leaves the window without one. The controller's view
    // is not added to the window here.
    m_RootViewController = std::move(controller);
}

SimulatedWindow* GetKeyWindow()
{
    return s_KeyWindow;
}

SimulatedViewController* GetKeyWindowRootViewController()
{
    return s_KeyWindow != nullptr ? s_KeyWindow->GetRootViewController() : nullptr;
}

void SetKeyWindow(SimulatedWindow* window)
{
    // Changes only the shared pointer, not the window's m_KeyAndVisible. Null clears it.
    s_KeyWindow = window;
}

void SetViewAnimationsEnabled(bool enabled)
{
    s_AnimationsEnabled = enabled;
}

bool AreViewAnimationsEnabled()
{
    return s_AnimationsEnabled;
}
