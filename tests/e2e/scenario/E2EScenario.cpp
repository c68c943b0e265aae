#include "e2e/scenario/E2EScenario.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace
{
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

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::string FormatPoint(double value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}
} // namespace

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
        std::istringstream words(line);
        std::string name, x, y, extra;
        double px = 0.0, py = 0.0;
        if (!(words >> name >> x >> y) || (words >> extra) || !ParseNumber(x, px) || !ParseNumber(y, py))
        {
            error = "positions line " + std::to_string(number) + ": expected '<name> <x> <y>'";
            positions.clear();
            return false;
        }
        positions[name] = {px, py};
    }
    return true;
}

bool ConvertE2EScenario(const std::string& text, const std::map<std::string, std::pair<double, double>>& positions,
                        double frameTime, E2EInput& input, std::string& error)
{
    input = E2EInput();
    if (!(frameTime > 0.0))
    {
        error = "the frame time must be above 0";
        return false;
    }
    std::ostringstream script;
    long frame = 1;
    std::string stage = "start";
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number)
    {
        line = Trim(line);
        if (line.empty())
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
            frame += std::lround(seconds / frameTime);
        }
        else if (word == "tap")
        {
            double x = 0.0, y = 0.0;
            std::istringstream words(rest);
            std::string first, second, extra;
            words >> first >> second;
            if (!second.empty())
            {
                if ((words >> extra) || !ParseNumber(first, x) || !ParseNumber(second, y))
                    return fail("expected 'tap <panel>/<button>' or 'tap <x> <y>'");
            }
            else
            {
                const auto found = positions.find(first);
                if (first.find('/') == std::string::npos)
                    return fail("expected 'tap <panel>/<button>' or 'tap <x> <y>'");
                if (found == positions.end())
                    return fail("no button '" + first + "' in the positions file");
                x = found->second.first;
                y = found->second.second;
            }
            script << frame << " touch began 0 " << FormatPoint(x + 480.0) << ' ' << FormatPoint(320.0 - y) << '\n';
            script << frame + 2 << " touch ended 0\n";
            frame += 3;
        }
        else if (word == "expect")
        {
            if (rest.empty())
                return fail("expected 'expect <probe text>'");
            input.expectations.push_back({number, stage, rest});
        }
        else
            return fail("unknown step '" + word + "'");
    }
    input.inputScript = script.str();
    input.frames = frame;
    return true;
}

int FirstMissingE2EExpectation(const std::vector<E2EExpectation>& expectations, const std::vector<std::string>& lines)
{
    size_t next = 0;
    for (const std::string& line : lines)
        if (next < expectations.size() && line.find(expectations[next].text) != std::string::npos)
            ++next;
    return next == expectations.size() ? -1 : static_cast<int>(next);
}
