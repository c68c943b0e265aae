/*
 * Turns the player's argument list into a PlayerOptions record, or stops at the first bad argument
 * with a one-line reason in error. Small helpers check the numbers, the screen size and the paths,
 * and the main parser walks the arguments in option-value pairs and stores what passes. Nothing is
 * opened for use or applied to the device here; PlayerMain does that after a successful parse and
 * ends with status 2 after a failed one. Options parsed before a failure stay written, so the
 * record is only meaningful when the result is true.
 */
#include "Classes/PlayerCommandLine.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

namespace
{
// Accepts a whole decimal number no smaller than minimum and leaves value untouched otherwise.
// There is no upper bound beyond long itself, so callers that narrow to int check that themselves.
bool ParseLong(const std::string& text, long minimum, long& value)
{
    // strtol converts an empty string to 0 with end on the terminator, which would pass the checks
    // below as a real 0.
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an older error would otherwise reject
    // a good number.
    errno = 0;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    // The end check refuses trailing text: "12" leaves end on the terminator, "12a" leaves it on
    // the 'a'.
    if (errno != 0 || *end != '\0' || parsed < minimum)
        return false;
    value = parsed;
    return true;
}

// Accepts seconds above 0 and up to 1, so "1" passes and "0" fails; seconds keeps its old value on
// failure.
bool ParseFrameTime(const std::string& text, double& seconds)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const double parsed = std::strtod(text.c_str(), &end);
    // Written so that NaN fails too.
    if (errno != 0 || *end != '\0' || !(parsed > 0.0 && parsed <= 1.0))
        return false;
    seconds = parsed;
    return true;
}

// Fills the three screen fields together, and only after every check, so a refused value changes
// none of them.
bool ParseScreen(const std::string& text, PlayerOptions& options)
{
    int width = 0;
    int height = 0;
    float scale = 1.0f;
    // Catches a character after the scale: "480x320@2" reads 3 items, while "480x320@2x" reads 4
    // and is refused.
    char tail = 0;
    const int read = std::sscanf(text.c_str(), "%dx%d@%f%c", &width, &height, &scale, &tail);
    // "480x320" and "480x320@" both read 2 items; the search for '@' lets the first through at
    // scale 1 and refuses the second.
    if (read == 2 && text.find('@') == std::string::npos)
        scale = 1.0f;
    else if (read != 3)
        return false;
    // The negated comparison also refuses a NaN scale, and the limit of 16 refuses infinity.
    if (width <= 0 || height <= 0 || !(scale > 0.0f) || scale > 16.0f)
        return false;
    options.screenWidth = width;
    options.screenHeight = height;
    options.screenScale = scale;
    return true;
}

bool IsFolder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsReadableFile(const std::string& path)
{
    struct stat info;
    // The type is checked before opening, so a folder is refused and a FIFO is never opened, which
    // could block.
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    std::ifstream file(path);
    return file.good();
}
} // namespace

const char* PlayerUsageText()
{
    // The defaults in this text are typed by hand; a changed initializer in PlayerOptions needs
    // the same change here.
    return "usage: TovakPlayer [options]\n"
           "  --bundle DIR          the application bundle, the folder that holds Data/ (default: the executable's folder)\n"
           "  --screen WxH[@S]      the main screen in points and its scale (default 480x320@1)\n"
           "  --device MODEL        the hardware model string the device answers\n"
           "  --ios VERSION         the system version the device answers (default 6.0)\n"
           "  --frames N            run N frames after the first level has loaded, then end with status 0\n"
           "  --input FILE          an input script of touches, sensor samples and lifecycle events\n"
           "  --capture DIR         write presented frames to DIR as frame-NNNNNN.png\n"
           "  --capture-every K     with --capture, keep frames 1, K + 1, 2K + 1, ... (default 1)\n"
           "  --audio-wav FILE      write the mixed audio output to a WAV file\n"
           "  --prefs FILE          the user-defaults file (default: under the sandbox's Library/Preferences)\n"
           "  --gles 1|2            the highest OpenGL ES API to try (default 2)\n"
           "  --store FILE          what the payment service answers (products, outcomes; docs/player.md)\n"
           "  --ads ANSWER          what the ad service answers: served (default), failed or failed:TEXT\n"
           "  --frame-time S        every frame advances game time and real time by exactly S seconds (0 < S <= 1)\n"
           "  --seed N              the scripts' random seed before the first level's scripts start\n"
           "  --help                print these options and exit\n";
}

bool ParsePlayerCommandLine(int argc, const char* const* argv, PlayerOptions& options, std::string& error)
{
    // A pass of its own, so --help wins over errors anywhere on the line, even where it stands as
    // another option's value.
    for (int i = 1; i < argc; ++i)
    {
        if (std::string(argv[i]) == "--help")
        {
            options.help = true;
            return true;
        }
    }
    bool captureEveryGiven = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        // Checked before the value, so a misspelled last option is reported as unknown, not as
        // lacking a value. A new option needs both a name here and a branch below; without the
        // branch its value would land in prefs, the final else.
        const bool known = option == "--bundle" || option == "--screen" || option == "--device" || option == "--ios" ||
                           option == "--frames" || option == "--input" || option == "--capture" ||
                           option == "--capture-every" || option == "--audio-wav" || option == "--prefs" ||
                           option == "--gles" || option == "--store" || option == "--ads" ||
                           option == "--frame-time" || option == "--seed";
        if (!known)
        {
            error = "unknown option '" + option + "'";
            return false;
        }
        if (i + 1 >= argc)
        {
            error = "option " + option + " needs a value";
            return false;
        }
        // Takes the next argument whatever it looks like, so "--seed -5" works. A repeated option
        // overwrites the earlier value.
        const std::string value = argv[++i];
        if (option == "--bundle")
        {
            if (!IsFolder(value))
            {
                error = "cannot read bundle folder '" + value + "'";
                return false;
            }
            options.bundle = value;
        }
        else if (option == "--screen")
        {
            if (!ParseScreen(value, options))
            {
                error = "bad value for --screen '" + value + "' (expected WxH or WxH@S)";
                return false;
            }
        }
        else if (option == "--device")
            options.device = value;
        else if (option == "--ios")
            options.ios = value;
        else if (option == "--frames")
        {
            // 0 is allowed but negatives are not, so the default of -1, run until the game quits,
            // can't be asked for explicitly.
            if (!ParseLong(value, 0, options.frames))
            {
                error = "bad value for --frames '" + value + "'";
                return false;
            }
        }
        else if (option == "--input")
        {
            if (!IsReadableFile(value))
            {
                error = "cannot read input script '" + value + "'";
                return false;
            }
            options.input = value;
        }
        else if (option == "--capture")
            options.capture = value;
        else if (option == "--capture-every")
        {
            long every = 0;
            // The upper bound is tested while the number is still a long, before the cast to int
            // could change it.
            if (!ParseLong(value, 1, every) || every > INT_MAX)
            {
                error = "bad value for --capture-every '" + value + "'";
                return false;
            }
            options.captureEvery = static_cast<int>(every);
            captureEveryGiven = true;
        }
        else if (option == "--gles")
        {
            if (value != "1" && value != "2")
            {
                error = "bad value for --gles '" + value + "' (expected 1 or 2)";
                return false;
            }
            options.gles = value == "1" ? 1 : 2;
        }
        else if (option == "--store")
        {
            if (!IsReadableFile(value))
            {
                error = "cannot read store script '" + value + "'";
                return false;
            }
            options.store = value;
        }
        else if (option == "--ads")
        {
            // Searching backwards from position 0 tests only the prefix. "failed:" is 7 characters
            // long, so that size means the text after the colon is missing: "failed:x" passes,
            // "failed:" does not.
            if (value != "served" && value != "failed" && (value.rfind("failed:", 0) != 0 || value.size() == 7))
            {
                error = "bad value for --ads '" + value + "' (expected served, failed or failed:TEXT)";
                return false;
            }
            options.ads = value;
        }
        else if (option == "--frame-time")
        {
            if (!ParseFrameTime(value, options.frameTime))
            {
                error = "bad value for --frame-time '" + value + "' (expected seconds above 0, at most 1)";
                return false;
            }
        }
        else if (option == "--seed")
        {
            long seed = 0;
            if (!ParseLong(value, INT_MIN, seed) || seed > INT_MAX)
            {
                error = "bad value for --seed '" + value + "'";
                return false;
            }
            options.seed = static_cast<int>(seed);
            // Separates an explicit seed of 0 from no seed; PlayerMain seeds the generator only
            // when this is set.
            options.seedGiven = true;
        }
        else if (option == "--audio-wav")
        {
            // An empty path would silently mean "no audio file".
            if (value.empty())
            {
                error = "option --audio-wav needs a file path";
                return false;
            }
            options.audioWav = value;
        }
        else
            options.prefs = value;
    }
    // Tested after the loop so the two options may come in either order. The flag is needed
    // because a given value of 1 equals the default.
    if (captureEveryGiven && options.capture.empty())
    {
        error = "option --capture-every needs --capture DIR";
        return false;
    }
    return true;
}
