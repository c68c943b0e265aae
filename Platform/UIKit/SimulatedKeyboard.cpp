/*
 * Tracks which text view holds the keyboard and computes the keyboard's frame on demand from the
 * screen size and the status bar's orientation. Views report focus changes, which set or clear the
 * responder and queue notifications; typing and the done key then act on that same responder.
 * Because the frame also depends on the off-screen flag, state has to be changed before or after a
 * notification is built according to which frame it should carry.
 */
#include "Platform/UIKit/SimulatedKeyboard.h"

#include "Platform/UIKit/NotificationCenter.h"
#include "Platform/UIKit/SimulatedApplication.h"

#include <algorithm>
#include <cmath>
#include <memory>

const char* const kKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
const char* const kKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
const char* const kKeyboardDidChangeFrameNotification = "UIKeyboardDidChangeFrameNotification";
const char* const kKeyboardCenterEndUserInfoKey = "UIKeyboardCenterEndUserInfoKey";
const char* const kKeyboardBoundsUserInfoKey = "UIKeyboardBoundsUserInfoKey";
const char* const kKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";

namespace
{
int InterfaceOrientation()
{
    const SimulatedApplication* application = GetSharedApplication();
    const int orientation = application != nullptr ? application->GetStatusBarOrientation() : 1;
    // Without an application, or with a value outside 1 to 4, portrait (1) is assumed.
    return orientation >= 1 && orientation <= 4 ? orientation : 1;
}

bool IsLandscape(int orientation)
{
    return orientation == 3 || orientation == 4;
}

// The interface's size for an orientation: the screen's, turned for landscape.
SimulatedRect InterfaceBounds(int orientation)
{
    const SimulatedRect screen = GetMainScreenBounds();
    if (IsLandscape(orientation))
        return {0.0f, 0.0f, screen.height, screen.width};
    return {0.0f, 0.0f, screen.width, screen.height};
}

// A rectangle of the interface in screen coordinates, through a root view turned as the
// interface is, so the conversion is the one views make.
SimulatedRect InterfaceToScreen(const SimulatedRect& rect, int orientation)
{
    const SimulatedRect screen = GetMainScreenBounds();
    SimulatedView window(screen);
    const SimulatedRect interface = InterfaceBounds(orientation);
    auto root = std::make_unique<SimulatedView>(interface);
    // The root has the interface's size but the screen's centre: on a 320 by 480 screen a
    // landscape root is 480 by 320 centred at (160, 240), so a quarter turn makes it cover the
    // screen exactly.
    root->center = {screen.width * 0.5f, screen.height * 0.5f};
    root->transformAngle = GetInterfaceOrientationAngle(orientation);
    SimulatedView* view = root.get();
    window.AddSubview(std::move(root));
    const SimulatedPoint a = view->ConvertPointToWindow({rect.x, rect.y});
    const SimulatedPoint b = view->ConvertPointToWindow({rect.x + rect.width, rect.y + rect.height});
    // A turn can change which corner is the upper left, so the minimums and absolute differences
    // rebuild an origin and a size that is not negative.
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

// The toolbar with a done item that is shown in the responder's view tree, or null.
const SimulatedBarButtonItem* FindShownDoneItem(const SimulatedView& view)
{
    // A hidden view hides its whole subtree, so the search does not descend into it.
    if (view.hidden)
        return nullptr;
    if (const auto* toolbar = dynamic_cast<const SimulatedToolbar*>(&view))
        for (const SimulatedBarButtonItem& item : toolbar->GetItems())
            if (item.GetSystemItem() == SimulatedBarButtonItem::kSystemItemDone)
                return &item;
    for (const std::unique_ptr<SimulatedView>& subview : view.GetSubviews())
        if (const SimulatedBarButtonItem* item = FindShownDoneItem(*subview))
            return item;
    return nullptr;
}
} // namespace

SimulatedKeyboard& SimulatedKeyboard::Get()
{
    static SimulatedKeyboard keyboard;
    return keyboard;
}

SimulatedRect SimulatedKeyboard::GetInterfaceFrame() const
{
    const int orientation = InterfaceOrientation();
    const SimulatedRect interface = InterfaceBounds(orientation);
    const float height = IsLandscape(orientation) ? kLandscapeHeight : kPortraitHeight;
    // On a 320 by 480 screen the top edge is at 480 - 216 = 264 in portrait and 320 - 162 = 158 in
    // landscape.
    const float y = m_OffScreen ? interface.height : interface.height - height;
    return {0.0f, y, interface.width, height};
}

SimulatedRect SimulatedKeyboard::GetScreenFrame() const
{
    return InterfaceToScreen(GetInterfaceFrame(), InterfaceOrientation());
}

void SimulatedKeyboard::ResponderBecame(SimulatedView& view)
{
    // A view that takes no text leaves the keyboard's state as it was.
    if (AsTextInput(&view) == nullptr)
        return;
    m_Responder = &view;
    // A swipe under the previous responder does not carry over; this must precede the frame
    // calculation below.
    m_OffScreen = false;
    const SimulatedRect frame = GetInterfaceFrame();
    PlatformNotification shown{kKeyboardDidShowNotification, nullptr, PlatformValue::Dictionary()};
    shown.userInfo.Set(kKeyboardCenterEndUserInfoKey,
                       MakePointValue({frame.x + frame.width * 0.5f, frame.y + frame.height * 0.5f}));
    shown.userInfo.Set(kKeyboardBoundsUserInfoKey, MakeRectValue({0.0f, 0.0f, frame.width, frame.height}));
    shown.userInfo.Set(kKeyboardFrameEndUserInfoKey, MakeRectValue(GetScreenFrame()));
    NotificationCenter::GetDefault().Enqueue(std::move(shown));
    PostFrameChange();
}

void SimulatedKeyboard::ResponderResigned(SimulatedView& view)
{
    // When another view has already taken over, the old one's late resignation must not close the
    // keyboard.
    if (m_Responder != &view)
        return;
    PlatformNotification hiding{kKeyboardWillHideNotification, nullptr, PlatformValue::Dictionary()};
    // Built before the flag is cleared, so a keyboard that was swiped away reports its place below
    // the screen.
    hiding.userInfo.Set(kKeyboardFrameEndUserInfoKey, MakeRectValue(GetScreenFrame()));
    m_Responder = nullptr;
    m_OffScreen = false;
    NotificationCenter::GetDefault().Enqueue(std::move(hiding));
}

void SimulatedKeyboard::ResponderDestroyed(SimulatedView& view)
{
    // Clears the responder pointer before it can dangle; the path compares the view's address and
    // calls nothing on it.
    ResponderResigned(view);
}

void SimulatedKeyboard::PostFrameChange()
{
    PlatformNotification changed{kKeyboardDidChangeFrameNotification, nullptr, PlatformValue::Dictionary()};
    changed.userInfo.Set(kKeyboardFrameEndUserInfoKey, MakeRectValue(GetScreenFrame()));
    NotificationCenter::GetDefault().Enqueue(std::move(changed));
}

bool SimulatedKeyboard::TypeText(const std::string& text)
{
    if (!IsShown())
        return false;
    // The cast cannot give null here, since ResponderBecame admits only views that pass it.
    AsTextInput(m_Responder)->text = text;
    return true;
}

bool SimulatedKeyboard::PressDone()
{
    if (!IsShown())
        return false;
    if (auto* field = dynamic_cast<SimulatedTextField*>(m_Responder))
    {
        // A field without a delegate still counts as pressed, so the answer is true either way.
        if (field->delegate != nullptr)
            field->delegate->TextFieldShouldReturn(*field);
        return true;
    }
    // The toolbar may sit anywhere in the tree, so the search starts from the topmost view and not
    // from the responder.
    const SimulatedView* root = m_Responder;
    while (root->GetSuperview() != nullptr)
        root = root->GetSuperview();
    const SimulatedBarButtonItem* done = FindShownDoneItem(*root);
    if (done == nullptr)
        return false;
    done->Press();
    return true;
}

bool SimulatedKeyboard::MoveOffScreen()
{
    if (!IsShown())
        return false;
    // Set before posting so that the new frame lies below the edge. The responder stays, but
    // typing and done are refused until a text view becomes responder again.
    m_OffScreen = true;
    PostFrameChange();
    return true;
}

void SimulatedKeyboard::Rotate(int interfaceOrientation)
{
    // The orientation goes first because the posted frame is computed from it.
    if (SimulatedApplication* application = GetSharedApplication())
        application->SetStatusBarOrientation(interfaceOrientation);
    if (IsShown())
        PostFrameChange();
}
