#pragma once

#include <atomic>

// Full barrier: work handed between threads publishes its results before its done flag.
inline void MemoryBarrier()
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
}
