/*
 * Judges a run by the lines it printed and the preferences it left, printing each failure under
 * its stage. The content and preferences checks compare against facts from the game's own tables,
 * read through one shared function, so unreadable tables fail whichever check asks. A scenario
 * that asks for neither check never triggers that read. The start load report only prints timings
 * and cannot fail a run.
 */
#include "e2e/driver/E2EChecks.h"

#include "e2e/driver/E2EGameAssembly.h"
#include "e2e/scenario/E2EContent.h"
#include "e2e/scenario/E2EPrefs.h"

#include <cstdio>

namespace
{
// Read once for both checks: a new game loads its tables once.
const E2EContentFacts* Facts(std::string& error)
{
    static E2EContentFacts facts;
    static std::string failure;
    static bool read = false;
    if (!read)
    {
        // Set before the read, so a failed read is not tried again and the second check gets the
        // same reason.
        read = true;
        if (!E2EReadContentFacts(facts, failure) && failure.empty())
            failure = "the game's tables could not be read";
    }
    error = failure;
    return failure.empty() ? &facts : nullptr;
}

bool Report(const char* stage, const std::vector<std::string>& failures)
{
    for (const std::string& failure : failures)
        std::printf("e2e: FAIL at %s: %s\n", stage, failure.c_str());
    // An empty list is a pass, so callers return this result directly.
    return failures.empty();
}

// The id of the probe's start line "probe: device <id> platform ...".
std::string DeviceId(const std::vector<std::string>& lines)
{
    // The id runs from the prefix's end to the next space: in "probe: device ab12 platform x" the
    // prefix is 14 characters and the space is at 18, giving "ab12".
    const std::string prefix = "probe: device ";
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0)
            return line.substr(prefix.size(), line.find(' ', prefix.size()) - prefix.size());
    return std::string();
}
} // namespace

bool E2ECheckContent(const E2EInput& input, const std::vector<std::string>& lines, double runSeconds)
{
    if (!input.preconditions)
        return true;
    std::string error;
    const E2EContentFacts* facts = Facts(error);
    if (facts == nullptr)
        return Report("content", {error});
    return Report("content", E2EContentFailures(*facts, lines, runSeconds));
}

bool E2ECheckPrefs(const E2EInput& input, const std::vector<std::string>& lines, const std::string& prefsPath)
{
    if (input.prefsChecks.empty())
        return true;
    std::string error;
    const E2EContentFacts* facts = Facts(error);
    if (facts == nullptr)
        return Report("prefs", {error});
    E2EPrefsContext context;
    context.prefsPath = prefsPath;
    context.slotKey = facts->slotKey;
    context.keyText = DeviceId(lines);
    context.newGameTree = facts->newGameTree;
    context.decipher = E2EDecipher;
    // Without a key no ciphered value could be read, so the steps are not tried.
    if (context.keyText.empty())
        return Report("prefs", {"no probe device line gives the cipher's key"});
    return Report("prefs", E2EPrefsFailures(input.prefsChecks, context));
}

void E2EReportStartLoads(const std::vector<std::string>& lines, const std::vector<double>& lineSeconds)
{
    for (const E2EStartLoad& load : E2EStartLoads(lines, lineSeconds))
    {
        // A negative count means that no frame count is known, so only the wall time is printed.
        if (load.frames >= 0)
            std::printf("e2e: start press to the loading screen's removal: %.0f ms wall, %ld frames\n",
                        load.milliseconds, load.frames);
        else
            std::printf("e2e: start press to the loading screen's removal: %.0f ms wall\n", load.milliseconds);
    }
}
