#pragma once

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"

#include <cstdint>

// Small helpers the audio components share.

// Reverses the byte order of a word in place (big-endian file headers).
inline void SwapBytes32(uint32_t& word)
{
    word = (word >> 24) | ((word >> 8) & 0x0000FF00u) | ((word << 8) & 0x00FF0000u) | (word << 24);
}

inline Tovak::Component* QueryComponentByClassIDWrapperAudio(Tovak::GameObject& gameObject, int classID)
{
    return gameObject.QueryComponentByClassID(classID);
}

// The object of the PPtr (loaded when needed), without a class check: callers know it is a clip.
inline AudioClip* PPtrToAudioClip(const PPtr<AudioClip>& clip)
{
    return static_cast<AudioClip*>(PPtrToAnyObject(clip.GetInstanceID()));
}
