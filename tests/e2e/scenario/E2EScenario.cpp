/*
 * Converts a scenario's text into what a test run needs, and judges the lines the run printed.
 * ConvertE2EScenario walks the steps once with a running frame number, so taps, drags and waits
 * become a timed touch script, while expectations, checkpoints, preferences and store answers are
 * collected beside it. After the run, FirstUnmetE2EExpectation moves through the output in step
 * order and returns the first step that fails. E2EStoreText merges store answers into a base text,
 * and E2EStartLoads measures loading times from the same kind of output.
 */
#include "e2e/scenario/E2EScenario.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace
{
// Sets value on success alone, so a caller's default survives a bad text. The whole text must be
// one finite number: "12x", "inf" and an empty text fail.
bool ParseNumber(const std::string& text, double& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const double parsed = std::strtod(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

// The '\r' lets text with Windows line endings read the same. A blank text returns early, because
// substr from npos would throw.
std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream stream(text);
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

std::string FormatPoint(double value)
{
    // "%g" gives up to six significant digits without trailing zeros: 480 becomes "480" and 512.5
    // stays "512.5". The longest such text fits the buffer easily.
    char text[32];
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}

// A design position: "<x> <y>" or a button's name from the positions file.
bool ResolvePoint(const std::string& text, const std::map<std::string, std::pair<double, double>>& positions,
                  double& x, double& y, std::string& why)
{
    const std::vector<std::string> words = Words(text);
    // Numbers are tried first, then the whole text is looked up as a name.
    if (words.size() == 2 && ParseNumber(words[0], x) && ParseNumber(words[1], y))
        return true;
    // Without a '/' the text is neither form. The empty reason tells the caller to answer with its
    // own usage text, while an unknown button brings its own message.
    if (text.find('/') == std::string::npos)
    {
        why = "";
        return false;
    }
    const auto found = positions.find(text);
    if (found == positions.end())
    {
        why = "no button '" + text + "' in the positions file";
        return false;
    }
    x = found->second.first;
    y = found->second.second;
    return true;
}

// The screen point of a design position, as the input script writes it.
std::string ScreenPoint(double x, double y)
{
    // The design origin lands on (480, 320) and y turns over: (-100, 50) becomes "380 270".
    return FormatPoint(x + 480.0) + ' ' + FormatPoint(320.0 - y);
}

// A drag holds its first point this long before it moves, past the buttons' press time, so a
// knob under it takes the press as held.
constexpr double kDragHoldSeconds = 0.2;
// Used when a drag has no "over" part; at 30 frames a second that makes 15 steps.
constexpr double kDragDefaultSeconds = 0.5;
} // namespace

// Names may repeat and may hold spaces. On a bad line the map is emptied, so a caller never works
// with part of the positions.
bool ParseE2EPositions(const std::string& text, std::map<std::string, std::pair<double, double>>& positions,
                       std::string& error)
{
    positions.clear();
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number)
    {
        line = Trim(line);
        if (line.empty() || line[0] == '#')
            continue;
        const std::vector<std::string> words = Words(line);
        double px = 0.0, py = 0.0;
        // The numbers are taken from the end of the line, because the name may be several words.
        // Three words at least leave one for the name.
        if (words.size() < 3 || !ParseNumber(words[words.size() - 2], px) || !ParseNumber(words.back(), py))
        {
            error = "positions line " + std::to_string(number) + ": expected '<name> <x> <y>'";
            positions.clear();
            return false;
        }
        // The name is what stands before the two numbers, spaces and all.
        std::string name = line;
        // Each turn cuts the last word off, and the Trim removes the blanks before it. "Menu/Big
        // Map  10 20" becomes "Menu/Big Map  10" and then "Menu/Big Map".
        for (int k = 0; k < 2; ++k)
            name = Trim(name.substr(0, name.find_last_of(" \t")));
        // emplace leaves an existing entry alone, so the first line with a name wins.
        positions.emplace(name, std::make_pair(px, py));
    }
    return true;
}

// Each step writes its events at the current frame and moves that number past them, so events come
// out in time order. Steps that only check or configure take no frames. Any error clears the input
// and names the line.
bool ConvertE2EScenario(const std::string& text, const std::map<std::string, std::pair<double, double>>& positions,
                        double frameTime, E2EInput& input, std::string& error)
{
    input = E2EInput();
    // Written as a negation so that NaN is refused too; the frame time is a divisor below.
    if (!(frameTime > 0.0))
    {
        error = "the frame time must be above 0";
        return false;
    }
    std::ostringstream script;
    // The frame at which the next step's first event will happen.
    long frame = 1;
    std::string stage = "start";
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number)
    {
        line = Trim(line);
        if (line.empty())
            continue;
        // Must come before the test for a single '#', which would take the line for a stage name.
        // A '##' line is skipped and a '# name' line starts a stage; a bare '#' keeps the current
        // one.
        if (line.rfind("##", 0) == 0)
            continue;
        if (line[0] == '#')
        {
            const std::string name = Trim(line.substr(1));
            if (!name.empty())
                stage = name;
            continue;
        }
        const size_t space = line.find(' ');
        const std::string word = line.substr(0, space);
        const std::string rest = space == std::string::npos ? std::string() : Trim(line.substr(space + 1));
        auto fail = [&](const std::string& why) {
            error = "scenario line " + std::to_string(number) + ": " + why;
            input = E2EInput();
            return false;
        };
        if (word == "wait")
        {
            double seconds = 0.0;
            if (!ParseNumber(rest, seconds) || seconds < 0.0)
                return fail("expected 'wait <seconds>'");
            // Rounds to the nearest frame: 1 second at 0.033333 is 30 frames, and a wait under
            // half a frame adds none.
            frame += std::lround(seconds / frameTime);
        }
        else if (word == "tap")
        {
            double x = 0.0, y = 0.0;
            std::string why;
            if (!ResolvePoint(rest, positions, x, y, why))
                return fail(why.empty() ? "expected 'tap <panel>/<button>' or 'tap <x> <y>'" : why);
            // A tap at frame 10 goes down at 10 and lifts at 12, and the next step begins at 13,
            // so two taps in a row do not overlap.
            script << frame << " touch began 0 " << ScreenPoint(x, y) << '\n';
            script << frame + 2 << " touch ended 0\n";
            frame += 3;
        }
        else if (word == "drag")
        {
            // drag <panel>/<button>|<x> <y> to <x> <y> [over <seconds>]: the touch goes down, holds,
            // moves in even steps over the time given and lifts two frames after the last step.
            const char* usage = "expected 'drag <panel>/<button>|<x> <y> to <x> <y> [over <seconds>]'";
            // Takes the last " to ", so a button's name may contain one itself.
            const size_t to = rest.rfind(" to ");
            if (to == std::string::npos)
                return fail(usage);
            double fromX = 0.0, fromY = 0.0, toX = 0.0, toY = 0.0, seconds = kDragDefaultSeconds;
            std::string why;
            if (!ResolvePoint(Trim(rest.substr(0, to)), positions, fromX, fromY, why))
                return fail(why.empty() ? usage : why);
            const std::vector<std::string> words = Words(rest.substr(to + 4));
            // The sizes are tested before the words are indexed. Four words are the form with
            // "over", whose time must be above 0.
            if ((words.size() != 2 && words.size() != 4) || !ParseNumber(words[0], toX) || !ParseNumber(words[1], toY) ||
                (words.size() == 4 && (words[2] != "over" || !ParseNumber(words[3], seconds) || !(seconds > 0.0))))
                return fail(usage);
            script << frame << " touch began 0 " << ScreenPoint(fromX, fromY) << '\n';
            // The lower bounds of 1 keep at least one frame of hold and one step, whatever the
            // frame time, so the division below is not by 0. At frame 10 and 30 frames a second
            // the hold ends at 16, the 15 moves fall on 17 to 31, the touch lifts at 33 and the
            // next step begins at 34.
            const long moved = frame + std::max(1L, std::lround(kDragHoldSeconds / frameTime));
            const long steps = std::max(1L, std::lround(seconds / frameTime));
            for (long step = 1; step <= steps; ++step)
            {
                // Runs from 1/steps to 1, so the last move arrives at the target.
                const double t = static_cast<double>(step) / static_cast<double>(steps);
                script << moved + step << " touch moved 0 " << ScreenPoint(fromX + (toX - fromX) * t, fromY + (toY - fromY) * t)
                       << '\n';
            }
            script << moved + steps + 2 << " touch ended 0\n";
            frame = moved + steps + 3;
        }
        else if (word == "expect" || word == "absent" || word == "once")
        {
            if (rest.empty())
                return fail("expected '" + word + " <probe text>'");
            E2EExpectation expectation;
            expectation.kind = word == "expect"   ? E2EExpectation::kExpect
                               : word == "absent" ? E2EExpectation::kAbsent
                                                  : E2EExpectation::kOnce;
            expectation.line = number;
            expectation.stage = stage;
            expectation.text = rest;
            input.expectations.push_back(expectation);
        }
        else if (word == "state")
        {
            const std::vector<std::string> words = Words(rest);
            // Conditions come in threes: "energy > 10 gold = 5" is two of them. The first becomes
            // the expectation and the others go into its 'also' list, so all must hold on one and
            // the same output line.
            if (words.empty() || words.size() % 3 != 0)
                return fail("expected 'state <field> =|<|>|+|- <number>'");
            E2EExpectation expectation;
            for (size_t at = 0; at < words.size(); at += 3)
            {
                E2EExpectation condition;
                // The length test comes first: a two-character operator such as ">=" would
                // otherwise pass on its first character.
                if (words[at + 1].size() != 1 || std::string("=<>+-").find(words[at + 1][0]) == std::string::npos ||
                    !ParseNumber(words[at + 2], condition.value))
                    return fail("expected 'state <field> =|<|>|+|- <number>'");
                condition.kind = E2EExpectation::kState;
                condition.line = number;
                condition.stage = stage;
                condition.text = words[at];
                condition.op = words[at + 1][0];
                if (at == 0)
                    expectation = condition;
                else
                    expectation.also.push_back(condition);
            }
            input.expectations.push_back(expectation);
        }
        else if (word == "store")
        {
            const std::vector<std::string> words = Words(rest);
            // E2EStoreText takes the second word of these lines without checking, so it depends on
            // this test.
            if (words.size() < 3 || words[0] != "outcome")
                return fail("expected 'store outcome <id> <step>...'");
            input.storeLines.push_back(rest);
        }
        else if (word == "known")
        {
            if (rest.empty())
                return fail("expected 'known <text>'");
            input.knownErrors.push_back(rest);
        }
        else if (word == "checkpoint")
        {
            const std::vector<std::string> words = Words(rest);
            // The name becomes a file name: nothing that could leave the goldens' folder.
            const bool named = !words.empty() && words[0].find_first_not_of("abcdefghijklmnopqrstuvwxyz"
                                                                            "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_") ==
                                                     std::string::npos;
            if (!named || words.size() > 2 || (words.size() == 2 && words[1] != "golden"))
                return fail("expected 'checkpoint <name> [golden]' (a name of letters, digits, '-' and '_')");
            // Names must differ because each becomes a file name; a repeat would make two
            // checkpoints share one file.
            for (const E2ECheckpoint& earlier : input.checkpoints)
                if (earlier.name == words[0])
                    return fail("checkpoint '" + words[0] + "' stands at line " + std::to_string(earlier.line) +
                                " already");
            // The last frame before the next step's events, which may already change the screen.
            input.checkpoints.push_back({words[0], number, stage, frame > 1 ? frame - 1 : 1, words.size() == 2});
        }
        else if (word == "pref")
        {
            const size_t typeEnd = rest.find(' ');
            const std::string type = rest.substr(0, typeEnd);
            const std::string afterType = typeEnd == std::string::npos ? std::string() : Trim(rest.substr(typeEnd));
            const size_t keyEnd = afterType.find(' ');
            const std::string key = afterType.substr(0, keyEnd);
            const std::string value = keyEnd == std::string::npos ? std::string() : Trim(afterType.substr(keyEnd));
            double number = 0.0;
            // A string accepts any value, even none. An int must be a whole number, so "1.5" is
            // refused there but fits a float.
            const bool typed = type == "string" || ((type == "int" || type == "float") && ParseNumber(value, number) &&
                                                    (type == "float" || number == std::floor(number)));
            if (key.empty() || !typed)
                return fail("expected 'pref int|float|string <key> <value>'");
            input.preferences.push_back({type, key, value});
        }
        else if (word == "saved" || word == "stored")
        {
            E2EPrefsCheck check;
            std::string why;
            if (!ParseE2EPrefsStep(word, rest, number, check, why))
                return fail(why);
            input.prefsChecks.push_back(check);
        }
        else if (word == "preconditions" && rest.empty())
            input.preconditions = true;
        else
            return fail("unknown step '" + word + "'");
    }
    input.inputScript = script.str();
    // The frame after the last event, with closing waits counted in: a scenario of one tap gives
    // 4.
    input.frames = frame;
    return true;
}

// Base lines that answer an id the scenario also answers are dropped, and the scenario's lines
// follow at the end in their own order. Several scenario lines for one id all stay, since the
// filter runs over the base text alone.
std::string E2EStoreText(const std::string& base, const std::vector<std::string>& storeLines)
{
    std::vector<std::string> answered;
    for (const std::string& line : storeLines)
        answered.push_back(Words(line)[1]);
    std::string text;
    std::istringstream lines(base);
    for (std::string line; std::getline(lines, line);)
    {
        const std::vector<std::string> words = Words(line);
        bool replaced = false;
        for (const std::string& id : answered)
            replaced = replaced || (words.size() >= 2 && words[0] == "outcome" && words[1] == id);
        if (!replaced)
            text += line + "\n";
    }
    for (const std::string& line : storeLines)
        text += line + "\n";
    return text;
}

// The pieces between the stars must occur in the line in order and without overlap, each taken at
// its first possible place. Nothing is tied to the line's start or end, so a text without a star
// is a plain substring search, and an empty text holds for any line.
bool E2ELineHolds(const std::string& line, const std::string& text)
{
    size_t at = 0;
    size_t start = 0;
    while (start <= text.size())
    {
        const size_t star = text.find('*', start);
        std::string part = text.substr(start, star == std::string::npos ? std::string::npos : star - start);
        // The spaces beside a star belong to it: "own 1 * slot 0" holds "own 1 slot 0".
        if (start > 0)
            part.erase(0, part.find_first_not_of(' ') == std::string::npos ? part.size() : part.find_first_not_of(' '));
        // For a piece of blanks alone the search gives npos, and adding 1 wraps it to 0, so the
        // whole piece is erased.
        if (star != std::string::npos)
            part.erase(part.find_last_not_of(' ') + 1);
        if (!part.empty())
        {
            const size_t found = line.find(part, at);
            if (found == std::string::npos)
                return false;
            // The next search starts behind this piece, so "a*a" needs two separate letters.
            at = found + part.size();
        }
        if (star == std::string::npos)
            break;
        start = star + 1;
    }
    return true;
}

namespace
{
constexpr const char* kStatePrefix = "probe: state ";

// The state line's fields by name; "energy E/M" gives energy and energyMaximum, booleans 1 and 0.
bool StateFields(const std::string& line, std::map<std::string, double>& fields)
{
    // The prefix may stand anywhere in the line, so text in front of it does no harm.
    const size_t at = line.find(kStatePrefix);
    if (at == std::string::npos)
        return false;
    const std::vector<std::string> words = Words(line.substr(at + std::strlen(kStatePrefix)));
    fields.clear();
    // Words are read in pairs of name and value, and a last name without a value is ignored.
    for (size_t i = 0; i + 1 < words.size(); i += 2)
    {
        std::string value = words[i + 1];
        const size_t slash = value.find('/');
        double number = 0.0;
        // "energy 12/30" sets energyMaximum to 30 and then goes on with "12" as energy. A value
        // that is neither a number nor a boolean leaves its field out, and a condition on that
        // field then fails.
        if (slash != std::string::npos)
        {
            if (ParseNumber(value.substr(slash + 1), number))
                fields[words[i] + "Maximum"] = number;
            value = value.substr(0, slash);
        }
        if (value == "true" || value == "false")
            fields[words[i]] = value == "true" ? 1.0 : 0.0;
        else if (ParseNumber(value, number))
            fields[words[i]] = number;
    }
    return true;
}

std::string Describe(const E2EExpectation& expectation)
{
    if (expectation.kind != E2EExpectation::kState)
        return expectation.text;
    std::string text = "state";
    auto add = [&text](const E2EExpectation& condition) {
        char value[32];
        std::snprintf(value, sizeof(value), "%g", condition.value);
        text += " " + condition.text + " " + condition.op + " " + value;
    };
    add(expectation);
    for (const E2EExpectation& condition : expectation.also)
        add(condition);
    return text;
}

// Whether the state line's fields meet the condition, '+' and '-' against the line before it.
bool StateHolds(const E2EExpectation& condition, const std::map<std::string, double>& fields,
                const std::map<std::string, double>& before, bool haveBefore)
{
    // A field the line does not have fails the condition whatever the operator is.
    const auto field = fields.find(condition.text);
    if (field == fields.end())
        return false;
    const double v = field->second;
    if (condition.op != '+' && condition.op != '-')
        return condition.op == '=' ? v == condition.value : condition.op == '>' ? v > condition.value : v < condition.value;
    const auto previous = before.find(condition.text);
    // The change must match exactly, so "+ 0" means unchanged. Without an earlier state line, or
    // without the field in it, a relative condition cannot hold.
    return haveBefore && previous != before.end() &&
           v == previous->second + (condition.op == '+' ? condition.value : -condition.value);
}

// The first state line from 'from' on that meets the step; -1 when none.
long FindState(const E2EExpectation& step, const std::vector<std::string>& lines, size_t from)
{
    std::map<std::string, double> before, fields;
    bool haveBefore = false;
    // Starts at 0 and not at 'from', so that the first line allowed to match already has a
    // predecessor. With state lines at 3 (energy 10) and 7 (energy 13) and 'from' at 5, "energy +
    // 3" matches at 7.
    for (size_t i = 0; i < lines.size(); ++i)
    {
        if (!StateFields(lines[i], fields))
            continue;
        if (i >= from && StateHolds(step, fields, before, haveBefore) &&
            std::all_of(step.also.begin(), step.also.end(), [&](const E2EExpectation& condition) {
                return StateHolds(condition, fields, before, haveBefore);
            }))
            return static_cast<long>(i);
        // Every state line that does not match becomes the new predecessor, so a relative step
        // sees the change between two neighbouring state lines and not a sum over several.
        before = fields;
        haveBefore = true;
    }
    return -1;
}
} // namespace

bool E2EStateFields(const std::string& line, std::map<std::string, double>& fields)
{
    return StateFields(line, fields);
}

// Returns the index of the step that fails, or -1 when all hold, and sets the reason only on
// failure. Expect and state steps are ordered: each searches from behind the line the previous one
// matched. An absent step waits until the next ordered step fixes the end of its window.
int FirstUnmetE2EExpectation(const std::vector<E2EExpectation>& expectations, const std::vector<std::string>& lines,
                             std::string& why)
{
    size_t from = 0;              // where the next ordered step is looked for
    std::vector<size_t> pending;  // absent steps waiting for the end of their window
    // Checks the waiting absent steps against the lines from 'from' up to, but not including,
    // 'end'. The earliest step with a hit is the one reported, even if another step's line comes
    // sooner.
    auto checkAbsent = [&](size_t end) -> int {
        for (size_t index : pending)
            for (size_t i = from; i < end && i < lines.size(); ++i)
                if (E2ELineHolds(lines[i], expectations[index].text))
                {
                    why = "unexpected " + lines[i];
                    return static_cast<int>(index);
                }
        pending.clear();
        return -1;
    };
    for (size_t index = 0; index < expectations.size(); ++index)
    {
        const E2EExpectation& step = expectations[index];
        if (step.kind == E2EExpectation::kAbsent)
        {
            pending.push_back(index);
            continue;
        }
        if (step.kind == E2EExpectation::kOnce)
        {
            size_t count = 0;
            // Counts over the whole output, whatever 'from' is, and leaves the waiting absent
            // steps waiting.
            for (const std::string& line : lines)
                count += E2ELineHolds(line, step.text) ? 1 : 0;
            if (count != 1)
            {
                why = std::to_string(count) + " lines with " + step.text + ", expected exactly one";
                return static_cast<int>(index);
            }
            continue;
        }
        long found = -1;
        if (step.kind == E2EExpectation::kState)
            found = FindState(step, lines, from);
        else
            for (size_t i = from; i < lines.size() && found < 0; ++i)
                if (E2ELineHolds(lines[i], step.text))
                    found = static_cast<long>(i);
        // Must run before 'from' moves, since the window starts there. If the ordered step was not
        // found, the window reaches to the end, so an unexpected line is reported ahead of the
        // missing one.
        const int absent = checkAbsent(found < 0 ? lines.size() : static_cast<size_t>(found));
        if (absent >= 0)
            return absent;
        if (found < 0)
        {
            why = "missing " + Describe(step);
            return static_cast<int>(index);
        }
        // One line cannot satisfy two ordered steps; two equal expect steps need two lines.
        from = static_cast<size_t>(found) + 1;
    }
    // Absent steps after the last ordered one cover the rest of the output.
    return checkAbsent(lines.size());
}

// Pairs each start press with the next line that turns the loading panel off. The two vectors run
// in parallel, and lines beyond the shorter one are ignored.
std::vector<E2EStartLoad> E2EStartLoads(const std::vector<std::string>& lines, const std::vector<double>& lineSeconds)
{
    std::vector<E2EStartLoad> loads;
    const std::string stamp = "probe: frame ";
    long frame = -1;
    long pressFrame = -1;
    // An index past the last line means that no press is waiting.
    size_t pressed = lines.size();
    for (size_t i = 0; i < lines.size() && i < lineSeconds.size(); ++i)
    {
        const std::string& line = lines[i];
        if (line.rfind(stamp, 0) == 0)
        {
            char* end = nullptr;
            const long number = std::strtol(line.c_str() + stamp.size(), &end, 10);
            // A stamp counts only if digits were read and nothing follows them; otherwise the
            // frame is unknown, -1, until the next stamp.
            frame = *end == '\0' && end != line.c_str() + stamp.size() ? number : -1;
        }
        else if (line.rfind("probe: press ", 0) == 0 && line.find(" on Menu/Start") != std::string::npos)
        {
            // A second press before the panel goes off replaces the first, so the time runs from
            // the latest.
            pressed = i;
            pressFrame = frame;
        }
        else if (pressed < lines.size() && line.rfind("probe: panel Loading Screen", 0) == 0 &&
                 line.find(" off") != std::string::npos)
        {
            E2EStartLoad load;
            // A press at 12.5 seconds and the panel off at 14.0 give 1500 milliseconds. The frame
            // count is -1 if either frame is unknown or the numbers ran backwards.
            load.milliseconds = (lineSeconds[i] - lineSeconds[pressed]) * 1000.0;
            load.frames = pressFrame >= 0 && frame >= pressFrame ? frame - pressFrame : -1;
            loads.push_back(load);
            // Uses the press up, so a further panel line does not count as another load.
            pressed = lines.size();
        }
    }
    return loads;
}
