#pragma once

#include "Runtime/Allocator/MemoryLabel.h"

#include <cstddef>

// Up to count blocks of one size (16-byte aligned) under the label, carved from one request
// where the label's allocator can do so. Each block is freed on its own with FreeWithLabel.
// Returns how many were made; 0 means the allocator cannot carve this request and the caller
// allocates block by block.
size_t AllocateBulkWithLabel(size_t size, MemoryLabel label, void** blocks, size_t count);
