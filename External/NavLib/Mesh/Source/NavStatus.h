#pragma once

#include <cstdint>

// The status word every operation of the navigation library returns: a failure or success bit,
// the in-progress bit of a sliced search, and detail bits saying why.
using NavStatus = std::uint32_t;

constexpr NavStatus kNavFailure = 0x80000000u;
constexpr NavStatus kNavSuccess = 0x40000000u;
constexpr NavStatus kNavInProgress = 0x20000000u;
constexpr NavStatus kNavDetailMask = 0x00FFFFFFu;
constexpr NavStatus kNavWrongMagic = 0x00000001u;
constexpr NavStatus kNavWrongVersion = 0x00000002u;
constexpr NavStatus kNavOutOfMemory = 0x00000004u;
constexpr NavStatus kNavInvalidParam = 0x00000008u;
constexpr NavStatus kNavBufferTooSmall = 0x00000010u;
constexpr NavStatus kNavOutOfNodes = 0x00000020u;
constexpr NavStatus kNavPartialResult = 0x00000040u;
constexpr NavStatus kNavValueNotSet = 0x00000080u;

// Failed when bit 31 is set: the word is negative as a signed integer.
inline bool NavStatusFailed(NavStatus status)
{
    return static_cast<std::int32_t>(status) < 0;
}

inline bool NavStatusSucceeded(NavStatus status)
{
    return (status & kNavSuccess) != 0;
}

inline bool NavStatusInProgress(NavStatus status)
{
    return (status & kNavInProgress) != 0;
}

inline bool NavStatusDetail(NavStatus status, NavStatus detail)
{
    return (status & detail) != 0;
}
