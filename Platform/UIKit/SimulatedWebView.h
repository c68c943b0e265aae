#pragma once

#include "Platform/UIKit/PlatformError.h"
#include "Platform/UIKit/SimulatedViews.h"

#include <functional>
#include <string>
#include <vector>

class SimulatedWebView;

class SimulatedWebViewDelegate
{
public:
    virtual ~SimulatedWebViewDelegate() = default;
    virtual void WebViewDidStartLoad(SimulatedWebView&) {}
    virtual void WebViewDidFinishLoad(SimulatedWebView&) {}
    virtual void WebViewDidFailLoad(SimulatedWebView&, const PlatformError&) {}
};

// UIWebView: nothing is fetched or drawn; what it is asked to load is recorded in order.
class SimulatedWebView : public SimulatedView
{
public:
    using SimulatedView::SimulatedView;

    struct Load
    {
        bool request = true; // false: an HTML string
        std::string text;    // the request's URL, or the HTML
        std::string baseURL;
    };
    void LoadRequest(const std::string& url) { loads.push_back({true, url, ""}); }
    void LoadHTMLString(const std::string& html, const std::string& baseURL) { loads.push_back({false, html, baseURL}); }
    // The test driver: the page being loaded fails with the description.
    void FailLoad(const std::string& description);

    std::vector<Load> loads;
    float backgroundColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool scalesPageToFit = false;
    // Not owned.
    SimulatedWebViewDelegate* delegate = nullptr;
};

// UIButton with target-actions by control event mask (touch-up-inside is 64).
class SimulatedButton : public SimulatedView
{
public:
    static constexpr int kTouchUpInside = 64;

    SimulatedButton(int type, const SimulatedRect& frame) : SimulatedView(frame), buttonType(type) {}
    void AddTarget(std::function<void()> action, int eventMask) { m_Actions.push_back({eventMask, std::move(action)}); }
    // Runs the actions registered for any of the events, in the order they were added.
    void SendActions(int events) const;

    int buttonType;
    std::string normalTitle;
    float backgroundColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};

private:
    struct Target
    {
        int mask;
        std::function<void()> action;
    };
    std::vector<Target> m_Actions;
};
