/*
 * Simulates banner and interstitial advertisements in process. Constructing either object enters
 * it in a map of the shared Kit and, with an application running, queues one failure on its run
 * loop; the destructor removes the entry, which also disarms a failure still pending. The driver
 * methods then move the state: a delivery or failure sets the loaded flag, and a tap starts an
 * action that a finish or cancel ends. Flags change before the delegate hears of a load, failure,
 * finish or unload, so it reads the new state.
 */
#include "Platform/iAd/SimulatedAdKit.h"

#include "Platform/UIKit/SimulatedApplication.h"

#include <algorithm>
#include <cstdint>
#include <map>

namespace iad
{
const char* const kPortraitIdentifierName = "ADBannerContentSizeIdentifierPortrait";
const char* const kLandscapeIdentifierName = "ADBannerContentSizeIdentifierLandscape";
const char* const k320x50IdentifierName = "ADBannerContentSizeIdentifier320x50";
const char* const k480x32IdentifierName = "ADBannerContentSizeIdentifier480x32";
const char* const kNoServiceDescription = "No advertisement is available on this host.";

namespace
{
const char kInterstitialModalName[] = "ADInterstitialAd";

struct Kit
{
    SizeIdentifierSet exported = SizeIdentifierSet::kOrientations;
    // The exported constants' values are their names.
    const std::string portrait = kPortraitIdentifierName;
    const std::string landscape = kLandscapeIdentifierName;
    const std::string fixedPortrait = k320x50IdentifierName;
    const std::string fixedLandscape = k480x32IdentifierName;
    // Shared by both maps and only counted up, so a dead object's id is not given to a later one.
    uint64_t nextId = 1;
    std::map<uint64_t, BannerView*> banners;
    std::map<uint64_t, InterstitialAd*> interstitials;
};

Kit& GetKit()
{
    static Kit kit;
    return kit;
}

Error NoServiceError()
{
    return Error{kNoServiceErrorCode, kNoServiceDescription, std::nullopt};
}

// The player's answer to every request: one failure, a run-loop pass after the object was made,
// if it still lives. Without a running application nothing answers.
template <typename Object, typename Fail>
uint64_t Register(std::map<uint64_t, Object*>& live, Object* object, Fail fail)
{
    const uint64_t id = GetKit().nextId++;
    live[id] = object;
    // The task holds the id, not the object's pointer: an object destroyed before the pass is
    // simply not found, and a new one at the same address has another id. The captured map belongs
    // to the static Kit, so the reference outlasts this call. Without an application the object is
    // still entered and counted.
    if (SimulatedApplication* application = GetSharedApplication())
        application->GetRunLoop().PerformOnMain([&live, id, fail] {
            auto found = live.find(id);
            if (found != live.end())
                fail(*found->second);
        });
    return id;
}

template <typename Object>
void Unregister(std::map<uint64_t, Object*>& live, Object* object)
{
    // Objects do not keep their id, so the entry is found by address. The erase invalidates the
    // iterator, hence the immediate return.
    for (auto it = live.begin(); it != live.end(); ++it)
        if (it->second == object)
        {
            live.erase(it);
            return;
        }
}
} // namespace

void SetExportedSizeIdentifiers(SizeIdentifierSet set)
{
    GetKit().exported = set;
}

// The pointers lead into the static Kit and stay valid when the exported set changes. With
// kFixedSizes the orientation names give null, while the 320x50 name is found there and with
// kOrientations.
const std::string* FindExportedSizeIdentifier(const std::string& name)
{
    const Kit& kit = GetKit();
    switch (kit.exported)
    {
    case SizeIdentifierSet::kOrientations:
        if (name == kit.portrait)
            return &kit.portrait;
        if (name == kit.landscape)
            return &kit.landscape;
        // The older pair stays exported beside the newer one.
        [[fallthrough]];
    case SizeIdentifierSet::kFixedSizes:
        if (name == kit.fixedPortrait)
            return &kit.fixedPortrait;
        if (name == kit.fixedLandscape)
            return &kit.fixedLandscape;
        return nullptr;
    case SizeIdentifierSet::kNone:
        return nullptr;
    }
    return nullptr;
}

// Goes by name alone, whatever set is exported: the 320x50 name gives 320 by 50 even under kNone.
SimulatedPoint SizeFromContentSizeIdentifier(const std::string& identifier)
{
    if (identifier == kPortraitIdentifierName || identifier == k320x50IdentifierName)
        return SimulatedPoint{kPortraitBannerWidth, kPortraitBannerHeight};
    if (identifier == kLandscapeIdentifierName || identifier == k480x32IdentifierName)
        return SimulatedPoint{kLandscapeBannerWidth, kLandscapeBannerHeight};
    return SimulatedPoint{};
}

BannerView::BannerView(const SimulatedRect& frame) : SimulatedView(frame)
{
    // The delegate is still null here. As the failure comes in a later pass, the creator can set
    // one in time to receive it.
    Register(GetKit().banners, this, [](BannerView& banner) { banner.FailToReceiveAd(NoServiceError()); });
}

BannerView::~BannerView()
{
    Unregister(GetKit().banners, this);
}

void BannerView::CancelBannerViewAction()
{
    if (m_ActionInProgress)
        FinishAction();
}

void BannerView::SetCurrentContentSizeIdentifier(const std::string& identifier)
{
    m_CurrentIdentifier = identifier;
    const SimulatedPoint size = SizeFromContentSizeIdentifier(identifier);
    // Zero width marks an unknown or empty identifier: it is stored, but the frame keeps its size.
    // A known one changes width and height and leaves the origin.
    if (size.x <= 0.0f)
        return;
    SimulatedRect frame = GetFrame();
    frame.width = size.x;
    frame.height = size.y;
    SetFrame(frame);
}

void BannerView::SetRequiredContentSizeIdentifiers(const std::vector<std::string>& identifiers)
{
    // Replaces the former list; the sequence A, B, A is kept as A, B.
    m_RequiredIdentifiers.clear();
    for (const std::string& identifier : identifiers)
        if (std::find(m_RequiredIdentifiers.begin(), m_RequiredIdentifiers.end(), identifier) ==
            m_RequiredIdentifiers.end())
            m_RequiredIdentifiers.push_back(identifier);
}

void BannerView::DeliverAd()
{
    m_Loaded = true;
    if (delegate != nullptr)
        delegate->BannerViewDidLoadAd(*this);
}

void BannerView::FailToReceiveAd(const Error& error)
{
    // Also takes back an advertisement delivered earlier.
    m_Loaded = false;
    if (delegate != nullptr)
        delegate->BannerViewDidFailToReceiveAd(*this, error);
}

bool BannerView::TapAd(bool leavesApplication)
{
    // A second tap is refused without asking the delegate. The flag is set after consent, so it
    // still reads false inside BannerViewActionShouldBegin; with no delegate the action begins.
    if (m_ActionInProgress)
        return false;
    if (delegate != nullptr && !delegate->BannerViewActionShouldBegin(*this, leavesApplication))
        return false;
    m_ActionInProgress = true;
    return true;
}

void BannerView::FinishAction()
{
    if (!m_ActionInProgress)
        return;
    // Cleared before the message, so a delegate that cancels or finishes from inside it meets the
    // guard above and is not told twice.
    m_ActionInProgress = false;
    if (delegate != nullptr)
        delegate->BannerViewActionDidFinish(*this);
}

InterstitialAd::InterstitialAd()
{
    Register(GetKit().interstitials, this, [](InterstitialAd& ad) { ad.Fail(NoServiceError()); });
}

InterstitialAd::~InterstitialAd()
{
    Unregister(GetKit().interstitials, this);
}

void InterstitialAd::CancelAction()
{
    if (m_ActionInProgress)
        FinishAction();
}

bool InterstitialAd::PresentFromViewController(SimulatedViewController* controller)
{
    if (!m_Loaded || controller == nullptr)
        return false;
    ++m_Presents;
    // Unload compares this same name to recognise the modal it may dismiss.
    controller->PresentModalViewController(kInterstitialModalName, true);
    return true;
}

void InterstitialAd::DeliverAd()
{
    m_Loaded = true;
    if (delegate != nullptr)
        delegate->InterstitialAdDidLoad(*this);
}

void InterstitialAd::Fail(const Error& error)
{
    m_Loaded = false;
    if (delegate != nullptr)
        delegate->InterstitialAdDidFail(*this, error);
}

bool InterstitialAd::TapAd(bool leavesApplication)
{
    if (m_ActionInProgress)
        return false;
    if (delegate != nullptr && !delegate->InterstitialAdActionShouldBegin(*this, leavesApplication))
        return false;
    m_ActionInProgress = true;
    return true;
}

void InterstitialAd::FinishAction()
{
    if (!m_ActionInProgress)
        return;
    // Cleared first for the same reason as in the banner: a nested finish must not report again.
    m_ActionInProgress = false;
    if (delegate != nullptr)
        delegate->InterstitialAdActionDidFinish(*this);
}

void InterstitialAd::Unload()
{
    m_Loaded = false;
    // Looks at the key window's root controller, and leaves a modal of another name up. The
    // dismissal is requested before the delegate is told.
    if (SimulatedWindow* window = GetKeyWindow())
        if (SimulatedViewController* root = window->GetRootViewController())
            if (root->presentedModal == kInterstitialModalName)
                root->DismissModalViewController(true);
    if (delegate != nullptr)
        delegate->InterstitialAdDidUnload(*this);
}

int GetLiveBannerViewCount()
{
    // Constructors and destructors keep the map in step, so this counts objects with nothing
    // loaded too.
    return static_cast<int>(GetKit().banners.size());
}

int GetLiveInterstitialAdCount()
{
    return static_cast<int>(GetKit().interstitials.size());
}
} // namespace iad
