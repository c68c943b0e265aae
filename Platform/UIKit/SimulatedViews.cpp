#include "Platform/UIKit/SimulatedViews.h"

#include <algorithm>

namespace
{
SimulatedWindow* s_KeyWindow = nullptr;
bool s_AnimationsEnabled = true;
} // namespace

SimulatedView::SimulatedView(const SimulatedRect& frame)
{
    bounds = {0.0f, 0.0f, frame.width, frame.height};
    center = {frame.x + frame.width * 0.5f, frame.y + frame.height * 0.5f};
}

SimulatedView::~SimulatedView()
{
    for (std::unique_ptr<SimulatedView>& subview : m_Subviews)
        subview->m_Superview = nullptr;
}

void SimulatedView::AddSubview(std::unique_ptr<SimulatedView> view)
{
    if (!view || view.get() == this)
        return;
    view->m_Superview = this;
    m_Subviews.push_back(std::move(view));
}

std::unique_ptr<SimulatedView> SimulatedView::RemoveFromSuperview()
{
    SimulatedView* superview = m_Superview;
    if (!superview)
        return nullptr;
    auto& siblings = superview->m_Subviews;
    auto found = std::find_if(siblings.begin(), siblings.end(), [this](const auto& v) { return v.get() == this; });
    if (found == siblings.end())
        return nullptr;
    std::unique_ptr<SimulatedView> self = std::move(*found);
    siblings.erase(found);
    m_Superview = nullptr;
    return self;
}

void SimulatedView::BringSubviewToFront(SimulatedView* view)
{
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
    if (s_KeyWindow == this)
        s_KeyWindow = nullptr;
}

void SimulatedWindow::MakeKeyAndVisible()
{
    m_KeyAndVisible = true;
    s_KeyWindow = this;
}

void SimulatedWindow::SetRootViewController(std::unique_ptr<SimulatedViewController> controller)
{
    m_RootViewController = std::move(controller);
}

SimulatedWindow* GetKeyWindow()
{
    return s_KeyWindow;
}

void SetKeyWindow(SimulatedWindow* window)
{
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
