/*
 * Ends an operation so that a reader seeing done also sees its progress.
 */
#include "Runtime/Misc/PreloadManagerOperation.h"

void PreloadManagerOperation::Finish(float progress)
{
    m_Progress.store(progress, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    m_Done.store(true, std::memory_order_release);
}
