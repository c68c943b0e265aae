#pragma once

#include <cstdint>

class TovakAdMob;
class TovakStore;

// The store and banner plug-in's entries, which the scripts reach through the plug-in entry
// table by their registered names. Texts arrive as zero-terminated UTF-8; a bool argument arrives
// as a 32-bit int (non-zero is true). Main thread only.
extern "C" {
void InitStore();
void CloseStore();
bool BuyItem(const char* productIdentifier);
bool CheckTransaction();
int32_t ResultTranscation();
void InitAdMob(const char* adUnitIdentifier);
void ShowAdMob();
void HideAdMob();
void ResizeAdMob(int32_t portrait, int32_t horizontal, int32_t vertical);
}

// The process-wide objects behind the entries, null while absent (for tests).
TovakStore* GetTovakStore();
TovakAdMob* GetTovakAdMob();
// Destroys the ad object, which otherwise lives for the run (for tests).
void DestroyTovakAdMobForTests();
// Told each store entry's registered name as it is called ("_BuyItem ID" with the identifier),
// for a test host that records them; null for none.
using StoreCallObserver = void (*)(const char* call);
void SetStoreCallObserverForTests(StoreCallObserver observer);
