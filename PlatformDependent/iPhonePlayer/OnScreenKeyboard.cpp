/*
 * Runs a software keyboard's input views and keeps track of which script-side keyboard they
 * currently serve. An opening goes through Open, which numbers it, stores the starting text and
 * calls ShowKeyboard; that fills the matching input view, puts it in the host view and gives it
 * focus. Keyboard notifications then drive the layout, the visible flag and the recorded
 * rectangle, all of which KeyboardWillHide undoes. Text travels back through ReadText or the done
 * handlers. The controller and the settings live in one static state, so the controller has to be
 * created before a keyboard uses it, and keyboards compare opening numbers to learn whether the
 * shared views are still theirs.
 */
#include "PlatformDependent/iPhonePlayer/OnScreenKeyboard.h"

#include "Classes/AppController.h"
#include "Platform/UIKit/NotificationCenter.h"
#include "Platform/UIKit/SimulatedApplication.h"
#include "Platform/UIKit/SimulatedKeyboard.h"
#include "Runtime/Graphics/ScreenManager.h"

#include <utility>

namespace
{
// Platform values the controller hands its views.
constexpr int kBorderStyleRoundedRect = 3;
constexpr int kClearButtonWhileEditing = 1;
constexpr int kReturnKeyDefault = 0;
constexpr int kReturnKeyDone = 9;
constexpr int kAutocorrectionDefault = 0;
constexpr int kAutocorrectionNo = 1;
constexpr int kAppearanceDefault = 0;
constexpr int kAppearanceAlert = 1;
constexpr float kToolbarHeight = 48.0f;

constexpr bool kToolbarHiddenUnderHideInput[kKeyboardKindCount] = {true, true, true, true, false, false, false, true};

struct KeyboardState
{
    // Owned through this raw pointer: CreateKeyboardDelegate allocates it and
    // DestroyKeyboardDelegate deletes it.
    KeyboardDelegate* controller = nullptr;
    Rectf area;
    bool hideInput = false;
    bool toolbarHidden = false;
    // Indexed directly by orientation 1 to 4, so slot 0 stays unused.
    bool autorotation[5] = {};
    SimulatedView* (*hostView)() = nullptr;
};

KeyboardState& State()
{
    static KeyboardState state;
    return state;
}

SimulatedView* ShellGLView()
{
    AppController* shell = AppController::GetCurrent();
    return shell != nullptr ? shell->GetGLView() : nullptr;
}

// May be null, in which case AddToHost leaves the views where they are and frames are taken as
// already being in local coordinates.
SimulatedView* HostView()
{
    return State().hostView != nullptr ? State().hostView() : ShellGLView();
}

// Puts a view at the front of the host view, taking it from whoever holds it.
void AddToHost(SimulatedView* view, std::unique_ptr<SimulatedView>& held)
{
    SimulatedView* host = HostView();
    if (view == nullptr || host == nullptr)
        return;
    // A view already in a tree is taken out first, so adding it again puts it in front even when
    // the host has not changed.
    if (!held && view->GetSuperview() != nullptr)
        held = view->RemoveFromSuperview();
    if (held)
        host->AddSubview(std::move(held));
}

// Moves ownership from the tree back to the held slot. A view with no superview is left alone, so
// a second call does not disturb what the slot holds.
void RemoveFromHost(SimulatedView* view, std::unique_ptr<SimulatedView>& held)
{
    if (view != nullptr && view->GetSuperview() != nullptr)
        held = view->RemoveFromSuperview();
}

void SetHidden(SimulatedView* view, bool hidden)
{
    if (view != nullptr)
        view->hidden = hidden;
}

// Without an application the answer is 1, portrait, which picks the width branch in
// LayoutKeyboardInput.
int DeviceOrientation()
{
    const SimulatedApplication* application = GetSharedApplication();
    return application != nullptr ? application->GetDeviceOrientation() : 1;
}

// Without a screen manager the result is 0, which fails the test for more than 300 and so gives
// the taller text view.
float ScreenDPI()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetDPI() : 0.0f;
}
} // namespace

bool IsToolbarHiddenUnderHideInput(int keyboardKind)
{
    // A kind the platform does not know keeps its toolbar.
    return keyboardKind >= 0 && keyboardKind < kKeyboardKindCount && kToolbarHiddenUnderHideInput[keyboardKind];
}

// --- The controller

KeyboardDelegate* KeyboardDelegate::Get()
{
    return State().controller;
}

KeyboardDelegate::KeyboardDelegate()
{
    auto view = std::make_unique<SimulatedTextView>(SimulatedRect{0.0f, 480.0f, 480.0f, 30.0f});
    view->delegate = this;
    view->fontSize = 18.0f;
    view->hidden = true;
    view->SetRetainSlot(&m_HeldTextView);
    // The raw pointer is taken before the move. It stays valid because moving a unique_ptr hands
    // over ownership without relocating the view.
    textView = view.get();
    m_HeldTextView = std::move(view);

    auto forView = std::make_unique<SimulatedToolbar>(SimulatedRect{0.0f, 160.0f, 320.0f, 64.0f});
    forView->hidden = true;
    std::vector<SimulatedBarButtonItem> viewItems;
    viewItems.push_back(SimulatedBarButtonItem::System(SimulatedBarButtonItem::kSystemItemDone, [this] { TextViewDone(); }));
    forView->SetItems(std::move(viewItems));
    forView->SetRetainSlot(&m_HeldViewToolbar);
    viewToolbar = forView.get();
    m_HeldViewToolbar = std::move(forView);

    auto field = std::make_unique<SimulatedTextField>(SimulatedRect{0.0f, 0.0f, 480.0f, 30.0f});
    field->delegate = this;
    field->borderStyle = kBorderStyleRoundedRect;
    field->fontSize = 20.0f;
    field->clearButtonMode = kClearButtonWhileEditing;
    textField = field.get();

    // Copies the other toolbar's frame, so viewToolbar has to be built before this point.
    auto forField = std::make_unique<SimulatedToolbar>(viewToolbar->GetFrame());
    forField->hidden = true;
    std::vector<SimulatedBarButtonItem> fieldItems;
    // The toolbar item takes over the text field, which is why the field has no held slot of its
    // own and goes in and out of the tree with its toolbar.
    fieldItems.push_back(SimulatedBarButtonItem::Custom(std::move(field)));
    fieldItems.push_back(SimulatedBarButtonItem::System(SimulatedBarButtonItem::kSystemItemDone, [this] { TextFieldDone(); }));
    forField->SetItems(std::move(fieldItems));
    forField->SetRetainSlot(&m_HeldFieldToolbar);
    fieldToolbar = forField.get();
    m_HeldFieldToolbar = std::move(forField);

    NotificationCenter& center = NotificationCenter::GetDefault();
    m_Observers[0] = center.AddObserver(kKeyboardDidShowNotification, nullptr,
                                        [this](const PlatformNotification& n) { KeyboardDidShow(n); });
    m_Observers[1] = center.AddObserver(kKeyboardWillHideNotification, nullptr,
                                        [this](const PlatformNotification& n) { KeyboardWillHide(&n); });
    m_Observers[2] = center.AddObserver("UIKeyboardDidChangeFrameNotification", nullptr,
                                        [this](const PlatformNotification& n) { KeyboardDidChangeFrame(n); });
}

KeyboardDelegate::~KeyboardDelegate()
{
    // The observers capture this, so they go first; a notification posted during the rest of the
    // teardown then no longer reaches a half-destroyed controller.
    for (unsigned observer : m_Observers)
        NotificationCenter::GetDefault().RemoveObserver(observer);
    if (inputView != nullptr)
        inputView->ResignFirstResponder();
    // Taken out of any tree first, so the views die here with nothing pointing at them.
    RemoveFromHost(textView, m_HeldTextView);
    RemoveFromHost(viewToolbar, m_HeldViewToolbar);
    RemoveFromHost(fieldToolbar, m_HeldFieldToolbar);
    // The slots are members of this object, so each view still held must forget the slot's address
    // before the members are destroyed.
    for (std::unique_ptr<SimulatedView>* held : {&m_HeldTextView, &m_HeldViewToolbar, &m_HeldFieldToolbar})
        if (*held)
            (*held)->SetRetainSlot(nullptr);
}

// Fills the chosen view from the controller's text, so a caller wanting other text must store it
// there beforehand. An active keyboard is hidden before multiline and toolbar change, because
// HideKeyboard uses their old values to decide which views to take out. The done flag is cleared
// at the end, since that hide sets it.
void KeyboardDelegate::ShowKeyboard(int keyboardType, bool autocorrection, bool isMultiline, bool secure, bool alert,
                                    const std::string& textPlaceholder)
{
    if (active)
        HideKeyboard();
    multiline = isMultiline;
    // Applies to single-line input alone. With hide-input on, kind 0 loses its toolbar and kind 4
    // keeps it; multi-line input keeps it for either kind.
    State().toolbarHidden = State().hideInput && !multiline && IsToolbarHiddenUnderHideInput(keyboardType);
    SimulatedTextInput* input = nullptr;
    if (!multiline)
    {
        textField->placeholder = textPlaceholder;
        // With the toolbar hidden its done button is out of reach, so the return key is labelled
        // as the way to finish.
        textField->returnKeyType = State().toolbarHidden ? kReturnKeyDone : kReturnKeyDefault;
        input = textField;
        inputView = textField;
        toolbar = fieldToolbar;
        AddToHost(toolbar, m_HeldFieldToolbar);
    }
    else
    {
        input = textView;
        inputView = textView;
        toolbar = viewToolbar;
        AddToHost(textView, m_HeldTextView);
        AddToHost(toolbar, m_HeldViewToolbar);
    }
    input->text = text;
    input->keyboardType = keyboardType;
    input->autocorrectionType = autocorrection ? kAutocorrectionDefault : kAutocorrectionNo;
    input->secureTextEntry = secure;
    input->keyboardAppearance = alert ? kAppearanceAlert : kAppearanceDefault;
    inputView->BecomeFirstResponder();
    done = false;
    active = true;
}

// Clears the area and flags directly rather than waiting for the platform's notification, then
// drops focus and takes the views out of the tree. It does not read the view's text, so callers
// that need it copy it first. Before the first showing toolbar is null and no view is removed, but
// done is still set.
void KeyboardDelegate::HideKeyboard()
{
    KeyboardWillHide(nullptr);
    if (inputView != nullptr)
        inputView->ResignFirstResponder();
    if (multiline)
        RemoveFromHost(textView, m_HeldTextView);
    // The toolbar's identity selects the slot that gets ownership back; mixing the two up would
    // overwrite the other toolbar's slot.
    if (toolbar == viewToolbar)
        RemoveFromHost(toolbar, m_HeldViewToolbar);
    else if (toolbar == fieldToolbar)
        RemoveFromHost(toolbar, m_HeldFieldToolbar);
    done = true;
}

void KeyboardDelegate::KeyboardDidShow(const PlatformNotification& notification)
{
    if (notification.userInfo.IsNone() || inputView == nullptr)
        return;
    SimulatedPoint centre;
    SimulatedRect bounds;
    ReadPointValue(notification.userInfo.Find(kKeyboardCenterEndUserInfoKey), centre);
    ReadRectValue(notification.userInfo.Find(kKeyboardBoundsUserInfoKey), bounds);
    // Turns a centre and a size into a top-left rectangle: centre (160, 372) with size 320 by 216
    // gives x 0 and y 264.
    LayoutKeyboardInput(Rectf(centre.x - bounds.width * 0.5f, centre.y - bounds.height * 0.5f, bounds.width, bounds.height));
    SetHidden(toolbar, State().toolbarHidden);
    active = true;
    visible = true;
}

void KeyboardDelegate::KeyboardDidChangeFrame(const PlatformNotification& notification)
{
    SetHidden(toolbar, State().toolbarHidden);
    active = true;
    visible = true;
    SimulatedRect end;
    ReadRectValue(notification.userInfo.Find(kKeyboardFrameEndUserInfoKey), end);
    const SimulatedView* host = HostView();
    // The end frame arrives in window coordinates, while the toolbar and text view are placed in
    // the host's, so it is converted before being compared or used.
    const SimulatedRect local = host != nullptr ? host->ConvertRectFromWindow(end) : end;
    const float viewHeight = host != nullptr ? host->bounds.height : GetMainScreenBounds().height;
    // A top edge at or below the view's bottom means the keyboard has left the screen: with a
    // height of 480, y 480 counts as hidden and y 264 as shown. The flags set above are then taken
    // back.
    if (local.y >= viewHeight)
    {
        active = false;
        visible = false;
        SetHidden(toolbar, true);
        return;
    }
    LayoutKeyboardInput(Rectf(local.x, local.y, local.width, local.height));
}

// The area is emptied even when no input was ever shown. The done flag is left alone, so a hide
// coming from the platform makes the keyboard inactive without marking it finished.
void KeyboardDelegate::KeyboardWillHide(const PlatformNotification*)
{
    State().area = Rectf();
    if (inputView == nullptr)
        return;
    SetHidden(toolbar, true);
    active = false;
    visible = false;
}

// Copies the text before hiding, since HideKeyboard does not. This copy takes an empty field as it
// is, unlike ReadText.
void KeyboardDelegate::TextFieldDone()
{
    text = textField->text;
    HideKeyboard();
}

void KeyboardDelegate::TextViewDone()
{
    text = textView->text;
    HideKeyboard();
}

bool KeyboardDelegate::TextFieldShouldReturn(SimulatedTextField&)
{
    TextFieldDone();
    return true;
}

// Stacks the input directly above the given keyboard rectangle and records that rectangle, without
// the toolbar, as the keyboard area. With no toolbar chosen yet, just the area is recorded.
void KeyboardDelegate::LayoutKeyboardInput(const Rectf& keyboard)
{
    const SimulatedRect bounds = GetMainScreenBounds();
    const SimulatedRect application = GetMainScreenApplicationFrame();
    const int orientation = DeviceOrientation();
    // Negative when the application frame is the smaller one: 460 against 480 gives -20, and
    // subtracting that below moves the toolbar down by 20.
    const float adjustment = orientation == 1 || orientation == 2 ? application.width - bounds.width
                                                                  : application.height - bounds.height;
    if (toolbar != nullptr && !multiline)
    {
        toolbar->SetFrame({0.0f, keyboard.y - kToolbarHeight - adjustment, keyboard.width, kToolbarHeight});
        SimulatedRect field = textField->GetFrame();
        // Leaves 86 units of the toolbar's width free beside the field, so a keyboard 320 wide
        // gives a field of 234.
        field.width = keyboard.width - 36.0f - 50.0f;
        textField->SetFrame(field);
    }
    else if (toolbar != nullptr)
    {
        // With the keyboard at y 264 the toolbar goes to 216; the text view starts at 116 when 100
        // high, or at 141 when 75 high.
        const float viewHeight = ScreenDPI() > 300.0f ? 75.0f : 100.0f;
        toolbar->SetFrame({0.0f, keyboard.y - kToolbarHeight, keyboard.width, kToolbarHeight});
        textView->SetFrame({0.0f, keyboard.y - kToolbarHeight - viewHeight, keyboard.width, viewHeight});
        // The text view is created hidden and first appears here, once it has a position above the
        // keyboard.
        textView->hidden = false;
    }
    State().area = keyboard;
}

// --- One keyboard

OnScreenKeyboard::OnScreenKeyboard(const std::string& initialText, int kind, bool autocorrect, bool isMultiline,
                                   bool isSecure, bool isAlert, const std::string& placeholder)
    : keyboardType(kind)
    , textPlaceholder(placeholder)
    , autocorrection(autocorrect)
    , multiline(isMultiline)
    , secure(isSecure)
    , alert(isAlert)
{
    CreateKeyboardDelegate();
    Open(initialText);
}

// Clears the controller's back pointer so a later Open does not follow it into a destroyed object.
// The system keyboard is not dismissed.
OnScreenKeyboard::~OnScreenKeyboard()
{
    if (KeyboardDelegate* controller = KeyboardDelegate::Get(); controller != nullptr && controller->current == this)
        controller->current = nullptr;
}

// The order matters. The previous keyboard's text is saved while its number still matches and the
// views still hold it; raising the number then makes it stale. If the count was 1, this opening
// becomes 2 and the keyboard holding 1 stops being current. The new text must be in the controller
// before ShowKeyboard copies it into the view.
void OnScreenKeyboard::Open(const std::string& initialText)
{
    CreateKeyboardDelegate();
    KeyboardDelegate& controller = *KeyboardDelegate::Get();
    if (controller.current != nullptr && controller.current != this && controller.current->IsCurrent())
        controller.current->m_LastText = controller.current->ReadText(controller);
    m_Generation = ++controller.generation;
    controller.current = this;
    controller.text = initialText;
    m_LastText = initialText;
    controller.ShowKeyboard(keyboardType, autocorrection, multiline, secure, alert, textPlaceholder);
}

bool OnScreenKeyboard::IsCurrent() const
{
    const KeyboardDelegate* controller = KeyboardDelegate::Get();
    // Zero means never opened and is excluded because a fresh controller's count is also 0.
    return controller != nullptr && m_Generation != 0 && controller->generation == m_Generation;
}

std::string OnScreenKeyboard::ReadText(KeyboardDelegate& controller)
{
    const SimulatedTextInput* view = multiline ? static_cast<SimulatedTextInput*>(controller.textView)
                                               : static_cast<SimulatedTextInput*>(controller.textField);
    // An empty view does not replace the controller's text: if "abc" was read earlier and the view
    // is then emptied, this still returns "abc" until a done handler or SetText stores the empty
    // text.
    if (view != nullptr && !view->text.empty())
        controller.text = view->text;
    return controller.text;
}

std::string OnScreenKeyboard::GetText()
{
    if (!IsCurrent())
        return m_LastText;
    // Each read is cached, so the keyboard can still answer once it is stale.
    m_LastText = ReadText(*KeyboardDelegate::Get());
    return m_LastText;
}

// A stale keyboard just remembers the text for its next opening. A current one updates both the
// view and the controller: with the view alone, setting an empty string would make ReadText fall
// back to the old text.
void OnScreenKeyboard::SetText(const std::string& newText)
{
    m_LastText = newText;
    if (!IsCurrent())
        return;
    KeyboardDelegate& controller = *KeyboardDelegate::Get();
    SimulatedTextInput* view = multiline ? static_cast<SimulatedTextInput*>(controller.textView)
                                         : static_cast<SimulatedTextInput*>(controller.textField);
    if (view != nullptr)
        view->text = newText;
    controller.text = newText;
}

void OnScreenKeyboard::SetActive(bool makeActive)
{
    if (!IsCurrent())
    {
        // Only an opening brings a stale keyboard back: it shows again with the text it last had.
        if (makeActive)
            Open(m_LastText);
        return;
    }
    KeyboardDelegate& controller = *KeyboardDelegate::Get();
    // Showing again keeps the same opening number, so the keyboard stays current and the view is
    // refilled from the controller's text.
    if (makeActive)
        controller.ShowKeyboard(keyboardType, autocorrection, multiline, secure, alert, textPlaceholder);
    else
        controller.HideKeyboard();
}

bool OnScreenKeyboard::IsActive() const
{
    return IsCurrent() && KeyboardDelegate::Get()->active;
}

// A stale keyboard counts as done, so a script polling this flag does not wait forever after
// another keyboard took over.
bool OnScreenKeyboard::IsDone() const
{
    return !IsCurrent() || KeyboardDelegate::Get()->done;
}

// --- Process-wide state and the shell's operations

Rectf GetKeyboardArea()
{
    return State().area;
}

bool GetKeyboardHideInput()
{
    return State().hideInput;
}

// Takes effect at the next ShowKeyboard, which works out the toolbar's state; a keyboard already
// up keeps its own.
void SetKeyboardHideInput(bool hide)
{
    State().hideInput = hide;
}

bool IsKeyboardToolbarHidden()
{
    return State().toolbarHidden;
}

bool GetKeyboardAutorotation(int orientation)
{
    return orientation >= 1 && orientation <= 4 && State().autorotation[orientation];
}

void SetKeyboardAutorotation(int orientation, bool allowed)
{
    if (orientation >= 1 && orientation <= 4)
        State().autorotation[orientation] = allowed;
}

// Differs from IsActive: ShowKeyboard sets active at once, while visible waits for a platform
// notification.
bool IsKeyboardVisible()
{
    return State().controller != nullptr && State().controller->visible;
}

void CreateKeyboardDelegate()
{
    // The pointer is stored after the constructor returns, so KeyboardDelegate::Get still gives
    // null while the controller is being built.
    if (State().controller == nullptr)
        State().controller = new KeyboardDelegate();
}

// Hides the views but leaves the visible flag set, which RestoreKeyboardAfterRotation relies on to
// know there is something to bring back.
void HideKeyboardBeforeRotation()
{
    KeyboardDelegate* controller = State().controller;
    if (controller == nullptr || !controller->visible)
        return;
    if (controller->multiline)
        SetHidden(controller->textView, true);
    SetHidden(controller->toolbar, true);
}

void RestoreKeyboardAfterRotation()
{
    KeyboardDelegate* controller = State().controller;
    if (controller == nullptr || !controller->visible)
        return;
    if (controller->multiline)
        SetHidden(controller->textView, false);
    SetHidden(controller->toolbar, false);
    if (controller->inputView != nullptr)
    {
        // Focus is dropped and then taken again; in the reverse order the input would end up
        // without it.
        controller->inputView->ResignFirstResponder();
        controller->inputView->BecomeFirstResponder();
    }
}

void HideKeyboardIfCreated()
{
    if (State().controller != nullptr)
        State().controller->HideKeyboard();
}

// Read each time a host is needed, so views already in a tree stay there until they are next
// added.
void SetKeyboardHostView(SimulatedView* (*hostView)())
{
    State().hostView = hostView;
}

// The controller is deleted before the reset, which would otherwise lose the pointer. The
// installed host function is carried over, while hide-input and the autorotation flags return to
// false.
void DestroyKeyboardDelegate()
{
    KeyboardState& state = State();
    delete state.controller;
    SimulatedView* (*hostView)() = state.hostView;
    state = KeyboardState();
    state.hostView = hostView;
}
