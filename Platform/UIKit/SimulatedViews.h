#pragma once

#include "Platform/UIKit/PlatformValue.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Views, the window and view controllers of the simulated platform, as records: what the shell
// sets on them is kept for whoever looks (tests, the capture), nothing is drawn. Main thread only.

struct SimulatedRect
{
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
};
struct SimulatedPoint
{
    float x = 0.0f, y = 0.0f;
};

// Rectangles and points inside notification user information: arrays of two or four reals.
PlatformValue MakeRectValue(const SimulatedRect& rect);
PlatformValue MakePointValue(const SimulatedPoint& point);
// False (and the output unchanged) when the value is missing or not of that shape.
bool ReadRectValue(const PlatformValue* value, SimulatedRect& rect);
bool ReadPointValue(const PlatformValue* value, SimulatedPoint& point);

// The rotation (radians) the root view takes on screen for an interface orientation 1-4.
float GetInterfaceOrientationAngle(int interfaceOrientation);

// UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight.
constexpr int kAutoresizingFlexibleWidthAndHeight = 18;

class SimulatedView
{
public:
    explicit SimulatedView(const SimulatedRect& frame);
    virtual ~SimulatedView();
    SimulatedView(const SimulatedView&) = delete;
    SimulatedView& operator=(const SimulatedView&) = delete;

    // Subviews are owned by their superview; AddSubview moves a view from its old superview and
    // puts it in front.
    void AddSubview(std::unique_ptr<SimulatedView> view);
    // Takes the view out of its superview and gives it back (null when it had none).
    std::unique_ptr<SimulatedView> RemoveFromSuperview();
    void BringSubviewToFront(SimulatedView* view);
    SimulatedView* GetSuperview() const { return m_Superview; }
    const std::vector<std::unique_ptr<SimulatedView>>& GetSubviews() const { return m_Subviews; }
    // The front-most subview, or null.
    SimulatedView* GetFrontSubview() const;

    // The frame in the superview's coordinates, from the centre and the bounds' size (a quarter
    // turn of the transform swaps width and height). Setting it keeps the bounds' origin.
    SimulatedRect GetFrame() const;
    void SetFrame(const SimulatedRect& frame);

    // convertRect:fromView:nil — a rectangle in the window's coordinates in this view's own.
    SimulatedRect ConvertRectFromWindow(const SimulatedRect& rect) const;
    SimulatedPoint ConvertPointToWindow(const SimulatedPoint& point) const;
    SimulatedPoint ConvertPointFromWindow(const SimulatedPoint& point) const;

    // Held by an owner outside the view tree: when its superview goes away the view is handed to
    // the slot instead of being destroyed (a retained view). Null: owned by the tree only.
    void SetRetainSlot(std::unique_ptr<SimulatedView>* slot) { m_RetainSlot = slot; }

    // The first responder: only views that accept it become one; the previous one resigns first.
    // Text fields and text views bring up the system keyboard.
    virtual bool CanBecomeFirstResponder() const { return false; }
    bool BecomeFirstResponder();
    bool ResignFirstResponder();
    bool IsFirstResponder() const;

    SimulatedRect bounds;
    SimulatedPoint center;
    float transformAngle = 0.0f; // a rotation, radians
    float contentScaleFactor = 1.0f;
    int autoresizingMask = 0;
    bool autoresizesSubviews = false;
    bool multipleTouchEnabled = false;
    bool exclusiveTouch = false;
    bool hidden = false;

private:
    SimulatedView* m_Superview = nullptr;
    std::vector<std::unique_ptr<SimulatedView>> m_Subviews;
    std::unique_ptr<SimulatedView>* m_RetainSlot = nullptr;
};

// The first responder, or null.
SimulatedView* GetFirstResponder();

class SimulatedTextField;
class SimulatedTextView;

// The delegate of a text field or text view (UITextFieldDelegate, UITextViewDelegate).
class SimulatedTextInputDelegate
{
public:
    virtual ~SimulatedTextInputDelegate() = default;
    // The return key of a text field; what it answers is the delegate's own.
    virtual bool TextFieldShouldReturn(SimulatedTextField&) { return true; }
};

// What text fields and text views share: their text and the traits the keyboard shows them with.
class SimulatedTextInput
{
public:
    virtual ~SimulatedTextInput() = default;
    std::string text;
    int keyboardType = 0;
    int autocorrectionType = 0;
    bool secureTextEntry = false;
    int keyboardAppearance = 0;
    float fontSize = 17.0f;
    // Not owned.
    SimulatedTextInputDelegate* delegate = nullptr;
};

// UITextField.
class SimulatedTextField : public SimulatedView, public SimulatedTextInput
{
public:
    using SimulatedView::SimulatedView;
    ~SimulatedTextField() override;
    bool CanBecomeFirstResponder() const override { return true; }
    std::string placeholder;
    int returnKeyType = 0;
    int borderStyle = 0;
    int clearButtonMode = 0;
};

// UITextView.
class SimulatedTextView : public SimulatedView, public SimulatedTextInput
{
public:
    using SimulatedView::SimulatedView;
    ~SimulatedTextView() override;
    bool CanBecomeFirstResponder() const override { return true; }
};

// The text input a view is, or null.
SimulatedTextInput* AsTextInput(SimulatedView* view);

// UIBarButtonItem: a system item with a target-action, or a custom view.
class SimulatedBarButtonItem
{
public:
    // UIBarButtonSystemItemDone.
    static constexpr int kSystemItemDone = 0;

    static SimulatedBarButtonItem System(int systemItem, std::function<void()> action);
    static SimulatedBarButtonItem Custom(std::unique_ptr<SimulatedView> view);

    int GetSystemItem() const { return m_SystemItem; } // -1 for a custom view
    SimulatedView* GetCustomView() const { return m_CustomView; }
    // The tap: the item's action, if any.
    void Press() const;

private:
    friend class SimulatedToolbar;
    int m_SystemItem = -1;
    std::function<void()> m_Action;
    SimulatedView* m_CustomView = nullptr;
    std::unique_ptr<SimulatedView> m_PendingView; // until a toolbar holds the item
};

// UIToolbar: its items in order; custom views become its subviews.
class SimulatedToolbar : public SimulatedView
{
public:
    using SimulatedView::SimulatedView;
    void SetItems(std::vector<SimulatedBarButtonItem> items);
    const std::vector<SimulatedBarButtonItem>& GetItems() const { return m_Items; }

private:
    std::vector<SimulatedBarButtonItem> m_Items;
};

// UIImageView with a launch image found by name in the bundle.
class SimulatedImageView : public SimulatedView
{
public:
    using SimulatedView::SimulatedView;
    std::string imageName; // empty: no image
};

// UIActivityIndicatorView.
class SimulatedActivityIndicator : public SimulatedView
{
public:
    SimulatedActivityIndicator(int style);
    int GetStyle() const { return m_Style; }
    void StartAnimating() { m_Animating = true; }
    void StopAnimating() { m_Animating = false; }
    bool IsAnimating() const { return m_Animating; }

private:
    int m_Style;
    bool m_Animating = false;
};

// A view controller with the autorotation protocol of both system generations: before 6.0 the
// system asks ShouldAutorotateToInterfaceOrientation, from 6.0 ShouldAutorotate and the mask.
class SimulatedViewController
{
public:
    virtual ~SimulatedViewController() = default;

    virtual bool ShouldAutorotateToInterfaceOrientation(int orientation) { return orientation == 1; }
    virtual bool ShouldAutorotate() { return true; }
    // UIKit mask, 1 << orientation per orientation.
    virtual int SupportedInterfaceOrientations() { return 2; }
    virtual void WillRotateToInterfaceOrientation(int, double) {}
    virtual void DidRotateFromInterfaceOrientation(int) {}

    // Modal screens shown over this controller, kept as records: each present and dismiss in
    // order, and the name of the one shown now (empty: none).
    struct ModalRecord
    {
        bool present = true;
        std::string name;
        bool animated = false;
    };
    void PresentModalViewController(const std::string& name, bool animated)
    {
        presentedModal = name;
        modalRecords.push_back({true, name, animated});
    }
    void DismissModalViewController(bool animated)
    {
        modalRecords.push_back({false, presentedModal, animated});
        presentedModal.clear();
    }
    std::string presentedModal;
    std::vector<ModalRecord> modalRecords;

    // Not owned: the view belongs to the view tree.
    SimulatedView* view = nullptr;
    bool wantsFullScreenLayout = false;
    int interfaceOrientation = 1;
};

class SimulatedWindow : public SimulatedView
{
public:
    using SimulatedView::SimulatedView;
    ~SimulatedWindow() override;
    void SetRootViewController(std::unique_ptr<SimulatedViewController> controller);
    SimulatedViewController* GetRootViewController() const { return m_RootViewController.get(); }
    // Also makes it the key window.
    void MakeKeyAndVisible();
    bool IsKeyAndVisible() const { return m_KeyAndVisible; }

private:
    std::unique_ptr<SimulatedViewController> m_RootViewController;
    bool m_KeyAndVisible = false;
};

// The window the application shows; null when none was made visible (tests may set one).
SimulatedWindow* GetKeyWindow();
void SetKeyWindow(SimulatedWindow* window);
// The key window's root view controller; null without a key window or controller.
SimulatedViewController* GetKeyWindowRootViewController();

// UIView's animations switch (setAnimationsEnabled:).
void SetViewAnimationsEnabled(bool enabled);
bool AreViewAnimationsEnabled();
