#pragma once

#include <cstddef>
#include <cstdint>

// Address space for a large download's body. Reserving costs no memory; pages are taken as the
// body is written, and a reservation never moves, so what arrived is never copied or remapped
// while more arrives.
namespace WWWReceiveMemory
{
// Bodies smaller than this stay in ordinary heap blocks.
constexpr uint64_t kReserveThreshold = 1024 * 1024;

// A reservation of at least the given size, aligned for large pages; null when the system
// refuses it. The reserved size is written back.
uint8_t* Reserve(uint64_t& size);
// Takes the pages of [from, to) of a reservation in one call: touched one by one as the bytes
// arrive, the first writes cost far more than the copies themselves. A system without the call
// leaves it to the writes.
void Populate(uint8_t* base, uint64_t from, uint64_t to);
void Release(uint8_t* base, uint64_t size);
} // namespace WWWReceiveMemory
