/*
 * Turns a text script into a list of timed events and later plays them into the simulated device.
 * Load reads a file and hands its text to Parse, which takes each line through SplitWords and
 * ParseLine, then checks the rules that span lines: frame order, fingers down, and a pause left
 * open. DeliverThrough takes a frame number and passes each due event to Deliver, which picks the
 * device part for its kind. Delivery keeps a cursor and a map from finger ids to live touches; a
 * successful Parse resets both.
 */
#include "Platform/UIKit/InputScript.h"

#include "Platform/Device/SimulatedLocationManager.h"
#include "Platform/Device/SimulatedMotionManager.h"
#include "Platform/Device/SimulatedTouch.h"
#include "Platform/UIKit/SimulatedApplication.h"
#include "Platform/UIKit/SimulatedKeyboard.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/UTF8Conversion.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string_view>
#include <system_error>

namespace
{
// One row ties the kind words of a line to the event kind and the values that follow. A new
// numeric kind needs a row and a case in Deliver; valueCount may not exceed the five slots of
// InputScriptEvent::values.
struct KindSyntax
{
    const char* word;
    const char* subword; // null: the kind has no second word
    int kind;
    bool finger;
    int valueCount; // after the finger
    const char* valueNames;
};

// Rows that share a first word must all have a second word, because FindKind returns at once on a
// row without one. The keyboard lines have no row: their text is free-form and ParseKeyboardLine
// reads them.
constexpr KindSyntax kKinds[] = {
    {"touch", "began", kInputTouchBegan, true, 2, "finger x y"},
    {"touch", "moved", kInputTouchMoved, true, 2, "finger x y"},
    {"touch", "stationary", kInputTouchStationary, true, 0, "finger"},
    {"touch", "ended", kInputTouchEnded, true, 0, "finger"},
    {"touch", "cancelled", kInputTouchCancelled, true, 0, "finger"},
    {"accelerometer", nullptr, kInputAccelerometer, false, 3, "x y z"},
    {"gyro", "rotationRate", kInputGyroRotationRate, false, 3, "x y z"},
    {"gyro", "rotationRateUnbiased", kInputGyroRotationRateUnbiased, false, 3, "x y z"},
    {"gyro", "attitude", kInputGyroAttitude, false, 4, "x y z w"},
    {"gyro", "gravity", kInputGyroGravity, false, 3, "x y z"},
    {"gyro", "userAcceleration", kInputGyroUserAcceleration, false, 3, "x y z"},
    {"location", nullptr, kInputLocation, false, 5, "latitude longitude altitude horizontalAccuracy verticalAccuracy"},
    {"heading", nullptr, kInputHeading, false, 5, "magnetic true x y z"},
    {"pause", nullptr, kInputPause, false, 0, ""},
    {"resume", nullptr, kInputResume, false, 0, ""},
    {"memorywarning", nullptr, kInputMemoryWarning, false, 0, ""},
};

// The words of one line, the comment cut off.
std::vector<std::string_view> SplitWords(std::string_view line)
{
    const size_t comment = line.find('#');
    if (comment != std::string_view::npos)
        line = line.substr(0, comment);
    // The words are views into the line, not copies: they live only as long as the script text,
    // and ParseKeyboardLine relies on this to find its place in the line.
    std::vector<std::string_view> words;
    size_t at = 0;
    while (at < line.size())
    {
        const size_t start = line.find_first_not_of(" \t\r\v\f", at);
        if (start == std::string_view::npos)
            break;
        size_t end = line.find_first_of(" \t\r\v\f", start);
        if (end == std::string_view::npos)
            end = line.size();
        words.push_back(line.substr(start, end - start));
        at = end;
    }
    return words;
}

// A token as an error line quotes it: at most kQuotedBytes of it (cut at a character's start),
// control bytes as \xNN, and the whole length when it was cut, so a huge or binary token makes
// one short line.
constexpr size_t kQuotedBytes = 80;

std::string Quoted(std::string_view word)
{
    size_t shown = std::min(word.size(), kQuotedBytes);
    // Steps back while the first byte left out is a UTF-8 continuation byte (10xxxxxx). In a
    // 100-byte word whose bytes 79 and 80 form one character, shown goes from 80 to 79, so the
    // character is dropped whole.
    while (shown > 0 && shown < word.size() && (static_cast<unsigned char>(word[shown]) & 0xC0) == 0x80)
        --shown;
    std::string text = "'";
    for (const char c : word.substr(0, shown))
    {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
        {
            static const char kHex[] = "0123456789abcdef";
            text += "\\x";
            text += kHex[byte >> 4];
            text += kHex[byte & 0x0F];
        }
        else
            text += c;
    }
    text += "'";
    if (shown < word.size())
        text += "... (" + std::to_string(word.size()) + " bytes)";
    return text;
}

// Accepts the word only if all of it is a decimal integer in the range. from_chars takes no '+',
// so "+5" fails; "12a" fails because end stops before the last byte. A number too big for long
// gives an error code. value is written only on success.
bool ParseInteger(std::string_view word, long minimum, long maximum, long& value)
{
    long parsed = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), parsed);
    if (error != std::errc() || end != word.data() + word.size() || parsed < minimum || parsed > maximum)
        return false;
    value = parsed;
    return true;
}

bool ParseNumber(std::string_view word, double& value, std::string& error)
{
    // from_chars takes no leading '+'; "+-1" must still fail.
    std::string_view digits = word;
    // Drops one plus sign: "+1.5" is read as 1.5, while "++1" becomes "+1" and fails below. The
    // messages quote the word as written.
    if (digits.size() > 1 && digits[0] == '+' && digits[1] != '-')
        digits.remove_prefix(1);
    double parsed = 0.0;
    // from_chars also reads "inf" and "nan", which is why a separate finite test follows; "1e999"
    // is out of range and fails here already.
    const auto [end, result] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
    if (result != std::errc() || end != digits.data() + digits.size())
    {
        error = Quoted(word) + " is not a number";
        return false;
    }
    // The platform never reports these, and the touch screen refuses them.
    if (!std::isfinite(parsed))
    {
        error = Quoted(word) + " is not a finite number";
        return false;
    }
    value = parsed;
    return true;
}

std::string SubwordList(const char* word)
{
    std::string list;
    for (const KindSyntax& syntax : kKinds)
    {
        if (std::string_view(syntax.word) != word || !syntax.subword)
            continue;
        list += list.empty() ? "" : ", ";
        list += syntax.subword;
    }
    return list;
}

// The syntax the line's kind words name; null with the reason.
const KindSyntax* FindKind(const std::vector<std::string_view>& words, std::string& error)
{
    if (words.size() < 2)
    {
        error = "missing kind after the frame number";
        return nullptr;
    }
    // Tells a wrong first word from a right one whose second word is missing or wrong; the two get
    // different messages.
    bool knownWord = false;
    for (const KindSyntax& syntax : kKinds)
    {
        if (words[1] != syntax.word)
            continue;
        knownWord = true;
        if (!syntax.subword)
            return &syntax;
        if (words.size() > 2 && words[2] == syntax.subword)
            return &syntax;
    }
    if (!knownWord)
    {
        error = "unknown kind " + Quoted(words[1]);
        return nullptr;
    }
    const std::string word(words[1]);
    const char* what = word == "touch" ? "phase" : "reading";
    if (words.size() < 3)
        error = Quoted(word) + " needs a " + what + " (" + SubwordList(word.c_str()) + ")";
    else
        error = "unknown " + word + " " + what + " " + Quoted(words[2]);
    return nullptr;
}

// "keyboard text <text>" takes the rest of the line (the comment cut off, the spaces around it
// trimmed); "keyboard done" nothing.
bool ParseKeyboardLine(std::string_view line, const std::vector<std::string_view>& words, InputScriptEvent& event,
                       std::string& error)
{
    if (words.size() < 3 || (words[2] != "text" && words[2] != "done"))
    {
        error = words.size() < 3 ? "'keyboard' needs an action (text, done)"
                                 : "unknown keyboard action " + Quoted(words[2]);
        return false;
    }
    if (words[2] == "done")
    {
        if (words.size() != 3)
        {
            error = "'keyboard done' takes no values, found " + std::to_string(words.size() - 3);
            return false;
        }
        event.kind = kInputKeyboardDone;
        return true;
    }
    // Cuts the text from the line itself instead of joining the words, so runs of spaces inside it
    // survive: "5 keyboard text a  b # note" gives "a  b". A '#' still ends the text.
    std::string_view rest = line.substr(static_cast<size_t>(words[2].data() + words[2].size() - line.data()));
    rest = rest.substr(0, rest.find('#'));
    const size_t first = rest.find_first_not_of(" \t\r\v\f");
    rest = first == std::string_view::npos ? std::string_view() : rest.substr(first);
    // For blank text find_last_not_of returns npos, and npos + 1 wraps to 0, so the result is an
    // empty string.
    rest = rest.substr(0, rest.find_last_not_of(" \t\r\v\f") + 1);
    std::vector<uint16_t> units;
    if (!ConvertUTF8StringToUTF16(std::string(rest), units))
    {
        error = "keyboard text is not UTF-8";
        return false;
    }
    event.kind = kInputKeyboardText;
    event.text = std::string(rest);
    return true;
}

// Fills the event from one line's words; words must not be empty, as Parse makes sure by skipping
// blank lines. On failure the event may be half filled, and Parse drops it.
bool ParseLine(std::string_view line, const std::vector<std::string_view>& words, InputScriptEvent& event,
               std::string& error)
{
    if (!ParseInteger(words[0], 1, LONG_MAX, event.frame))
    {
        error = Quoted(words[0]) + " is not a frame number (1 or more)";
        return false;
    }
    if (words.size() >= 2 && words[1] == "keyboard")
        return ParseKeyboardLine(line, words, event, error);
    const KindSyntax* syntax = FindKind(words, error);
    if (!syntax)
        return false;
    event.kind = syntax->kind;
    const size_t first = syntax->subword ? 3 : 2;
    const size_t expected = static_cast<size_t>(syntax->valueCount) + (syntax->finger ? 1 : 0);
    // Cannot wrap below zero: FindKind returns a row with a second word only when there are at
    // least three words, and any other row only with at least two.
    const size_t found = words.size() - first;
    if (found != expected)
    {
        std::string name = syntax->word;
        if (syntax->subword)
            name += std::string(" ") + syntax->subword;
        error = Quoted(name) + " takes " + std::to_string(expected) + (expected == 1 ? " value" : " values");
        if (expected > 0)
            error += std::string(" (") + syntax->valueNames + ")";
        error += ", found " + std::to_string(found);
        return false;
    }
    size_t at = first;
    if (syntax->finger)
    {
        long finger = 0;
        // INT_MAX as the limit keeps the cast to int exact, and the lower limit 0 keeps script ids
        // apart from -1, which marks an event without a finger.
        if (!ParseInteger(words[at], 0, INT_MAX, finger))
        {
            error = Quoted(words[at]) + " is not a finger id (0 or more)";
            return false;
        }
        event.finger = static_cast<int>(finger);
        ++at;
    }
    for (int i = 0; i < syntax->valueCount; ++i, ++at)
        if (!ParseNumber(words[at], event.values[i], error))
            return false;
    return true;
}

double WallSecondsSince1970()
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}
} // namespace

bool InputScript::Parse(const std::string& text, std::string& error)
{
    std::vector<InputScriptEvent> events;
    std::set<int> fingersDown;
    int lineNumber = 0;
    int previousLine = 0;
    // The line of a pause no later resume ends; 0 while the script leaves the player active.
    int unresumedPauseLine = 0;
    // Captures lineNumber by reference, so it names the line being read at the time of the call;
    // the pause check below sets lineNumber back for this reason.
    const auto fail = [&](const std::string& reason) {
        error = "line " + std::to_string(lineNumber) + ": " + reason;
        return false;
    };
    size_t at = 0;
    while (at < text.size())
    {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line(text.data() + at, end - at);
        at = end + 1;
        ++lineNumber;

        const std::vector<std::string_view> words = SplitWords(line);
        if (words.empty())
            continue;
        InputScriptEvent event;
        event.line = lineNumber;
        std::string reason;
        if (!ParseLine(line, words, event, reason))
            return fail(reason);
        // Delivery walks the file once, so a frame may not come back to an earlier one.
        if (!events.empty() && event.frame < events.back().frame)
            return fail("frame " + std::to_string(event.frame) + " comes before frame " +
                        std::to_string(events.back().frame) + " of line " + std::to_string(previousLine));
        // Only touch lines set finger, so other kinds skip these checks. Ids may be reused: a
        // finger that ended or was cancelled can begin again.
        if (event.finger >= 0)
        {
            const bool down = fingersDown.count(event.finger) != 0;
            const std::string finger = "finger " + std::to_string(event.finger);
            if (event.kind == kInputTouchBegan && down)
                return fail(finger + " is already down");
            if (event.kind != kInputTouchBegan && !down)
                return fail(finger + " is not down");
            if (event.kind == kInputTouchBegan && fingersDown.size() >= kSimulatedMaxTouchesDown)
                return fail(finger + " would be finger " + std::to_string(fingersDown.size() + 1) +
                            " down at once; the screen tracks at most " + std::to_string(kSimulatedMaxTouchesDown));
            if (event.kind == kInputTouchBegan)
                fingersDown.insert(event.finger);
            else if (event.kind == kInputTouchEnded || event.kind == kInputTouchCancelled)
                fingersDown.erase(event.finger);
        }
        if (event.kind == kInputPause && unresumedPauseLine == 0)
            unresumedPauseLine = lineNumber;
        else if (event.kind == kInputResume)
            unresumedPauseLine = 0;
        events.push_back(event);
        previousLine = lineNumber;
    }
    // Paused refreshes run no frame, so a player left paused would never reach --frames.
    if (unresumedPauseLine != 0)
    {
        lineNumber = unresumedPauseLine;
        return fail("'pause' has no later 'resume': the player would stay paused for ever");
    }
    // Members change only from here on, so a failed parse leaves the former events, cursor and
    // finger map as they were.
    m_Events = std::move(events);
    m_Next = 0;
    m_Fingers.clear();
    return true;
}

bool InputScript::Load(const std::string& path, std::string& error)
{
    // A folder opens as a stream that reads nothing; it must not pass for an empty script.
    std::error_code ignored;
    std::ifstream file;
    if (std::filesystem::is_regular_file(path, ignored))
        file.open(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Reading a closed stream gives an empty text, so the open state must be checked before Parse,
    // which accepts empty text as a script without events.
    if (!file.is_open() || file.bad())
    {
        error = "cannot read input script '" + path + "'";
        return false;
    }
    std::string reason;
    if (!Parse(text, reason))
    {
        error = "input script '" + path + "' " + reason;
        return false;
    }
    return true;
}

// Catches up when frames are skipped: after a call for frame 3, a call for frame 7 delivers the
// events of 4 to 7. The loop stops at the first later event, so it relies on the frame order Parse
// enforces.
void InputScript::DeliverThrough(long frame, SimulatedApplication& application, SimulatedTouchScreen& screen)
{
    // The cursor moves before the event goes out, so a callback that comes back here never
    // delivers it twice.
    while (m_Next < m_Events.size() && m_Events[m_Next].frame <= frame)
        Deliver(m_Events[m_Next++], application, screen);
}

void InputScript::Deliver(const InputScriptEvent& event, SimulatedApplication& application, SimulatedTouchScreen& screen)
{
    const double* v = event.values;
    const double now = application.GetRunLoop().GetTime();
    const float x = static_cast<float>(v[0]);
    const float y = static_cast<float>(v[1]);
    const auto held = m_Fingers.find(event.finger);
    // Null when the finger has no stored touch, as after a Begin that returned null; the calls
    // below then pass null on. Events without a finger look up -1, which is never a key.
    const SimulatedTouch* touch = held != m_Fingers.end() ? held->second : nullptr;
    SimulatedMotionHardware& motion = GetSimulatedMotionHardware();
    switch (event.kind)
    {
    case kInputTouchBegan:
        if (const SimulatedTouch* began = screen.Begin(x, y, now))
            m_Fingers[event.finger] = began;
        break;
    case kInputTouchMoved:
        screen.Move(touch, x, y, now);
        break;
    case kInputTouchStationary:
        screen.Stay(touch, now);
        break;
    case kInputTouchEnded:
    case kInputTouchCancelled:
        // touch was copied out of the map entry, so it can still be used after the erase. Erasing
        // first means the finger is already free in the map while End or Cancel runs.
        if (touch)
            m_Fingers.erase(held);
        if (event.kind == kInputTouchEnded)
            screen.End(touch, now);
        else
            screen.Cancel(touch, now);
        break;
    case kInputAccelerometer:
        application.GetAccelerometer().Deliver(v[0], v[1], v[2], now);
        break;
    case kInputGyroRotationRate:
        motion.hasGyroData = true;
        motion.rawRotationRate = {v[0], v[1], v[2]};
        break;
    case kInputGyroRotationRateUnbiased:
        // Each device motion line changes one field and leaves the others at their last values, so
        // a full sample takes several lines.
        motion.hasDeviceMotion = true;
        motion.deviceMotion.rotationRate = {v[0], v[1], v[2]};
        break;
    case kInputGyroAttitude:
        motion.hasDeviceMotion = true;
        for (int i = 0; i < 4; ++i)
            motion.deviceMotion.attitude[i] = v[i];
        break;
    case kInputGyroGravity:
        motion.hasDeviceMotion = true;
        motion.deviceMotion.gravity = {v[0], v[1], v[2]};
        break;
    case kInputGyroUserAcceleration:
        motion.hasDeviceMotion = true;
        motion.deviceMotion.userAcceleration = {v[0], v[1], v[2]};
        break;
    case kInputLocation:
        // Appended, not stored over the last one, so several fixes in a frame all stay. The time
        // comes first in a fix but last in a heading, so the two brace lists differ in order.
        GetSimulatedLocationHardware().fixes.push_back({WallSecondsSince1970(), v[0], v[1], v[2], v[3], v[4]});
        break;
    case kInputHeading:
        GetSimulatedLocationHardware().headings.push_back({v[0], v[1], v[2], v[3], v[4], WallSecondsSince1970()});
        break;
    case kInputPause:
        application.ResignActive();
        break;
    case kInputResume:
        application.BecomeActive();
        break;
    case kInputKeyboardText:
    case kInputKeyboardDone:
    {
        SimulatedKeyboard& keyboard = SimulatedKeyboard::Get();
        const bool delivered = event.kind == kInputKeyboardText ? keyboard.TypeText(event.text) : keyboard.PressDone();
        if (!delivered)
            LogString(("Input script line " + std::to_string(event.line) + ": no keyboard is shown").c_str());
        break;
    }
    // Takes kInputMemoryWarning, the one kind without a case; a kind added to the enum without a
    // case would end up here too.
    default:
        application.ReceiveMemoryWarning();
        break;
    }
}
