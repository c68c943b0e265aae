/*
 * Records each shown alert in one process-wide list that the free functions read and clear.
 */
#include "Platform/UIKit/SimulatedAlertView.h"

#include "Runtime/Utilities/LogAssert.h"

namespace
{
std::vector<SimulatedAlertView>& ShownAlerts()
{
    static std::vector<SimulatedAlertView> alerts;
    return alerts;
}
} // namespace

SimulatedAlertView::SimulatedAlertView(std::string title_, std::string message_, void* delegate_,
                                       std::string cancelButtonTitle_, std::vector<std::string> otherButtonTitles_)
    : title(std::move(title_)), message(std::move(message_)), delegate(delegate_),
      cancelButtonTitle(std::move(cancelButtonTitle_)), otherButtonTitles(std::move(otherButtonTitles_))
{
}

void SimulatedAlertView::Show()
{
    // The list holds a copy, so later changes to this object do not alter the record, and showing
    // it twice adds two entries.
    ShownAlerts().push_back(*this);
    ConsolePrintf("[device] alert: %s | %s | %s\n", title.c_str(), message.c_str(), cancelButtonTitle.c_str());
}

// This is the live list: later shows and clears change what a held reference sees.
const std::vector<SimulatedAlertView>& GetShownAlerts()
{
    return ShownAlerts();
}

void ClearShownAlerts()
{
    ShownAlerts().clear();
}
