#pragma once

#include "Platform/iAd/SimulatedAdKit.h"
#include "Platform/UIKit/NotificationCenter.h"
#include "Runtime/Math/Vector2f.h"

#include <memory>
#include <string>
#include <vector>

// The native side of the scripts' advertisement banners and interstitials: one record per
// managed object over the kit's platform object, the delegates that keep the last failure and
// pause the player while an advertisement takes over the screen, and the banner's rotation
// observer. Main thread only.

// Where the layer finds the shell: its GL view, the root view controller, the screen scale and
// the player's pause. The default reads the running shell (the key window's root controller and
// its view; scale 1 before a surface exists).
struct ADShell
{
    SimulatedView* (*glView)() = nullptr;
    SimulatedViewController* (*rootViewController)() = nullptr;
    float (*screenScale)() = nullptr;
    void (*pausePlayer)(bool pause) = nullptr;
};
void SetADShell(const ADShell& shell);
// Puts the default back.
void ResetADShell();

enum ADSizeIdentifier
{
    kADSizeIdentifierNone = 0,
    kADSizeIdentifierPortrait = 1,
    kADSizeIdentifierLandscape = 2,
};

enum ADPosition
{
    kADPositionManual = 0,
    kADPositionTop = 1,
    kADPositionBottom = 2,
};

// The kit's content-size identifiers of the two sizes, chosen once at first use.
void InitSizeIdentifierStrings();
// Null for numbers other than 1 and 2, and where the kit exports no identifier.
const std::string* GetSizeIdentifierString(int sizeIdentifier);
int GetSizeIdentifierNumber(const std::string& identifier);

struct iPhoneADError
{
    int code = 0;
    std::string description;
    std::string reason;
};

class iPhoneADBannerView;

class iPhoneADBannerViewDelegate final : public iad::BannerViewDelegate
{
public:
    explicit iPhoneADBannerViewDelegate(iPhoneADBannerView& record) : m_Record(record) {}
    const iPhoneADError* error() const { return m_Error.get(); }
    void resetError() { m_Error.reset(); }

    void BannerViewDidLoadAd(iad::BannerView& view) override;
    void BannerViewDidFailToReceiveAd(iad::BannerView& view, const iad::Error& error) override;
    bool BannerViewActionShouldBegin(iad::BannerView& view, bool willLeaveApplication) override;
    void BannerViewActionDidFinish(iad::BannerView& view) override;

private:
    iPhoneADBannerView& m_Record;
    std::unique_ptr<iPhoneADError> m_Error;
};

// Hides the banner while the view rotates and re-applies its automatic size and position after.
class ADBannerViewObserver
{
public:
    explicit ADBannerViewObserver(iPhoneADBannerView& view);
    ~ADBannerViewObserver();
    ADBannerViewObserver(const ADBannerViewObserver&) = delete;
    ADBannerViewObserver& operator=(const ADBannerViewObserver&) = delete;

    void orientationWillChange();
    void orientationDidChange();
    bool IsVisible() const { return m_Visible; }

private:
    iPhoneADBannerView& m_View;
    bool m_Visible;
    NotificationCenter::ObserverId m_WillRotate = 0;
    NotificationCenter::ObserverId m_DidRotate = 0;
};

// One managed ADBannerView. Without the kit's banner class it holds no banner and every member
// answers false, zero or nothing.
class iPhoneADBannerView
{
public:
    iPhoneADBannerView();
    // Delegate cleared and released, observer removed, banner out of the view tree and released;
    // a pause its action began is ended.
    ~iPhoneADBannerView();
    iPhoneADBannerView(const iPhoneADBannerView&) = delete;
    iPhoneADBannerView& operator=(const iPhoneADBannerView&) = delete;

    iad::BannerView* GetView() const { return m_View; }
    void Show();
    void Hide();
    bool IsVisible() const;
    bool IsLoaded() const;
    bool IsActionInProgress() const;
    void CancelAction();
    const iPhoneADError* GetError() const;
    int GetCurrentSizeIdentifier() const;
    void SetCurrentSizeIdentifier(int sizeIdentifier);
    // Numbers the kit has no identifier for are dropped.
    std::vector<int> GetRequiredSizeIdentifiers() const;
    void SetRequiredSizeIdentifiers(const std::vector<int>& sizeIdentifiers);
    bool GetAutoSize() const { return autoSize; }
    int GetAutoPosition() const { return autoPosition; }
    // Each setter has every banner re-apply its automatic size and position at once.
    void SetAutoSize(bool enabled);
    void SetAutoPosition(int position);
    Vector2f GetPosition() const;
    void SetPosition(const Vector2f& position);
    // Zero without the kit's banner class.
    static Vector2f GetSizeFromSizeIdentifier(int sizeIdentifier);

    bool autoSize = false;
    int autoPosition = kADPositionManual;

private:
    friend class iPhoneADBannerViewDelegate;
    friend class ADBannerViewObserver;
    void AddToGLView();
    void PausePlayerForAction(bool pause);

    iad::BannerView* m_View = nullptr;
    // The banner while no view holds it; the view tree's retain slot once it is in the GL view.
    std::unique_ptr<SimulatedView> m_HeldView;
    std::unique_ptr<iPhoneADBannerViewDelegate> m_Delegate;
    std::unique_ptr<ADBannerViewObserver> m_Observer;
    bool m_ActionPaused = false;
};

class iPhoneADInterstitialAd;

class iPhoneADInterstitialAdDelegate final : public iad::InterstitialAdDelegate
{
public:
    explicit iPhoneADInterstitialAdDelegate(iPhoneADInterstitialAd& record) : m_Record(record) {}
    const iPhoneADError* error() const { return m_Error.get(); }
    void resetError() { m_Error.reset(); }

    void InterstitialAdDidLoad(iad::InterstitialAd& ad) override;
    void InterstitialAdDidFail(iad::InterstitialAd& ad, const iad::Error& error) override;
    void InterstitialAdDidUnload(iad::InterstitialAd& ad) override;

private:
    iPhoneADInterstitialAd& m_Record;
    std::unique_ptr<iPhoneADError> m_Error;
};

// One managed ADInterstitialAd; presented at most once.
class iPhoneADInterstitialAd
{
public:
    iPhoneADInterstitialAd();
    // A pause its presentation began is ended.
    ~iPhoneADInterstitialAd();
    iPhoneADInterstitialAd(const iPhoneADInterstitialAd&) = delete;
    iPhoneADInterstitialAd& operator=(const iPhoneADInterstitialAd&) = delete;

    iad::InterstitialAd* GetAd() const { return m_Ad.get(); }
    bool IsLoaded() const;
    bool IsVisible() const;
    // False when nothing is loaded; true without presenting again once presented.
    bool Present();
    bool IsActionInProgress() const;
    void CancelAction();
    const iPhoneADError* GetError() const;

    bool presented = false;

private:
    friend class iPhoneADInterstitialAdDelegate;
    std::unique_ptr<iad::InterstitialAd> m_Ad;
    std::unique_ptr<iPhoneADInterstitialAdDelegate> m_Delegate;
    bool m_PresentPaused = false;
};

// Deletes the record at once on the main thread. From any other thread (the managed finalizer's)
// the deletion is posted to the main run loop's next pass, since the view tree and the
// notification center belong to the main thread; with no run loop the record stays.
void DestroyADBannerView(iPhoneADBannerView* record);
void DestroyADInterstitialAd(iPhoneADInterstitialAd* record);
