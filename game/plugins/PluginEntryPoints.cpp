/*
 * Bridges the script-facing C entries to one store object and one ad object, both held here as
 * process-wide state. InitStore must come before the other store entries have any effect, and
 * InitAdMob before the banner ones; until then they do nothing or return false or 0. Incoming
 * identifiers are checked as UTF-8 before they reach either object. The store entries also report
 * their names to an optional observer before doing their work.
 */
#include "game/plugins/PluginEntryPoints.h"

#include "game/plugins/TovakAdMob.h"
#include "game/plugins/TovakStore.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>
#include <memory>
#include <string>

namespace
{
std::unique_ptr<TovakStore> s_Store;
std::unique_ptr<TovakAdMob> s_AdMob;
StoreCallObserver s_StoreCallObserver = nullptr;

void Observe(const std::string& call)
{
    if (s_StoreCallObserver != nullptr)
        s_StoreCallObserver(call.c_str());
}

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no surrogates, nothing
// past U+10FFFF.
bool IsValidUTF8(const unsigned char* text, size_t length)
{
    size_t i = 0;
    while (i < length)
    {
        const unsigned char lead = text[i];
        size_t extra = 0;
        uint32_t point = 0;
        if (lead < 0x80)
        {
            ++i;
            continue;
        }
        // C0 and C1 are left out because they could only start overlong forms, and F5 upwards
        // because they would pass U+10FFFF. A continuation byte in lead position ends in the final
        // else.
        if (lead >= 0xC2 && lead <= 0xDF)
            extra = 1, point = lead & 0x1F;
        else if (lead >= 0xE0 && lead <= 0xEF)
            extra = 2, point = lead & 0x0F;
        else if (lead >= 0xF0 && lead <= 0xF4)
            extra = 3, point = lead & 0x07;
        else
            return false;
        // The remaining length counts the lead byte itself, so a sequence needs extra + 1 bytes.
        // E2 82 at the end leaves 2 with extra 2 and is refused before the loop could read past
        // the text.
        if (length - i <= extra)
            return false;
        for (size_t k = 1; k <= extra; ++k)
        {
            if ((text[i + k] & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: C3 A9 starts at 3 and becomes (3 << 6) | 0x29
            // = 0xE9.
            point = (point << 6) | (text[i + k] & 0x3F);
        }
        // Two-byte overlong forms are already gone through the lead range. E0 80 80 passes the
        // byte checks but yields 0, below 0x800, and is refused here.
        if ((extra == 2 && point < 0x800) || (extra == 3 && (point < 0x10000 || point > 0x10FFFF)) ||
            (point >= 0xD800 && point <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

// The platform string of the bytes; false when they make none.
bool MakePlatformString(const char* bytes, std::string& text)
{
    if (bytes == nullptr)
        return false;
    const size_t length = std::strlen(bytes);
    if (!IsValidUTF8(reinterpret_cast<const unsigned char*>(bytes), length))
        return false;
    text.assign(bytes, length);
    return true;
}
} // namespace

extern "C" {
void InitStore()
{
    Observe("_InitStore");
    if (!s_Store)
        s_Store = std::make_unique<TovakStore>();
    // Runs on repeated calls too, so a second InitStore keeps the object but resets its purchase
    // state.
    s_Store->startTransaction();
}

void CloseStore()
{
    Observe("_CloseStore");
    if (!s_Store)
        return;
    s_Store->stopTransaction();
    s_Store.reset();
}

bool BuyItem(const char* productIdentifier)
{
    Observe(std::string("_BuyItem ") + (productIdentifier != nullptr ? productIdentifier : ""));
    if (!s_Store)
        return false;
    // An identifier that is null or malformed returns here without touching the store, so a
    // running purchase and its result stay as they were.
    std::string identifier;
    if (!MakePlatformString(productIdentifier, identifier))
    {
        ConsolePrintf("invalid product identifier\n");
        return false;
    }
    ConsolePrintf("%s\n", identifier.c_str());
    return s_Store->buyItem(identifier);
}

bool CheckTransaction()
{
    Observe("_CheckTransaction");
    return s_Store ? s_Store->isPurchasing() : false;
}

int32_t ResultTranscation()
{
    Observe("_ResultTranscation");
    return s_Store ? s_Store->purchaseResult() : 0;
}

void InitAdMob(const char* adUnitIdentifier)
{
    // Checked before anything is created or replaced: a bad identifier leaves an existing banner
    // in place.
    std::string identifier;
    if (!MakePlatformString(adUnitIdentifier, identifier))
    {
        ConsolePrintf("invalid ad unit identifier\n");
        return;
    }
    if (!s_AdMob)
        s_AdMob = std::make_unique<TovakAdMob>();
    s_AdMob->initBanner(identifier);
}

void ShowAdMob()
{
    if (s_AdMob)
        s_AdMob->showBanner();
}

void HideAdMob()
{
    if (s_AdMob)
        s_AdMob->hideBanner();
}

void ResizeAdMob(int32_t portrait, int32_t horizontal, int32_t vertical)
{
    if (s_AdMob)
        s_AdMob->changePosition(portrait != 0, horizontal, vertical);
}
}

TovakStore* GetTovakStore()
{
    return s_Store.get();
}

TovakAdMob* GetTovakAdMob()
{
    return s_AdMob.get();
}

void DestroyTovakAdMobForTests()
{
    s_AdMob.reset();
}

void SetStoreCallObserverForTests(StoreCallObserver observer)
{
    s_StoreCallObserver = observer;
}
