#pragma once

#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/WakeupEvent.h"

#include <atomic>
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

// Takes a reservation's pages on a thread of its own, ahead of the bytes: the writer then finds
// them ready. Taking pages keeps what they hold, so the writer never waits for it; pages the
// thread has not reached yet the writes take themselves.
class Populator
{
public:
    explicit Populator(uint8_t* base);
    // Returns once the thread touches the reservation no more.
    ~Populator();
    Populator(const Populator&) = delete;
    Populator& operator=(const Populator&) = delete;

    // False when no thread could start: the caller populates itself.
    bool IsRunning() const { return m_Thread.IsRunning(); }
    // Asks for the pages below the given offset; returns at once.
    void Request(uint64_t to);

private:
    static void* Run(void* self);

    uint8_t* m_Base;
    std::atomic<uint64_t> m_Requested{0};
    std::atomic<bool> m_Quit{false};
    WakeupEvent m_Wakeup;
    Thread m_Thread;
};
} // namespace WWWReceiveMemory
