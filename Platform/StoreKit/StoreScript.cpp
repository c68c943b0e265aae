/*
 * Parses store scripts and tells which steps a payment goes through. LoadStoreScript reads a file
 * of limited size and passes its text to ParseStoreScript, which cuts it into lines, skips blank
 * ones and comments, and gives the rest to ParseLine. Settings gather in a local script that
 * replaces the caller's only after every line was accepted. Errors grow on the way out: ParseLine
 * gives the reason, ParseStoreScript adds the line number and LoadStoreScript the path.
 */
#include "Platform/StoreKit/StoreScript.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace storekit
{
namespace
{
// A file longer than this is refused rather than read whole.
constexpr std::streamoff kMaximumFileBytes = 1 << 20;

std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream stream(line);
    std::string word;
    while (stream >> word)
        words.push_back(word);
    return words;
}

// The text after the first `count` words, trimmed.
std::string RestAfter(const std::string& line, size_t count)
{
    // Each turn skips blanks and then a word, leaving at on the blank behind it. For "request-fail
    // a.b Not now" and count 2, at becomes 12, then 16, and the result is "Not now". Spaces inside
    // the rest are kept, which joining the split words would lose.
    size_t at = 0;
    for (size_t word = 0; word < count; ++word)
    {
        at = line.find_first_not_of(" \t", at);
        at = line.find_first_of(" \t", at);
        if (at == std::string::npos)
            return "";
    }
    const size_t begin = line.find_first_not_of(" \t", at);
    if (begin == std::string::npos)
        return "";
    const size_t end = line.find_last_not_of(" \t");
    return line.substr(begin, end - begin + 1);
}

bool ParseInt(const std::string& text, long minimum, long maximum, long& value)
{
    // strtol turns an empty text into 0 with end at the terminator, so without this check "state:"
    // would pass as state 0.
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it, so an error left by an earlier call
    // would refuse a good number.
    errno = 0;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    // The end check refuses trailing text such as "12x"; both limits are themselves allowed.
    if (errno != 0 || *end != '\0' || parsed < minimum || parsed > maximum)
        return false;
    value = parsed;
    return true;
}

// The numbers match TransactionState in PaymentQueue.h and must change together with it. A cancel
// has the same state as a failure; only the flag makes the queue report the cancelled error.
bool ParseStep(const std::string& word, StoreStep& step)
{
    if (word == "purchasing")
        step = {0, false};
    else if (word == "purchased")
        step = {1, false};
    else if (word == "failed")
        step = {2, false};
    else if (word == "restored")
        step = {3, false};
    else if (word == "cancel")
        step = {2, true};
    else if (word.rfind("state:", 0) == 0)
    {
        long state = 0;
        // long may be wider than 32 bits, so the range is enforced here, before the narrowing
        // cast.
        if (!ParseInt(word.substr(6), INT32_MIN, INT32_MAX, state))
            return false;
        step = {static_cast<int32_t>(state), false};
    }
    else
        return false;
    return true;
}

bool ParseLine(const std::string& line, StoreScript& script, std::string& reason)
{
    // The line must hold at least one word, or words[0] would not exist; ParseStoreScript skips
    // blank lines before calling.
    const std::vector<std::string> words = Words(line);
    const std::string& key = words[0];
    if (key == "payments")
    {
        if (words.size() != 2 || (words[1] != "on" && words[1] != "off"))
        {
            reason = "expected 'payments on' or 'payments off'";
            return false;
        }
        script.paymentsAllowed = words[1] == "on";
    }
    else if (key == "product")
    {
        if (words.size() != 2)
        {
            reason = "expected 'product ID'";
            return false;
        }
        script.products.insert(words[1]);
    }
    else if (key == "outcome")
    {
        if (words.size() < 3)
        {
            reason = "expected 'outcome ID STEP...'";
            return false;
        }
        // The check above guarantees three words or more, so this unsigned subtraction cannot
        // wrap.
        if (words.size() - 2 > StoreScript::kMaximumSteps)
        {
            reason = "more than " + std::to_string(StoreScript::kMaximumSteps) + " steps";
            return false;
        }
        std::vector<StoreStep> steps;
        for (size_t i = 2; i < words.size(); ++i)
        {
            StoreStep step;
            if (!ParseStep(words[i], step))
            {
                reason = "unknown step '" + words[i] + "'";
                return false;
            }
            steps.push_back(step);
        }
        // Lists are appended in file order, and a list's position is the number of the payment it
        // serves, counted from 0.
        script.outcomes[words[1]].push_back(std::move(steps));
    }
    else if (key == "request-fail")
    {
        const std::string text = RestAfter(line, 2);
        // RestAfter separates words at spaces and tabs only, while Words also splits at a vertical
        // tab or form feed, so three words do not guarantee a text.
        if (words.size() < 3 || text.empty())
        {
            reason = "expected 'request-fail ID TEXT'";
            return false;
        }
        // A later line for the same ID replaces the earlier text.
        script.requestFailures[words[1]] = text;
    }
    else if (key == "leftover")
    {
        if (words.size() != 3 || (words[2] != "purchased" && words[2] != "restored"))
        {
            reason = "expected 'leftover ID purchased|restored'";
            return false;
        }
        script.leftovers.emplace_back(words[1], words[2] == "purchased" ? 1 : 3);
    }
    else if (key == "delay")
    {
        long delay = 0;
        if (words.size() != 2 || !ParseInt(words[1], 1, StoreScript::kMaximumDelay, delay))
        {
            reason = "expected 'delay N' with N from 1 to " + std::to_string(StoreScript::kMaximumDelay);
            return false;
        }
        script.delay = static_cast<int>(delay);
    }
    else
    {
        reason = "unknown setting '" + key + "'";
        return false;
    }
    return true;
}
} // namespace

std::vector<StoreStep> StoreScript::StepsFor(const std::string& product, size_t payment) const
{
    // Outcomes are looked up first, so an outcome line takes effect even for an ID that no product
    // line names.
    const auto found = outcomes.find(product);
    if (found == outcomes.end() || found->second.empty())
    {
        if (products.count(product) == 0)
            return {{2, false}};
        return {{0, false}, {1, false}};
    }
    const std::vector<std::vector<StoreStep>>& lists = found->second;
    // With two lists, payments 0 and 1 take their own and payment 5 takes the second again. The
    // empty check above keeps size() - 1 from wrapping.
    return lists[payment < lists.size() ? payment : lists.size() - 1];
}

bool ParseStoreScript(const std::string& text, StoreScript& script, std::string& error)
{
    StoreScript parsed;
    size_t number = 0;
    size_t settings = 0;
    size_t begin = 0;
    // begin equals the size for an empty text or after a final newline; that turn sees an empty
    // line and leaves the loop.
    while (begin <= text.size())
    {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(begin, end - begin);
        begin = end + 1;
        ++number;
        // RestAfter does not trim a carriage return, so one left from a CRLF ending would become
        // part of a request-fail text.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // ParseInt works on a C string and would stop at a zero byte, ignoring whatever follows
        // it.
        if (line.find('\0') != std::string::npos)
        {
            error = "line " + std::to_string(number) + ": a zero byte";
            return false;
        }
        // The same white space the words are split at: a line of only a carriage return (a CRLF
        // file's blank line) or a vertical tab holds no words.
        const size_t first = line.find_first_not_of(" \t\r\v\f");
        if (first == std::string::npos || line[first] == '#')
        {
            if (end == text.size())
                break;
            continue;
        }
        // Blank lines and comments raise the line number but not this count. Setting 4096 is still
        // accepted, the next one refused.
        if (++settings > StoreScript::kMaximumLines)
        {
            error = "line " + std::to_string(number) + ": more than " + std::to_string(StoreScript::kMaximumLines) +
                    " settings";
            return false;
        }
        std::string reason;
        if (!ParseLine(line, parsed, reason))
        {
            error = "line " + std::to_string(number) + ": " + reason;
            return false;
        }
        if (end == text.size())
            break;
    }
    script = std::move(parsed);
    return true;
}

bool LoadStoreScript(const std::string& path, StoreScript& script, std::string& error)
{
    // Binary mode avoids line-end translation, so the size measured below matches the bytes that
    // are read.
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        error = path + ": cannot read";
        return false;
    }
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    file.seekg(0, std::ios::beg);
    // tellg gives -1 on failure, which must not reach the cast to size_t below.
    if (size < 0 || size > kMaximumFileBytes)
    {
        error = path + ": cannot read (not a file of at most 1 MB)";
        return false;
    }
    std::string text(static_cast<size_t>(size), '\0');
    // An empty file skips the read and parses as a script with the default settings.
    if (size > 0 && !file.read(text.data(), size))
    {
        error = path + ": cannot read";
        return false;
    }
    std::string reason;
    if (!ParseStoreScript(text, script, reason))
    {
        error = path + ": " + reason;
        return false;
    }
    return true;
}
} // namespace storekit
