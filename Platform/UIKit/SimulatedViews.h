#pragma once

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

    SimulatedRect bounds;
    SimulatedPoint center;
    float transformAngle = 0.0f; // a rotation, radians
    float contentScaleFactor = 1.0f;
    int autoresizingMask = 0;
    bool autoresizesSubviews = false;
    bool multipleTouchEnabled = false;
    bool exclusiveTouch = false;

private:
    SimulatedView* m_Superview = nullptr;
    std::vector<std::unique_ptr<SimulatedView>> m_Subviews;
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

// UIView's animations switch (setAnimationsEnabled:).
void SetViewAnimationsEnabled(bool enabled);
bool AreViewAnimationsEnabled();
