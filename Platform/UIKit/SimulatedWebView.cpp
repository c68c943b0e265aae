#include "Platform/UIKit/SimulatedWebView.h"

void SimulatedWebView::FailLoad(const std::string& description)
{
    if (delegate != nullptr)
        delegate->WebViewDidFailLoad(*this, PlatformError{description});
}

void SimulatedButton::SendActions(int events) const
{
    // A copy: an action may take the button away.
    const std::vector<Target> targets = m_Actions;
    for (const Target& target : targets)
        if ((target.mask & events) != 0 && target.action)
            target.action();
}
