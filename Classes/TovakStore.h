#pragma once

// The game's native store and banner plug-in, reached from scripts through the plug-in entry
// table, in the shapes the script bridge declares (a bool argument arrives as a 32-bit int). This
// host has no store or ad service yet: the objects exist so that the calls keep their shape, no
// purchase ever starts, and every query answers as it does before a purchase was ever made.
extern "C" {
void InitStore();
void CloseStore();
bool BuyItem(const char* productIdentifier);
bool CheckTransaction();
int ResultTranscation();
void InitAdMob(const char* unitIdentifier);
void ShowAdMob();
void HideAdMob();
void ResizeAdMob(int portrait, int x, int y);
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
