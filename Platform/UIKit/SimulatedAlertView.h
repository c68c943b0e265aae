#pragma once

#include <string>
#include <vector>

// UIAlertView: a title, a message, a cancel button and other buttons. Showing one records it and
// echoes it to the console as "[device] alert: <title> | <message> | <button>"; nobody taps it on
// this host, so its delegate (not owned, may be null) is never called. Main thread only.
class SimulatedAlertView
{
public:
    SimulatedAlertView(std::string title, std::string message, void* delegate, std::string cancelButtonTitle,
                       std::vector<std::string> otherButtonTitles = {});
    void Show();

    std::string title;
    std::string message;
    void* delegate = nullptr;
    std::string cancelButtonTitle;
    std::vector<std::string> otherButtonTitles;
};

// The alerts shown so far, oldest first (for tests).
const std::vector<SimulatedAlertView>& GetShownAlerts();
void ClearShownAlerts();
