/*
 * Fills the identifier from getrandom, looping because one call may return fewer bytes than asked.
 */
#include "Platform/Foundation/PlatformUUID.h"

#include <cerrno>
#include <cstring>
#include <sys/random.h>

bool CreatePlatformUUIDBytes(uint8_t bytes[16])
{
    size_t filled = 0;
    while (filled < 16)
    {
        const ssize_t got = getrandom(bytes + filled, 16 - filled, 0);
        if (got < 0)
        {
            // A signal interrupted the wait; the bytes already filled are kept and the call is
            // repeated.
            if (errno == EINTR)
                continue;
            std::memset(bytes, 0, 16);
            return false;
        }
        filled += static_cast<size_t>(got);
    }
    return true;
}
