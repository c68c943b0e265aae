#pragma once

#include "Platform/UIKit/SimulatedViews.h"
#include "Platform/UIKit/SimulatedWebView.h"

#include <memory>
#include <string>

// An in-app page viewer: a web view above a strip with a "Close" button, laid out for a 320 by
// 480 point screen. Closing resumes the player; opening does not pause it. Main thread only.
class WebViewController : public SimulatedViewController, public SimulatedWebViewDelegate
{
public:
    WebViewController();
    ~WebViewController() override;

    // Puts the web view and the button on the key window, shows the status bar and loads the
    // address.
    void Load(const std::string& address);
    // The button.
    void Action();
    void WebViewDidFailLoad(SimulatedWebView& webView, const PlatformError& error) override;

    SimulatedWebView* m_webView = nullptr;
    SimulatedButton* m_closeButton = nullptr;

private:
    std::unique_ptr<SimulatedView> m_HeldWebView;
    std::unique_ptr<SimulatedView> m_HeldButton;
};

// The page shown when a load fails: the description, HTML-escaped, in red.
std::string MakeWebViewErrorPage(const std::string& description);
