#pragma once

#include "e2e/scenario/E2EPrefs.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

// A scenario of the end-to-end run, one step a line ('#' starts a comment; a comment line names
// the stage of the lines after it, one that starts with "##" is a remark only):
//   wait <seconds>                 let that much game time pass
//   tap <panel>/<button>           a tap on a named button (its design position from the positions file)
//   tap <x> <y>                    a tap at a design position
//   drag <panel>/<button>|<x> <y> to <x> <y> [over <seconds>]
//                                  a touch that goes down there, holds 0.2 s (past the press
//                                  time, so a knob takes it as held), moves to the design point
//                                  in a step a frame over the seconds (0.5 by default) and lifts
//                                  two frames after the last step
//   expect <probe text>            a line the run must print, after the ones expected before it;
//                                  '*' in the text stands for any run of characters
//   absent <probe text>            no such line between the lines of the expectations around it
//   once <probe text>              exactly one such line in the whole run
//   state <field> <op> <number>... a state line after the last expected one whose field holds:
//                                  op '=', '>' or '<' against the number, '+' or '-' by that much
//                                  from the field in the state line before it; each further
//                                  field, op and number must hold in that same line
//   pref int|float|string <key> <value>   a preference written before the run
//   known <text>                   an error entry holding the text is a known fault, reported
//                                  with the verdict instead of failing the run
//   store outcome <id> <step>...   the payment service's answers for that product in this run,
//                                  in place of the bundle's store file's
//   include <file>                 the steps of another scenario file of the same folder (the
//                                  driver reads it in; the conversion sees the steps)
//   saved <path> = <text>          after the run, slot 0's saved entry at the path (names joined
//                                  by '/') holds the text; the slot must be stored, decipher under
//                                  the probe's device id and be a well-formed tree
//   saved <path> +|- <number>      ... holds the number a new game saves there, raised or lowered
//                                  by that much
//   stored <key> int               after the run, the preference is an integer
//   stored <key> = <number>        ... that integer
//   preconditions                  the content a new player's run relies on (the tables and the
//                                  probe's first state lines) is checked before the stages
//   checkpoint <name> [golden]     the last frame captured at or before this point must hold more
//                                  than one colour and differ from the previous checkpoint's
//                                  (see E2EFrames.h); with golden it must also match the golden
//                                  frame <name>.png. Names are letters, digits, '-' and '_'.
// A tap is a touch that begins at frame f and ends at f + 2, inside the press rule, so the button
// fires on release.
struct E2EExpectation
{
    enum Kind
    {
        kExpect,
        kAbsent,
        kOnce,
        kState,
    };
    Kind kind = kExpect;
    int line = 0;
    std::string stage;
    std::string text; // the probe text, or the state field
    char op = '=';
    double value = 0.0;
    // More conditions of a state step, which the same state line must meet.
    std::vector<E2EExpectation> also = {};
};

struct E2ECheckpoint
{
    std::string name;
    int line = 0;
    std::string stage;
    long frame = 0; // the input script's frame the checkpoint stands at
    bool golden = false;
};

struct E2EPreference
{
    std::string type; // "int", "float" or "string"
    std::string key;
    std::string value;
};

struct E2EInput
{
    std::string inputScript; // the player's --input text
    std::vector<E2EExpectation> expectations;
    std::vector<E2EPreference> preferences;
    std::vector<std::string> knownErrors;
    std::vector<std::string> storeLines; // "outcome <id> <step>..."
    std::vector<E2EPrefsCheck> prefsChecks;
    bool preconditions = false;
    std::vector<E2ECheckpoint> checkpoints;
    long frames = 0; // the frame of the last event or wait
};

// Design positions by "<panel>/<button>": one "<name> <x> <y>" a line (the name may hold spaces).
bool ParseE2EPositions(const std::string& text, std::map<std::string, std::pair<double, double>>& positions,
                       std::string& error);

// The payment service's text: the base file's lines with the outcomes of every product the
// scenario answers for replaced by the scenario's.
std::string E2EStoreText(const std::string& base, const std::vector<std::string>& storeLines);

// The screen is 960 x 640 points at scale 1: design (x, y) is point (x + 480, 320 - y).
bool ConvertE2EScenario(const std::string& text, const std::map<std::string, std::pair<double, double>>& positions,
                        double frameTime, E2EInput& input, std::string& error);

// Whether the line holds the text, where '*' in the text stands for any run of characters.
bool E2ELineHolds(const std::string& line, const std::string& text);

// The fields of a "probe: state" line by name ("energy E/M" gives energy and energyMaximum,
// booleans 1 and 0); false when the line is no state line.
bool E2EStateFields(const std::string& line, std::map<std::string, double>& fields);

// The first expectation the output's lines do not meet, with why ("missing <text>", "unexpected
// <line>", ...); -1 when all are met. Expect and state steps are met as an ordered subsequence.
int FirstUnmetE2EExpectation(const std::vector<E2EExpectation>& expectations, const std::vector<std::string>& lines,
                             std::string& why);

// One press of the title's start button and the removal of the loading screen that follows: the
// wall time between the two lines' arrivals, and the frames between the frames the probe printed
// them in (the number of its "probe: frame N" line before them; -1 when there is none).
struct E2EStartLoad
{
    double milliseconds = 0.0;
    long frames = -1;
};

// Every start press that a loading screen's removal follows in the output; lineSeconds holds when
// each line arrived.
std::vector<E2EStartLoad> E2EStartLoads(const std::vector<std::string>& lines, const std::vector<double>& lineSeconds);
