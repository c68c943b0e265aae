// The end-to-end driver: builds the game bundle with the probe, turns a scenario into the player's
// input script, runs the player on the stepped clock and checks the probe's lines in order.
//   TovakE2EDriver --work DIR --scenario FILE [--bundle DIR] [--frames N] [--store FILE]
//                  [--prefs-from FILE] [--keep-prefs] [--skip-build] [--seed N]
//                  [--goldens DIR] [--write-goldens]
// The bundle is built into --bundle (the work folder by default) unless --skip-build; the run's
// preferences, input script and frames live in the work folder. The preferences start empty,
// or as the --prefs-from file, or as the last run left them with --keep-prefs; the scenario's
// pref lines are written over them before the run. The checkpoints' frames are checked after
// the run (E2EFrames.h) against the goldens in --goldens (the folder "golden" beside the scenario
// by default); --write-goldens first writes the golden checkpoints' frames there.
#include "Platform/UIKit/UserDefaults.h"
#include "e2e/driver/E2EChecks.h"
#include "e2e/frames/E2EFrames.h"
#include "e2e/scenario/E2EScenario.h"
#include "tools/BuilderPrograms.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Seconds of game time in one frame, about 30 frames a second. The scenario conversion and the
// player's --frame-time both take it from here; with different values the input script would be
// timed for another step than the player runs.
constexpr double kFrameTime = 0.033333;
// With frames of 0.033333 s this is one capture for each second of game time.
constexpr int kCaptureEvery = 30;
// How many of the latest echoed lines a failure report repeats.
constexpr size_t kShownProbeLines = 40;

// Wraps the text in single quotes for the shell, where nothing but a single quote is special. Such
// a quote closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
// Paths with spaces stay one argument this way.
std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// False means the file could not be opened, and the text is then left as it was; an empty file
// reads as success with empty text. Binary mode keeps the bytes unchanged.
bool ReadText(const std::string& path, std::string& text)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream buffer;
    buffer << file.rdbuf();
    text = buffer.str();
    return true;
}

// The captured frame nearest to the given output line's frame, by the frames written so far.
std::string NearestFrame(const std::string& folder)
{
    // Takes the png whose path is greatest in string order, so it relies on frame names that sort
    // in the order they were captured. With the error code passed in, a folder that cannot be
    // opened gives an empty loop and the placeholder text instead of an exception.
    std::string last;
    std::error_code failure;
    for (const auto& entry : std::filesystem::directory_iterator(folder, failure))
        if (entry.path().extension() == ".png" && entry.path().string() > last)
            last = entry.path().string();
    return last.empty() ? std::string("(no frame captured)") : last;
}

// The scenario's text with its include lines replaced by the named files, taken against its
// folder (one level).
bool ReadScenario(const std::string& path, std::string& text, std::string& error)
{
    std::string top;
    if (!ReadText(path, top))
    {
        error = "cannot read '" + path + "'";
        return false;
    }
    text.clear();
    std::istringstream lines(top);
    for (std::string line; std::getline(lines, line);)
    {
        // Only a line that begins with the word and a space is an include; an indented one is kept
        // as ordinary text.
        if (line.rfind("include ", 0) != 0)
        {
            text += line + "\n";
            continue;
        }
        // The prefix is 8 characters long, so "include common.txt" gives "common.txt", which is
        // then looked up in the scenario's own folder and not in the current one.
        const std::string name = line.substr(8);
        const std::string included = (std::filesystem::path(path).parent_path() / name).string();
        std::string body;
        if (!ReadText(included, body))
        {
            error = "cannot include '" + name + "' beside '" + path + "'";
            return false;
        }
        // The body goes in as it is, without a second pass, so an include line inside it stays
        // plain text.
        text += body;
        // An included file may end without a newline; without this its last line would run into
        // the scenario's next one.
        if (!body.empty() && body.back() != '\n')
            text += "\n";
    }
    return true;
}

constexpr const char* kUsage =
    "usage: TovakE2EDriver --work DIR --scenario FILE [--bundle DIR] [--frames N] [--store FILE] [--prefs-from FILE] "
    "[--keep-prefs] [--skip-build] [--seed N] [--goldens DIR] [--write-goldens]\n";

// Returns 2, so a caller can tell a wrong command line from a failed run, which returns 1.
int Usage(const char* why)
{
    std::fprintf(stderr, "TovakE2EDriver: %s\n%s", why, kUsage);
    return 2;
}

// Help that was asked for goes to standard output with status 0, while a usage error goes to the
// error stream.
int Help()
{
    std::fputs(kUsage, stdout);
    std::fputs("  --work DIR            the work folder: bundle (unless --bundle), input script, preferences, frames,\n"
               "                        output.txt\n"
               "  --scenario FILE       the scenario to run\n"
               "  --bundle DIR          a game bundle built with the probe (default: built in the work folder)\n"
               "  --frames N            how many frames the player runs\n"
               "  --store FILE          the payment service's answers (default: demo-store.txt beside the bundle)\n"
               "  --prefs-from FILE     start with a copy of this preferences file instead of empty ones\n"
               "  --keep-prefs          start with the preferences the last run left\n"
               "  --skip-build          use the bundle as it is\n"
               "  --seed N              the player's random seed (default 1)\n"
               "  --goldens DIR         the golden checkpoint frames (default: golden beside the scenario)\n"
               "  --write-goldens       first write the golden checkpoints' frames there\n"
               "  --help                print these options and exit\n",
               stdout);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    std::string work, bundle, scenarioPath, store, prefsFrom, goldens;
    long frames = -1;
    long seed = 1;
    bool writeGoldens = false;
    bool build = true;
    bool keepPrefs = false;
    // Options without a value are handled first and skip the rest of the loop. Whatever is left
    // takes the next argument as its value, so an unknown option in last place is reported as
    // needing a value.
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        if (option == "--help")
            return Help();
        if (option == "--skip-build")
        {
            build = false;
            continue;
        }
        if (option == "--write-goldens")
        {
            writeGoldens = true;
            continue;
        }
        if (option == "--keep-prefs")
        {
            keepPrefs = true;
            continue;
        }
        if (i + 1 >= argc)
            return Usage(("option " + option + " needs a value").c_str());
        const std::string value = argv[++i];
        if (option == "--work")
            work = value;
        else if (option == "--scenario")
            scenarioPath = value;
        else if (option == "--store")
            store = value;
        else if (option == "--bundle")
            bundle = value;
        else if (option == "--prefs-from")
            prefsFrom = value;
        else if (option == "--goldens")
            goldens = value;
        else if (option == "--seed")
        {
            char* end = nullptr;
            seed = std::strtol(value.c_str(), &end, 10);
            // The empty text needs its own test because strtol turns it into 0, which is a valid
            // seed. The upper bound is the largest signed 32-bit number.
            if (value.empty() || *end != '\0' || seed < 0 || seed > 2147483647)
                return Usage(("bad value for --seed '" + value + "'").c_str());
        }
        else if (option == "--frames")
        {
            char* end = nullptr;
            frames = std::strtol(value.c_str(), &end, 10);
            // An empty value converts to 0 and is refused by the lower bound, so no separate test
            // is needed here.
            if (*end != '\0' || frames < 1)
                return Usage(("bad value for --frames '" + value + "'").c_str());
        }
        else
            return Usage(("unknown option '" + option + "'").c_str());
    }
    if (work.empty() || scenarioPath.empty())
        return Usage("--work and --scenario are needed");

    // The defaults are filled in after the whole command line is read, because they derive from
    // other options that may stand in any order. The store default comes last since it needs the
    // final bundle folder.
    if (bundle.empty())
        bundle = work;
    if (goldens.empty())
        goldens = (std::filesystem::path(scenarioPath).parent_path() / "golden").string();
    // The payment service's answers the builder puts beside the bundle's Data folder.
    if (store.empty())
        store = bundle + "/demo-store.txt";

    // The clock starts before the build, so the wall seconds printed at the end include it, and so
    // do the arrival times of the player's lines.
    const auto started = std::chrono::steady_clock::now();
    std::filesystem::create_directories(work);
    if (build)
    {
        // The builder's output is held back and shown only when it fails.
        const ProgramRun run = RunProgram(Quote(BuildFolderProgram("TovakDataBuilder")) + " --game --probe --data " +
                                          Quote(bundle + "/Data"));
        if (run.status != 0)
        {
            std::fputs(run.output.c_str(), stdout);
            std::printf("e2e: FAIL at build: the data builder ended with status %d\n", run.status);
            return 1;
        }
    }

    std::string scenarioText, positionsText, error;
    if (!ReadScenario(scenarioPath, scenarioText, error))
    {
        std::printf("e2e: FAIL at scenario: %s\n", error.c_str());
        return 1;
    }
    std::map<std::string, std::pair<double, double>> positions;
    // The positions file is optional: when it cannot be read the map stays empty and the scenario
    // is converted without it. One that is there but does not parse stops the run.
    if (ReadText(bundle + "/e2e-positions.txt", positionsText) && !ParseE2EPositions(positionsText, positions, error))
    {
        std::printf("e2e: FAIL at scenario: %s\n", error.c_str());
        return 1;
    }
    E2EInput input;
    if (!ConvertE2EScenario(scenarioText, positions, kFrameTime, input, error))
    {
        std::printf("e2e: FAIL at scenario: %s\n", error.c_str());
        return 1;
    }
    // The scenario's store lines go into a copy in the work folder, and the player is pointed at
    // that copy, so the bundle's or caller's file stays unchanged for later runs. Without such
    // lines the file is passed on directly and not read here.
    if (!input.storeLines.empty())
    {
        std::string base;
        if (!ReadText(store, base))
        {
            std::printf("e2e: FAIL at store: cannot read '%s'\n", store.c_str());
            return 1;
        }
        store = work + "/store.txt";
        std::ofstream(store, std::ios::binary) << E2EStoreText(base, input.storeLines);
    }
    const std::string inputPath = work + "/run.input";
    std::ofstream(inputPath, std::ios::binary) << input.inputScript;
    const std::string captures = work + "/frames";
    // Frames of an earlier run must go first, or the failure report and the checkpoint checks
    // could pick up an old picture.
    std::filesystem::remove_all(captures);
    std::filesystem::create_directories(captures);
    // Without --frames the player runs 60 frames past the scenario's end, about 2 seconds of game
    // time: a scenario of 300 frames runs for 360.
    if (frames < 0)
        frames = input.frames + 60;

    const std::string prefsPath = work + "/prefs";
    std::error_code failure;
    // The three steps build on each other: clear the old file, copy the given one, then write the
    // scenario's values on top. When --keep-prefs and --prefs-from are both given, the copy still
    // replaces the kept file.
    if (!keepPrefs)
        std::filesystem::remove(prefsPath, failure);
    if (!prefsFrom.empty() &&
        !std::filesystem::copy_file(prefsFrom, prefsPath, std::filesystem::copy_options::overwrite_existing, failure))
    {
        std::printf("e2e: FAIL at prefs: cannot copy '%s': %s\n", prefsFrom.c_str(), failure.message().c_str());
        return 1;
    }
    if (!input.preferences.empty())
    {
        UserDefaults prefs(prefsPath);
        if (!prefs.Load())
        {
            std::printf("e2e: FAIL at prefs: cannot read '%s'\n", prefsPath.c_str());
            return 1;
        }
        for (const E2EPreference& preference : input.preferences)
        {
            // A type other than int or float is stored as a string.
            if (preference.type == "int")
                prefs.SetInteger(preference.key, static_cast<int32_t>(std::strtol(preference.value.c_str(), nullptr, 10)));
            else if (preference.type == "float")
                prefs.SetFloat(preference.key, std::strtof(preference.value.c_str(), nullptr));
            else
                prefs.SetString(preference.key, preference.value);
        }
        // The values must be on disk before the player starts, as it is a separate process that
        // gets only the file's path.
        if (!prefs.Synchronize())
        {
            std::printf("e2e: FAIL at prefs: cannot write '%s'\n", prefsPath.c_str());
            return 1;
        }
    }

    // The leading assignment sets the variable for the player alone and needs a shell, which popen
    // provides. The paths pass through Quote for the same reason. std::to_string prints six
    // decimals, which is just enough for 0.033333; a frame time with more digits would reach the
    // player rounded and differ from the one the scenario was converted with.
    std::string command = "TOVAK_SANDBOX_ROOT=" + Quote(work + "/Sandbox") + " " +
                          Quote(BuildFolderProgram("TovakPlayer")) + " --bundle " + Quote(bundle) +
                          " --screen 960x640@1 --frame-time " + std::to_string(kFrameTime) + " --seed " + std::to_string(seed) + " --prefs " +
                          Quote(prefsPath) + " --ads served --input " + Quote(inputPath) + " --capture " +
                          Quote(captures) + " --capture-every " + std::to_string(kCaptureEvery) + " --frames " +
                          std::to_string(frames);
    command += " --store " + Quote(store);
    // Error output is merged into the pipe, so exceptions written there are seen by the checks
    // below. Input comes from /dev/null, so the player cannot wait on the terminal.
    FILE* pipe = popen((command + " 2>&1 </dev/null").c_str(), "r");
    if (pipe == nullptr)
    {
        std::printf("e2e: FAIL at start: the player could not be started\n");
        return 1;
    }
    std::vector<std::string> lines;
    std::vector<double> lineSeconds; // when each line arrived
    std::deque<std::string> recentProbes;
    std::string partial;
    char buffer[4096];
    // fgets hands over at most 4095 characters at a time, so pieces are joined until a newline
    // arrives. A line of 5000 characters comes as 4095 and then 906 with its newline, and is
    // stored once as a whole.
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr)
    {
        partial += buffer;
        if (partial.empty() || partial.back() != '\n')
            continue;
        partial.pop_back();
        // These lines are echoed at once, so the run can be followed live; other output goes only
        // to output.txt.
        if (partial.rfind("probe: ", 0) == 0 || partial.rfind("adView:", 0) == 0)
        {
            std::printf("%s\n", partial.c_str());
            std::fflush(stdout);
            recentProbes.push_back(partial);
            if (recentProbes.size() > kShownProbeLines)
                recentProbes.pop_front();
        }
        lines.push_back(partial);
        lineSeconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        partial.clear();
    }
    // A player that ends in the middle of a line leaves text without a newline; it is kept, since
    // it may hold the reason for the end.
    if (!partial.empty())
        lines.push_back(partial);
    const int raw = pclose(pipe);
    // The whole output beside the frames, for a look after a failure.
    {
        std::ofstream output(work + "/output.txt", std::ios::binary);
        for (const std::string& line : lines)
            output << line << '\n';
    }
    // An end by signal has no exit status and becomes -1, so it counts as a failure like a nonzero
    // status.
    const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    // What the content must give a new player is checked before anything the run did.
    int verdict = E2ECheckContent(input, lines, static_cast<double>(frames) * kFrameTime) ? 0 : 1;
    // Any script exception or error entry (the probe reports them) fails the run wherever it stands.
    std::vector<std::string> known;
    // The verdict is 0 while nothing has failed, and later stages run only then, so the report
    // names the first stage that failed.
    for (size_t i = 0; i < lines.size() && verdict == 0; ++i)
    {
        const std::string& line = lines[i];
        // Exception text counts anywhere in a line, since other words may precede it; a probe
        // error counts only at the line's start.
        const bool error = line.find("Exception: ") != std::string::npos || line.rfind("probe: error ", 0) == 0;
        bool listed = false;
        for (const std::string& text : input.knownErrors)
            listed = listed || line.find(text) != std::string::npos;
        // An error that contains one of the scenario's known texts is tolerated. Each distinct
        // line is remembered once, so a fault repeated on many frames prints a single note.
        if (error && listed)
        {
            if (std::find(known.begin(), known.end(), line) == known.end())
                known.push_back(line);
            continue;
        }
        if (error)
        {
            std::printf("e2e: FAIL at run: %s\n  the whole output: %s/output.txt\n", line.c_str(), work.c_str());
            verdict = 1;
            break;
        }
    }
    for (const std::string& line : known)
        std::printf("e2e: known fault: %s\n", line.c_str());
    // Tested after the lines, so a run that raised an exception and then ended badly is reported
    // by the exception, which says more than the status.
    if (verdict == 0 && status != 0)
    {
        std::printf("e2e: FAIL at run: the player ended with status %d\n", status);
        verdict = 1;
    }
    if (verdict == 0)
    {
        std::string why;
        // Gives the index of the first expectation that was not met, or a negative number when all
        // were. It is reported only after the frames are checked too, because an earlier
        // checkpoint may have failed.
        const int unmet = FirstUnmetE2EExpectation(input.expectations, lines, why);
        std::vector<E2ECheckpointResult> shots;
        std::vector<std::string> written;
        const E2EFrameFailure frameFailure =
            CheckE2ECheckpoints(input.checkpoints, captures, goldens, writeGoldens, shots, written);
        for (const std::string& golden : written)
            std::printf("e2e: golden written: %s\n", golden.c_str());
        // Result i belongs to checkpoint i, so the results must keep the scenario's order.
        for (size_t i = 0; i < shots.size(); ++i)
            std::printf("e2e: checkpoint %s %s hash %s\n", input.checkpoints[i].name.c_str(), shots[i].frame.c_str(),
                        shots[i].hash.c_str());
        // The failure that comes first in the scenario is the stage the run did not pass.
        const E2ECheckpoint* badFrame =
            frameFailure.checkpoint >= 0 ? &input.checkpoints[static_cast<size_t>(frameFailure.checkpoint)] : nullptr;
        const E2EExpectation* expected = unmet >= 0 ? &input.expectations[static_cast<size_t>(unmet)] : nullptr;
        if (expected != nullptr && (badFrame == nullptr || expected->line <= badFrame->line))
        {
            std::printf("e2e: FAIL at %s: %s\n", expected->stage.c_str(), why.c_str());
            for (const std::string& probe : recentProbes)
                std::printf("  %s\n", probe.c_str());
            std::printf("  nearest frame: %s\n", NearestFrame(captures).c_str());
            verdict = 1;
        }
        else if (badFrame != nullptr)
        {
            std::printf("e2e: FAIL at %s: %s\n", badFrame->stage.c_str(), frameFailure.why.c_str());
            for (const std::string& probe : recentProbes)
                std::printf("  %s\n", probe.c_str());
            std::printf("  frame: %s\n", frameFailure.frame.c_str());
            verdict = 1;
        }
    }
    // The preferences are judged last, and only for a run that passed, since a broken run could
    // leave any state in them.
    if (verdict == 0 && !E2ECheckPrefs(input, lines, prefsPath))
        verdict = 1;
    // The timings are printed for failed runs too and do not change the verdict.
    E2EReportStartLoads(lines, lineSeconds);
    if (verdict == 0)
        std::printf("e2e: PASS\n");
    std::printf("e2e: %ld frames, %.1f s wall\n", frames, seconds);
    return verdict;
}
