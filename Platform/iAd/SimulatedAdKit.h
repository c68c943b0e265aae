#pragma once

#include "Platform/UIKit/SimulatedViews.h"

#include <optional>
#include <string>
#include <vector>

// The in-process stand-in of the platform's advertisement kit: banner views and full-screen
// interstitials with their delegates, the banner content-size identifiers the kit exports, and a
// driver that makes the kit's events happen (tests call it; the player has no ad service, so
// each new banner or interstitial fails once, one run-loop pass after it was made). Main thread
// only.
namespace iad
{
// Which content-size identifiers the kit exports: the orientation pair, the older fixed-size
// pair, or none.
enum class SizeIdentifierSet
{
    kOrientations,
    kFixedSizes,
    kNone,
};
void SetExportedSizeIdentifiers(SizeIdentifierSet set);
// The exported constant of that name; null when this kit does not export it.
const std::string* FindExportedSizeIdentifier(const std::string& name);

extern const char* const kPortraitIdentifierName;  // "ADBannerContentSizeIdentifierPortrait"
extern const char* const kLandscapeIdentifierName; // "ADBannerContentSizeIdentifierLandscape"
extern const char* const k320x50IdentifierName;    // "ADBannerContentSizeIdentifier320x50"
extern const char* const k480x32IdentifierName;    // "ADBannerContentSizeIdentifier480x32"

// Banner sizes in points: 320 x 50 upright, 480 x 32 sideways (our figures).
constexpr float kPortraitBannerWidth = 320.0f;
constexpr float kPortraitBannerHeight = 50.0f;
constexpr float kLandscapeBannerWidth = 480.0f;
constexpr float kLandscapeBannerHeight = 32.0f;
// The size of a banner showing that content; zero for anything the kit does not know.
SimulatedPoint SizeFromContentSizeIdentifier(const std::string& identifier);

// What the player answers every request with.
constexpr int kNoServiceErrorCode = 1;
extern const char* const kNoServiceDescription; // "No advertisement is available on this host."

struct Error
{
    int code = 0;
    std::string localizedDescription;
    std::optional<std::string> localizedFailureReason;
};

class BannerView;
class BannerViewDelegate
{
public:
    virtual ~BannerViewDelegate() = default;
    virtual void BannerViewDidLoadAd(BannerView&) {}
    virtual void BannerViewDidFailToReceiveAd(BannerView&, const Error&) {}
    // The answer decides whether the action begins.
    virtual bool BannerViewActionShouldBegin(BannerView&, bool /*willLeaveApplication*/) { return true; }
    virtual void BannerViewActionDidFinish(BannerView&) {}
};

class BannerView : public SimulatedView
{
public:
    explicit BannerView(const SimulatedRect& frame);
    ~BannerView() override;

    BannerViewDelegate* delegate = nullptr; // not owned

    bool IsBannerLoaded() const { return m_Loaded; }
    bool IsBannerViewActionInProgress() const { return m_ActionInProgress; }
    // Ends a running action as its finish does.
    void CancelBannerViewAction();

    // Empty: none. Setting a known identifier resizes the frame to its banner size.
    const std::string& GetCurrentContentSizeIdentifier() const { return m_CurrentIdentifier; }
    void SetCurrentContentSizeIdentifier(const std::string& identifier);
    // A set: each identifier once, in the order first added.
    const std::vector<std::string>& GetRequiredContentSizeIdentifiers() const { return m_RequiredIdentifiers; }
    void SetRequiredContentSizeIdentifiers(const std::vector<std::string>& identifiers);

    // The driver.
    void DeliverAd();
    void FailToReceiveAd(const Error& error);
    // A tap on the advertisement: the delegate decides; true when the action began.
    bool TapAd(bool leavesApplication);
    void FinishAction();

private:
    bool m_Loaded = false;
    bool m_ActionInProgress = false;
    std::string m_CurrentIdentifier;
    std::vector<std::string> m_RequiredIdentifiers;
};

class InterstitialAd;
class InterstitialAdDelegate
{
public:
    virtual ~InterstitialAdDelegate() = default;
    virtual void InterstitialAdDidLoad(InterstitialAd&) {}
    virtual void InterstitialAdDidFail(InterstitialAd&, const Error&) {}
    virtual void InterstitialAdDidUnload(InterstitialAd&) {}
    virtual bool InterstitialAdActionShouldBegin(InterstitialAd&, bool /*willLeaveApplication*/) { return true; }
    virtual void InterstitialAdActionDidFinish(InterstitialAd&) {}
};

class InterstitialAd
{
public:
    InterstitialAd();
    ~InterstitialAd();
    InterstitialAd(const InterstitialAd&) = delete;
    InterstitialAd& operator=(const InterstitialAd&) = delete;

    InterstitialAdDelegate* delegate = nullptr; // not owned

    bool IsLoaded() const { return m_Loaded; }
    bool IsActionInProgress() const { return m_ActionInProgress; }
    void CancelAction();
    // Shown modally over the controller ("ADInterstitialAd"); false when nothing is loaded.
    bool PresentFromViewController(SimulatedViewController* controller);
    int GetPresentCount() const { return m_Presents; }

    // The driver. An unload also takes a shown advertisement off the screen.
    void DeliverAd();
    void Fail(const Error& error);
    bool TapAd(bool leavesApplication);
    void FinishAction();
    void Unload();

private:
    bool m_Loaded = false;
    bool m_ActionInProgress = false;
    int m_Presents = 0;
};

// Banners and interstitials alive now (tests).
int GetLiveBannerViewCount();
int GetLiveInterstitialAdCount();
} // namespace iad
