/*
 * Answers memory and processor queries through sysconf, checking signs before the unsigned casts
 * because it returns -1 for an unknown value.
 */
#include "Platform/Device/HostStatistics.h"

#include <unistd.h>

bool QueryHostVMStatistics(HostVMStatistics& statistics)
{
    const long physicalPages = sysconf(_SC_PHYS_PAGES);
    const long availablePages = sysconf(_SC_AVPHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (physicalPages <= 0 || pageSize <= 0)
        return false;
    const uint64_t total = static_cast<uint64_t>(physicalPages);
    const uint64_t available = availablePages > 0 ? static_cast<uint64_t>(availablePages) : 0;
    statistics = HostVMStatistics();
    // The cap keeps the subtraction below from wrapping: 1000 pages with 300 available leave 700
    // active. Inactive and wired stay 0.
    statistics.freePages = available < total ? available : total;
    // The host does not split the pages in use; they all count as active.
    statistics.activePages = total - statistics.freePages;
    statistics.pageSize = static_cast<uint64_t>(pageSize);
    return true;
}

int QueryHostProcessorCount()
{
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<int>(count) : 0;
}
