#pragma once

#include "Platform/AudioKit/AudioKit.h"

#include <cstdint>

class WWW;

// The kit's callbacks of clips that get their data at run time: four file callbacks that serve a
// download's received bytes, and two PCM callbacks that ask the clip's managed object for
// samples. All run on the kit's threads, or inside kit calls on the calling thread.

// The record the open callback hands the kit as its per-file user data; the handle is the download.
struct DownloadFileHandle
{
    WWW* download = nullptr;
    uint32_t position = 0;
    uint32_t size = 0;
};

// The size reported at open: received ÷ progress, truncated; 0xFFFFFFFF when that has no value
// that fits (no progress yet, or an estimate of 2^32 and more).
uint32_t EstimateDownloadSize(uint64_t received, float progress);

audiokit::Result AudioClipFileOpen(const char* name, int unicode, unsigned* size, void** handle, void** userdata);
audiokit::Result AudioClipFileClose(void* handle, void* userdata);
audiokit::Result AudioClipFileRead(void* handle, void* buffer, unsigned bytes, unsigned* got, void* userdata);
audiokit::Result AudioClipFileSeek(void* handle, unsigned position, void* userdata);

audiokit::Result AudioClipScriptPcmRead(audiokit::Sound sound, void* data, unsigned bytes);
audiokit::Result AudioClipScriptPcmSetPosition(audiokit::Sound sound, int subsound, unsigned position, unsigned unit);

// Installs the download's audio-clip hook behind "TovakEngine.WWW::GetAudioClip".
void InstallWWWAudioClipHook();
