#pragma once

#include <cstdint>

// Host stand-in for the platform's virtual-memory statistics: page counts and the page size.
// The four counts add up to the machine's physical pages.
struct HostVMStatistics
{
    uint64_t freePages = 0;
    uint64_t activePages = 0;
    uint64_t inactivePages = 0;
    uint64_t wiredPages = 0;
    uint64_t pageSize = 0;
};

// False when the host does not answer.
bool QueryHostVMStatistics(HostVMStatistics& statistics);
// Processors online; 0 when the host does not answer.
int QueryHostProcessorCount();
