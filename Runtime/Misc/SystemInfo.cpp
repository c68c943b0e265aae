/*
 * Asks sysconf for the online processors, answering 1 when it fails.
 */
#include "Runtime/Misc/SystemInfo.h"

#include <unistd.h>

int GetProcessorCount()
{
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<int>(count) : 1;
}
