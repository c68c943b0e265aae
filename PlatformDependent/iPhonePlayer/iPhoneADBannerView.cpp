/*
 * Wraps the platform's banner and interstitial ads in records that tie them to the GL view, the
 * screen's rotation and the player's pause state. Calls into the application go through a
 * replaceable table of functions. A banner starts hidden and outside the view tree; a loaded ad
 * makes its delegate add it to the GL view, and Show reveals it. An observer hides it before a
 * rotation, then sizes, places and shows it again. Both kinds of record remember a pause they
 * caused so that their destructors can lift it.
 */
#include "PlatformDependent/iPhonePlayer/iPhoneADBannerView.h"

#include "Classes/AppController.h"
#include "Platform/UIKit/PlatformClasses.h"
#include "Platform/UIKit/SimulatedApplication.h"
#include "PlatformDependent/iPhonePlayer/PlayerEntryPoints.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Threads/Thread.h"

namespace
{
// The GL view is the root controller's view.
SimulatedView* ShellGLView()
{
    // The application controller's GL view comes first; without a controller, or before it has
    // that view, the root controller's view stands in.
    if (AppController* shell = AppController::GetCurrent())
        if (shell->GetGLView() != nullptr)
            return shell->GetGLView();
    SimulatedViewController* root = GetKeyWindowRootViewController();
    return root != nullptr ? root->view : nullptr;
}

float ShellScreenScale()
{
    AppController* shell = AppController::GetCurrent();
    return shell != nullptr ? shell->GetScreenScale() : 1.0f;
}

const ADShell kDefaultShell{&ShellGLView, &GetKeyWindowRootViewController, &ShellScreenScale, &PlayerPause};
// A separate copy, so replacing the table leaves the defaults intact for ResetADShell.
ADShell s_Shell = kDefaultShell;

void PausePlayer(bool pause)
{
    // Entries of the table may be null, so they are tested before use. Without a pause function
    // the request is dropped.
    if (s_Shell.pausePlayer != nullptr)
        s_Shell.pausePlayer(pause);
}

bool IsLandscape(int orientation)
{
    return orientation == kLandscapeLeft || orientation == kLandscapeRight;
}

int CurrentScreenOrientation()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    // Portrait is assumed until there is a screen manager.
    return screen != nullptr ? screen->GetScreenOrientation() : kPortrait;
}

std::unique_ptr<iPhoneADError> RecordFailure(const iad::Error& error)
{
    // Copies the texts, so the failure can still be read after the platform's error object is
    // gone. A missing reason becomes an empty string.
    auto record = std::make_unique<iPhoneADError>();
    record->code = error.code;
    record->description = error.localizedDescription;
    record->reason = error.localizedFailureReason.value_or("");
    return record;
}

struct SizeIdentifierStrings
{
    // Tells that the lookup has run, not that it found anything; the pointers may still be null
    // afterwards.
    bool initialised = false;
    const std::string* portrait = nullptr;
    const std::string* landscape = nullptr;
};

SizeIdentifierStrings& SizeStrings()
{
    static SizeIdentifierStrings strings;
    return strings;
}

// Deletes a record on the main thread, because its destructor works on views and the player: at
// once when called there, otherwise through the run loop. The caller gives the record up and must
// not touch it afterwards, since the moment of deletion is not known to it.
template <typename Record>
void DestroyOnMainThread(Record* record)
{
    if (record == nullptr)
        return;
    if (IsCurrentThread(Thread::mainThreadId))
    {
        delete record;
        return;
    }
    if (SimulatedApplication* application = GetSharedApplication())
        application->GetRunLoop().PerformOnMain([record] { delete record; });
}
} // namespace

void SetADShell(const ADShell& shell)
{
    s_Shell = shell;
}

void ResetADShell()
{
    s_Shell = kDefaultShell;
}

void InitSizeIdentifierStrings()
{
    SizeIdentifierStrings& strings = SizeStrings();
    if (strings.initialised)
        return;
    strings.initialised = true;
    // The portrait name decides which pair is used and the landscape name is taken from the same
    // pair, so the two are not mixed. The landscape pointer can still end up null.
    if (const std::string* portrait = iad::FindExportedSizeIdentifier(iad::kPortraitIdentifierName))
    {
        strings.portrait = portrait;
        strings.landscape = iad::FindExportedSizeIdentifier(iad::kLandscapeIdentifierName);
    }
    else if (const std::string* fixed = iad::FindExportedSizeIdentifier(iad::k320x50IdentifierName))
    {
        strings.portrait = fixed;
        strings.landscape = iad::FindExportedSizeIdentifier(iad::k480x32IdentifierName);
    }
}

const std::string* GetSizeIdentifierString(int sizeIdentifier)
{
    InitSizeIdentifierStrings();
    switch (sizeIdentifier)
    {
    case kADSizeIdentifierPortrait:
        return SizeStrings().portrait;
    case kADSizeIdentifierLandscape:
        return SizeStrings().landscape;
    default:
        return nullptr;
    }
}

int GetSizeIdentifierNumber(const std::string& identifier)
{
    InitSizeIdentifierStrings();
    const SizeIdentifierStrings& strings = SizeStrings();
    // Compares the text, not the pointers, and tests for null first because a name may not be
    // exported. Text that matches neither name gives kADSizeIdentifierNone.
    if (strings.portrait != nullptr && *strings.portrait == identifier)
        return kADSizeIdentifierPortrait;
    if (strings.landscape != nullptr && *strings.landscape == identifier)
        return kADSizeIdentifierLandscape;
    return kADSizeIdentifierNone;
}

// --- Banner

void iPhoneADBannerViewDelegate::BannerViewDidLoadAd(iad::BannerView&)
{
    // A successful load ends the earlier failure. Adding the view matters for the first ad; on
    // later ones it already has a parent and the call does nothing.
    resetError();
    m_Record.AddToGLView();
}

void iPhoneADBannerViewDelegate::BannerViewDidFailToReceiveAd(iad::BannerView&, const iad::Error& error)
{
    m_Error = RecordFailure(error);
}

// An action that stays inside the application covers the game, which pauses until it ends.
bool iPhoneADBannerViewDelegate::BannerViewActionShouldBegin(iad::BannerView&, bool willLeaveApplication)
{
    // An action that leaves the application does not pause the player here.
    if (!willLeaveApplication)
        m_Record.PausePlayerForAction(true);
    return true;
}

void iPhoneADBannerViewDelegate::BannerViewActionDidFinish(iad::BannerView&)
{
    m_Record.PausePlayerForAction(false);
}

ADBannerViewObserver::ADBannerViewObserver(iPhoneADBannerView& view)
    : m_View(view), m_Visible(view.IsVisible())
{
    NotificationCenter& center = NotificationCenter::GetDefault();
    // The handlers capture this observer, so the destructor has to remove both before the object
    // goes.
    m_WillRotate = center.AddObserver(kTovakViewWillRotate, [this](const std::string&, const void*) {
        orientationWillChange();
    });
    m_DidRotate = center.AddObserver(kTovakViewDidRotate, [this](const std::string&, const void*) {
        orientationDidChange();
    });
}

ADBannerViewObserver::~ADBannerViewObserver()
{
    NotificationCenter& center = NotificationCenter::GetDefault();
    center.RemoveObserver(m_WillRotate);
    center.RemoveObserver(m_DidRotate);
}

void ADBannerViewObserver::orientationWillChange()
{
    // Read before Hide, which would otherwise make the saved state false and keep the banner from
    // coming back after the rotation.
    m_Visible = m_View.IsVisible();
    m_View.Hide();
}

void ADBannerViewObserver::orientationDidChange()
{
    const int orientation = CurrentScreenOrientation();
    // The size is set before the position, because a banner at the bottom is placed by its current
    // height.
    if (m_View.autoSize)
        m_View.SetCurrentSizeIdentifier(IsLandscape(orientation) ? kADSizeIdentifierLandscape : kADSizeIdentifierPortrait);
    if (m_View.autoPosition == kADPositionBottom)
    {
        const ScreenManager* screen = GetScreenManagerPtr();
        const float scale = s_Shell.screenScale != nullptr ? s_Shell.screenScale() : 1.0f;
        // Divides pixels by the scale to get points: a height of 960 at scale 2 gives 480, so a
        // banner 50 points high is placed at y 430.
        const int screenHeight = screen != nullptr ? static_cast<int>(screen->GetHeight() / scale) : 0;
        const float bannerHeight = iPhoneADBannerView::GetSizeFromSizeIdentifier(m_View.GetCurrentSizeIdentifier()).y;
        m_View.SetPosition(Vector2f(0.0f, static_cast<float>(screenHeight) - bannerHeight));
    }
    else if (m_View.autoPosition != kADPositionManual)
    {
        // The remaining automatic positions put the banner below the status bar, or at 0 when
        // there is no application object.
        float y = 0.0f;
        if (const SimulatedApplication* application = GetSharedApplication())
        {
            const SimulatedRect bar = application->GetStatusBarFrame();
            // In landscape the bar's thickness is read from its width, so a frame of 20 by 480
            // gives y 20.
            y = IsLandscape(orientation) ? bar.width : bar.height;
        }
        m_View.SetPosition(Vector2f(0.0f, y));
    }
    // False leaves the hidden flag alone, so a banner shown since the last rotation does not
    // vanish in a new layout.
    if (m_Visible)
        m_View.Show();
}

iPhoneADBannerView::iPhoneADBannerView()
{
    // Without the platform class m_View stays null, a case the methods below test for before they
    // use the view.
    if (!IsPlatformClassAvailable("ADBannerView"))
        return;
    auto view = std::make_unique<iad::BannerView>(SimulatedRect{});
    view->hidden = true;
    m_View = view.get();
    m_Delegate = std::make_unique<iPhoneADBannerViewDelegate>(*this);
    m_View->delegate = m_Delegate.get();
    m_View->SetRetainSlot(&m_HeldView);
    m_HeldView = std::move(view);
    m_Observer = std::make_unique<ADBannerViewObserver>(*this);
}

iPhoneADBannerView::~iPhoneADBannerView()
{
    if (m_View != nullptr)
    {
        // The view loses its delegate pointer before the delegate is deleted, and the observer
        // goes before the view, so no callback reaches a destroyed object or a banner without its
        // view.
        m_View->delegate = nullptr;
        m_Delegate.reset();
        m_Observer.reset();
        // The view belongs either to its parent or to m_HeldView; both ways lead into this local,
        // which destroys it at the end of the block.
        std::unique_ptr<SimulatedView> released =
            m_View->GetSuperview() != nullptr ? m_View->RemoveFromSuperview() : std::move(m_HeldView);
        // The slot is the address of a member, so it is cleared before the view is destroyed.
        if (released)
            released->SetRetainSlot(nullptr);
        m_HeldView.reset();
        m_View = nullptr;
    }
    // The finish that would have resumed the player can no longer arrive.
    if (m_ActionPaused)
        PausePlayerForAction(false);
}

void iPhoneADBannerView::AddToGLView()
{
    if (m_View == nullptr || m_View->GetSuperview() != nullptr || !m_HeldView)
        return;
    // From here the GL view owns the banner and m_View is only a plain pointer to it. If there is
    // no GL view yet, the banner stays held and the next loaded ad tries again.
    if (SimulatedView* glView = s_Shell.glView != nullptr ? s_Shell.glView() : nullptr)
        glView->AddSubview(std::move(m_HeldView));
}

void iPhoneADBannerView::PausePlayerForAction(bool pause)
{
    // Remembered so that the destructor can resume the player when the banner goes in the middle
    // of an action.
    m_ActionPaused = pause;
    PausePlayer(pause);
}

void iPhoneADBannerView::Show()
{
    if (m_View != nullptr)
        m_View->hidden = false;
}

void iPhoneADBannerView::Hide()
{
    if (m_View != nullptr)
        m_View->hidden = true;
}

bool iPhoneADBannerView::IsVisible() const
{
    // Reads the hidden flag alone: after Show a banner counts as visible even if no ad has loaded
    // and it has no parent view.
    return m_View != nullptr && !m_View->hidden;
}

bool iPhoneADBannerView::IsLoaded() const
{
    return m_View != nullptr && m_View->IsBannerLoaded();
}

bool iPhoneADBannerView::IsActionInProgress() const
{
    return m_View != nullptr && m_View->IsBannerViewActionInProgress();
}

void iPhoneADBannerView::CancelAction()
{
    if (m_View != nullptr)
        m_View->CancelBannerViewAction();
}

const iPhoneADError* iPhoneADBannerView::GetError() const
{
    // The delegate owns the record and replaces it at the next failure, so callers should not keep
    // the pointer.
    return m_Delegate != nullptr ? m_Delegate->error() : nullptr;
}

int iPhoneADBannerView::GetCurrentSizeIdentifier() const
{
    return m_View != nullptr ? GetSizeIdentifierNumber(m_View->GetCurrentContentSizeIdentifier()) : 0;
}

void iPhoneADBannerView::SetCurrentSizeIdentifier(int sizeIdentifier)
{
    if (m_View == nullptr)
        return;
    const std::string* identifier = GetSizeIdentifierString(sizeIdentifier);
    m_View->SetCurrentContentSizeIdentifier(identifier != nullptr ? *identifier : std::string());
}

std::vector<int> iPhoneADBannerView::GetRequiredSizeIdentifiers() const
{
    std::vector<int> numbers;
    if (m_View == nullptr)
        return numbers;
    // Identifiers without a number are left out, so the result can be shorter than the view's own
    // list.
    for (const std::string& identifier : m_View->GetRequiredContentSizeIdentifiers())
        if (const int number = GetSizeIdentifierNumber(identifier); number != kADSizeIdentifierNone)
            numbers.push_back(number);
    return numbers;
}

void iPhoneADBannerView::SetRequiredSizeIdentifiers(const std::vector<int>& sizeIdentifiers)
{
    if (m_View == nullptr)
        return;
    std::vector<std::string> identifiers;
    // Numbers without an exported name are skipped; the rest keep their order.
    for (int number : sizeIdentifiers)
        if (const std::string* identifier = GetSizeIdentifierString(number))
            identifiers.push_back(*identifier);
    m_View->SetRequiredContentSizeIdentifiers(identifiers);
}

void iPhoneADBannerView::SetAutoSize(bool enabled)
{
    if (m_View == nullptr)
        return;
    autoSize = enabled;
    // Borrows the rotation notification to have the observer lay the banner out with the new
    // setting, without a real rotation. It goes through the default center, so the observers of
    // other banners hear it too.
    NotificationCenter::GetDefault().Post(kTovakViewDidRotate);
}

void iPhoneADBannerView::SetAutoPosition(int position)
{
    if (m_View == nullptr)
        return;
    // Stored before the post because the observer reads it. With kADPositionManual the layout
    // leaves the banner where it is.
    autoPosition = position;
    NotificationCenter::GetDefault().Post(kTovakViewDidRotate);
}

Vector2f iPhoneADBannerView::GetPosition() const
{
    if (m_View == nullptr)
        return Vector2f(0.0f, 0.0f);
    const SimulatedRect frame = m_View->GetFrame();
    return Vector2f(frame.x, frame.y);
}

void iPhoneADBannerView::SetPosition(const Vector2f& position)
{
    if (m_View == nullptr)
        return;
    // Starts from the current frame, so the width and height are kept and only the origin moves.
    SimulatedRect frame = m_View->GetFrame();
    frame.x = position.x;
    frame.y = position.y;
    m_View->SetFrame(frame);
}

Vector2f iPhoneADBannerView::GetSizeFromSizeIdentifier(int sizeIdentifier)
{
    // This can be called without any banner, so it checks for the platform class itself instead of
    // looking at a view.
    if (!IsPlatformClassAvailable("ADBannerView"))
        return Vector2f(0.0f, 0.0f);
    const std::string* identifier = GetSizeIdentifierString(sizeIdentifier);
    const SimulatedPoint size = iad::SizeFromContentSizeIdentifier(identifier != nullptr ? *identifier : std::string());
    return Vector2f(size.x, size.y);
}

// --- Interstitial

void iPhoneADInterstitialAdDelegate::InterstitialAdDidLoad(iad::InterstitialAd&)
{
    resetError();
}

void iPhoneADInterstitialAdDelegate::InterstitialAdDidFail(iad::InterstitialAd&, const iad::Error& error)
{
    m_Error = RecordFailure(error);
}

void iPhoneADInterstitialAdDelegate::InterstitialAdDidUnload(iad::InterstitialAd&)
{
    // The mark is dropped together with the pause, so the destructor does not resume the player a
    // second time.
    m_Record.m_PresentPaused = false;
    PausePlayer(false);
}

iPhoneADInterstitialAd::iPhoneADInterstitialAd()
{
    if (!IsPlatformClassAvailable("ADInterstitialAd"))
        return;
    m_Ad = std::make_unique<iad::InterstitialAd>();
    m_Delegate = std::make_unique<iPhoneADInterstitialAdDelegate>(*this);
    m_Ad->delegate = m_Delegate.get();
}

iPhoneADInterstitialAd::~iPhoneADInterstitialAd()
{
    if (m_Ad)
    {
        // The same order as for the banner: the ad forgets its delegate before that is deleted,
        // and the ad itself goes last.
        m_Ad->delegate = nullptr;
        m_Delegate.reset();
        m_Ad.reset();
    }
    // The unload that would have resumed the player can no longer arrive.
    if (m_PresentPaused)
    {
        m_PresentPaused = false;
        PausePlayer(false);
    }
}

bool iPhoneADInterstitialAd::IsLoaded() const
{
    return m_Ad != nullptr && m_Ad->IsLoaded();
}

bool iPhoneADInterstitialAd::IsVisible() const
{
    return IsLoaded() && presented;
}

bool iPhoneADInterstitialAd::Present()
{
    if (!IsLoaded())
        return false;
    // A repeated call reports success without pausing the player or presenting again.
    if (presented)
        return true;
    // Mark and pause come before the ad is presented, so an unload that arrives during that call
    // finds them set and undoes them, and nothing pauses the player afterwards.
    m_PresentPaused = true;
    PausePlayer(true);
    m_Ad->PresentFromViewController(s_Shell.rootViewController != nullptr ? s_Shell.rootViewController() : nullptr);
    presented = true;
    return true;
}

bool iPhoneADInterstitialAd::IsActionInProgress() const
{
    return m_Ad != nullptr && m_Ad->IsActionInProgress();
}

void iPhoneADInterstitialAd::CancelAction()
{
    if (m_Ad != nullptr)
        m_Ad->CancelAction();
}

const iPhoneADError* iPhoneADInterstitialAd::GetError() const
{
    return m_Delegate != nullptr ? m_Delegate->error() : nullptr;
}

// Accepts null. Called from another thread, it returns while the banner may still be alive and
// receiving callbacks, until the main loop runs the deletion.
void DestroyADBannerView(iPhoneADBannerView* record)
{
    DestroyOnMainThread(record);
}

// Hands the ad over in the same way. If it still holds the player paused, its destructor resumes
// the player, which therefore also happens on the main thread.
void DestroyADInterstitialAd(iPhoneADInterstitialAd* record)
{
    DestroyOnMainThread(record);
}
