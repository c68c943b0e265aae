#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

// A scenario of the end-to-end run, one step a line ('#' starts a comment; a comment line names
// the stage of the lines after it):
//   wait <seconds>                 let that much game time pass
//   tap <panel>/<button>           a tap on a named button (its design position from the positions file)
//   tap <x> <y>                    a tap at a design position
//   expect <probe text>            a line the run must print, after the ones expected before it
// A tap is a touch that begins at frame f and ends at f + 2, inside the press rule, so the button
// fires on release.
struct E2EExpectation
{
    int line = 0;
    std::string stage;
    std::string text;
};

struct E2EInput
{
    std::string inputScript; // the player's --input text
    std::vector<E2EExpectation> expectations;
    long frames = 0; // the frame of the last event or wait
};

// Design positions by "<panel>/<button>": one "<name> <x> <y>" a line.
bool ParseE2EPositions(const std::string& text, std::map<std::string, std::pair<double, double>>& positions,
                       std::string& error);

// The screen is 960 x 640 points at scale 1: design (x, y) is point (x + 480, 320 - y).
bool ConvertE2EScenario(const std::string& text, const std::map<std::string, std::pair<double, double>>& positions,
                        double frameTime, E2EInput& input, std::string& error);

// The first expectation that the output's lines, in order, do not hold as a subsequence (a line
// holds an expectation when it contains its text); -1 when all are met.
int FirstMissingE2EExpectation(const std::vector<E2EExpectation>& expectations, const std::vector<std::string>& lines);
