#pragma once

// The game's native store and banner plug-in, reached from scripts through the plug-in entry
// table. This host has no store or ad service: the objects exist so that the calls keep their
// shape, and every query answers as it does before a purchase was ever made.
extern "C" {
void InitStore();
void CloseStore();
void BuyItem(const char* productIdentifier);
bool CheckTransaction();
int ResultTranscation();
void InitAdMob(const char* unitIdentifier);
void ShowAdMob();
void HideAdMob();
void ResizeAdMob(int x, int y);
}

// What the plug-in objects hold, for tests.
struct TovakStoreState
{
    bool storeExists = false;
    bool observingTransactions = false;
    bool bannerExists = false;
    bool bannerShown = false;
    int bannerX = 0;
    int bannerY = 0;
};
TovakStoreState GetTovakStoreState();
