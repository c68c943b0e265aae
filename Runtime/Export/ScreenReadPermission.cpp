/*
 * Holds one process-wide flag that starts granted and is read and replaced unconditionally.
 */
#include "Runtime/Export/ScreenReadPermission.h"

namespace
{
std::uint8_t s_ScreenReadPermission = 1;
} // namespace

std::uint8_t GetScreenReadPermission()
{
    return s_ScreenReadPermission;
}

void SetScreenReadPermission(std::uint8_t permission)
{
    s_ScreenReadPermission = permission;
}
