/*
 * Shows a web page and a Close button on the key window and takes both away again. The two views
 * are built once and then change owner: the controller holds them while they are off screen, the
 * view tree while they are on it, and plain pointers reach them in either state. Load puts them up
 * and starts the request, Action takes them down and resumes the player, and a failed load is
 * replaced by an error page.
 */
#include "PlatformDependent/iPhonePlayer/WebViewController.h"

#include "Platform/UIKit/SimulatedApplication.h"
#include "PlatformDependent/iPhonePlayer/PlayerStartup.h"

namespace
{
constexpr int kRoundedRectButton = 1;

// A view that is still attached is detached first, so a second Load moves it to the current key
// window instead of adding it twice.
void Put(SimulatedView* view, std::unique_ptr<SimulatedView>& held, SimulatedWindow& window)
{
    if (!held && view->GetSuperview() != nullptr)
        held = view->RemoveFromSuperview();
    if (held)
        window.AddSubview(std::move(held));
}

void TakeBack(SimulatedView* view, std::unique_ptr<SimulatedView>& held)
{
    // A detached view is already owned by held, which is then left untouched.
    if (view->GetSuperview() != nullptr)
        held = view->RemoveFromSuperview();
}
} // namespace

std::string MakeWebViewErrorPage(const std::string& description)
{
    // The description may echo the failing address, so it is text, never markup.
    std::string escaped;
    // One pass over the input, so the ampersands that the replacements bring in are not escaped
    // again.
    for (char c : description)
    {
        switch (c)
        {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&#39;"; break;
        default: escaped += c; break;
        }
    }
    return "<html><center><font size=+5 color='red'>An error occurred:<br>" + escaped + "</font></center></html>";
}

WebViewController::WebViewController()
{
    auto webView = std::make_unique<SimulatedWebView>(SimulatedRect{0.0f, 16.0f, 320.0f, 432.0f});
    for (float& channel : webView->backgroundColor)
        channel = 1.0f;
    webView->scalesPageToFit = true;
    webView->delegate = this;
    webView->SetRetainSlot(&m_HeldWebView);
    // The plain pointer stays good after the move, which changes the owner but not the object's
    // address.
    m_webView = webView.get();
    m_HeldWebView = std::move(webView);

    auto button = std::make_unique<SimulatedButton>(kRoundedRectButton, SimulatedRect{0.0f, 448.0f, 320.0f, 32.0f});
    button->normalTitle = "Close";
    button->AddTarget([this] { Action(); }, SimulatedButton::kTouchUpInside);
    button->SetRetainSlot(&m_HeldButton);
    m_closeButton = button.get();
    m_HeldButton = std::move(button);
}

WebViewController::~WebViewController()
{
    // The views come back from the window first, because the web view's delegate and the button's
    // handler point at this controller and must not outlive it. The retain slots are the addresses
    // of members, so they are cleared as well.
    TakeBack(m_webView, m_HeldWebView);
    TakeBack(m_closeButton, m_HeldButton);
    m_webView->SetRetainSlot(nullptr);
    m_closeButton->SetRetainSlot(nullptr);
}

void WebViewController::Load(const std::string& address)
{
    // Without a key window the views stay held, yet the page is still requested.
    if (SimulatedWindow* window = GetKeyWindow())
    {
        Put(m_webView, m_HeldWebView, *window);
        Put(m_closeButton, m_HeldButton, *window);
    }
    if (SimulatedApplication* application = GetSharedApplication())
        application->SetStatusBarHidden(false);
    m_webView->LoadRequest(address);
}

void WebViewController::Action()
{
    // The button is moved back to its holder, not destroyed, so it outlives its own running
    // handler and the next Load can use it again.
    TakeBack(m_webView, m_HeldWebView);
    TakeBack(m_closeButton, m_HeldButton);
    if (SimulatedApplication* application = GetSharedApplication())
        application->SetStatusBarHidden(true);
    SetPlayerPause(0);
}

void WebViewController::WebViewDidFailLoad(SimulatedWebView& webView, const PlatformError& error)
{
    webView.LoadHTMLString(MakeWebViewErrorPage(error.localizedDescription.value_or("")), "");
}
