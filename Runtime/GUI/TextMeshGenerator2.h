#pragma once

#include <vector>

// Cached pixel-exact text layouts for the immediate-mode GUI. Generators live in one
// process-wide list; unused ones are dropped once per frame.
class TextMeshGenerator2
{
public:
    ~TextMeshGenerator2();

    // Drops generators that nobody used for 6 frames (player loop, once per frame).
    static void GarbageCollect();
    // Drops every generator: font texture resets, level loads and shutdown.
    static void Flush();
    static int GetCacheSize();
    // Puts GarbageCollect into the player loop and Flush into level loading.
    static void InstallTextCacheHooks();

    int GetLastUsedFrame() const { return m_LastUsedFrame; }

private:
    int m_LastUsedFrame = 0;
};
