#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

// The advertisement classes' internal calls ("TovakEngine.ADBannerView::" and
// "TovakEngine.ADInterstitialAd::").
std::span<const ScriptingInternalCall> GetADBannerViewInternalCalls();
std::span<const ScriptingInternalCall> GetADInterstitialAdInternalCalls();
