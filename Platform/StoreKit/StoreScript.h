#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

// What the in-process payment service answers, read from the player's --store file (the same
// text serves tests). One setting a line; blank lines and lines starting with '#' are skipped:
//   payments on|off              whether the device may make payments (default on)
//   product ID                   a product the store knows (repeatable)
//   outcome ID STEP...           the updates of one payment of ID, in order; the next outcome
//                                line of ID serves its next payment, the last one repeats.
//                                Steps: purchasing, purchased, failed, restored, cancel (failed,
//                                cancelled by the user), state:N (any state number)
//   request-fail ID TEXT         a products request naming ID fails with TEXT
//   leftover ID purchased|restored   an unfinished transaction present at start
//   delay N                      pumps before each answer (default 3, 1 to 1000)
// A known product without an outcome line answers "purchasing purchased"; a payment of an
// unknown one fails.
namespace storekit
{
struct StoreStep
{
    int32_t state = 0;
    bool cancelled = false; // a failure the user caused
};

struct StoreScript
{
    static constexpr int kDefaultDelay = 3;
    static constexpr int kMaximumDelay = 1000;
    // Bounds, so that no input makes an unbounded list.
    static constexpr size_t kMaximumSteps = 64;
    static constexpr size_t kMaximumLines = 4096;

    bool paymentsAllowed = true;
    std::set<std::string> products;
    std::map<std::string, std::vector<std::vector<StoreStep>>> outcomes;
    std::map<std::string, std::string> requestFailures;
    std::vector<std::pair<std::string, int32_t>> leftovers;
    int delay = kDefaultDelay;

    // The steps of the n-th payment (from 0) of the product.
    std::vector<StoreStep> StepsFor(const std::string& product, size_t payment) const;
};

// False with "line N: reason" on the first bad line; the script is then left unchanged.
bool ParseStoreScript(const std::string& text, StoreScript& script, std::string& error);
// The file's script; false with "FILE: line N: reason" or "FILE: cannot read".
bool LoadStoreScript(const std::string& path, StoreScript& script, std::string& error);
} // namespace storekit
