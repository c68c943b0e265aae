// The player's start-up and exit on the demo bundle, each run a fresh process with a fresh
// sandbox and `--frames 1`:
// - start_s: process start to the first frame (the demo script's first line);
// - exit_s: the last frame (the terminate callback's line) to process exit. Target: under 0.1 s;
// - the floors measured in the same run, each in a fresh process of its own where a process
//   matters: an empty script-runtime initialisation (floor_mono_s), an empty surfaceless EGL
//   OpenGL ES 2.0 context (floor_egl_s), and reading the demo files (floor_read_s);
// - start_over_floors: start_s / (sum of the floors). Target: at most 2.
// - start_less_delay_over_floors: the same with the shell's fixed wait before the first level
//   taken out of start_s, since no floor holds it.
#include <benchmark/benchmark.h>

#include "Platform/GLES/GLESPlatform.h"
#include "PlatformDependent/iPhonePlayer/PlayerEntryRules.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Utilities/FileUtilities.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace
{
using Clock = std::chrono::steady_clock;

std::string SelfPath()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

// build/bench/<this> -> build
std::string BuildFolder()
{
    return std::filesystem::path(SelfPath()).parent_path().parent_path().string();
}

struct ChildRun
{
    int status = -1;
    double firstMarkSeconds = -1.0;  // from spawn to the line holding the first mark
    double secondMarkSeconds = -1.0; // from spawn to the line holding the second mark
    double exitSeconds = -1.0;       // from spawn to the end of the process
    std::string output;
};

// Spawns the program, timestamps the output lines that hold the marks as they arrive (the
// console is flushed line by line) and the process end.
ChildRun RunChild(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                  const char* firstMark, const char* secondMark)
{
    ChildRun run;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);

    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> environmentStrings;
    for (char** entry = environ; *entry != nullptr; ++entry)
        environmentStrings.emplace_back(*entry);
    environmentStrings.insert(environmentStrings.end(), environment.begin(), environment.end());
    std::vector<char*> envp;
    for (std::string& entry : environmentStrings)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    const Clock::time_point start = Clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (spawned != 0)
    {
        close(pipeEnds[0]);
        return run;
    }
    const auto since = [&start] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    char buffer[4096];
    ssize_t read = 0;
    while ((read = ::read(pipeEnds[0], buffer, sizeof(buffer))) > 0)
    {
        run.output.append(buffer, static_cast<size_t>(read));
        if (run.firstMarkSeconds < 0.0 && firstMark != nullptr && run.output.find(firstMark) != std::string::npos)
            run.firstMarkSeconds = since();
        if (run.secondMarkSeconds < 0.0 && secondMark != nullptr && run.output.find(secondMark) != std::string::npos)
            run.secondMarkSeconds = since();
    }
    close(pipeEnds[0]);
    int raw = 0;
    waitpid(child, &raw, 0);
    run.exitSeconds = since();
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

// The demo bundle, written once by the data builder into a folder of its own.
struct DemoBundle
{
    std::string path;
    std::string error;

    DemoBundle()
    {
        char pattern[] = "/tmp/tovak-bench-startup-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
        {
            error = "cannot make a temporary folder";
            return;
        }
        path = pattern;
        const std::string data = path + "/Data";
        std::filesystem::create_directories(data);
        std::error_code code;
        std::filesystem::create_directory_symlink(BuildFolder() + "/Data/Managed", data + "/Managed", code);
        const ChildRun built = RunChild({BuildFolder() + "/TovakDataBuilder", "--data", data}, {}, nullptr, nullptr);
        if (code || built.status != 0)
            error = "the data builder failed: " + built.output;
    }
    ~DemoBundle()
    {
        std::error_code code;
        if (!path.empty())
            std::filesystem::remove_all(path, code);
    }
};

// Child modes of this program: one floor in a fresh process, then an immediate exit.
int RunFloor(const std::string& floor, const std::string& argument)
{
    if (floor == "mono")
        return InitializeMonoRuntime({argument}, argument) ? 0 : 1;
    if (floor == "egl")
    {
        GLESContextOptions options;
        return CreatePlatformGLESContext(options) != nullptr ? 0 : 1;
    }
    return 2;
}

void PlayerStartup(benchmark::State& state)
{
    static DemoBundle bundle;
    if (!bundle.error.empty())
    {
        state.SkipWithError(bundle.error.c_str());
        return;
    }
    const std::string self = SelfPath();
    const std::string player = BuildFolder() + "/TovakPlayer";
    const std::string managed = bundle.path + "/Data/Managed";
    double start = 0.0, exit = 0.0, mono = 0.0, egl = 0.0, reading = 0.0;
    int runs = 0;
    for (auto _ : state)
    {
        // A sandbox no earlier run has touched, removed again after the run: the count of runs
        // starts again with each repetition, and a left-over sandbox makes the player's start
        // differ (saved preferences, its own files).
        static int sandboxes = 0;
        const std::string sandbox = bundle.path + "/Sandbox" + std::to_string(sandboxes++);
        const ChildRun run = RunChild({player, "--bundle", bundle.path, "--prefs", sandbox + "/prefs", "--frames", "1"},
                                      {"TOVAK_SANDBOX_ROOT=" + sandbox}, "DemoMover: started",
                                      "-> applicationWillTerminate()");
        std::error_code removed;
        std::filesystem::remove_all(sandbox, removed);
        if (run.status != 0 || run.firstMarkSeconds < 0.0 || run.secondMarkSeconds < 0.0)
        {
            state.SkipWithError(("the player failed: " + run.output).c_str());
            return;
        }
        const ChildRun monoRun = RunChild({self, "--floor", "mono", managed}, {}, nullptr, nullptr);
        const ChildRun eglRun = RunChild({self, "--floor", "egl", ""}, {}, nullptr, nullptr);
        if (monoRun.status != 0 || eglRun.status != 0)
        {
            state.SkipWithError(("a floor failed: " + monoRun.output + eglRun.output).c_str());
            return;
        }
        const Clock::time_point readStart = Clock::now();
        size_t bytes = 0;
        for (const auto& entry : std::filesystem::directory_iterator(bundle.path + "/Data"))
        {
            std::string contents;
            if (entry.is_regular_file() && ReadFileToString(contents, entry.path().string()))
                bytes += contents.size();
        }
        benchmark::DoNotOptimize(bytes);
        const double read = std::chrono::duration<double>(Clock::now() - readStart).count();

        start += run.firstMarkSeconds;
        exit += run.exitSeconds - run.secondMarkSeconds;
        mono += monoRun.exitSeconds;
        egl += eglRun.exitSeconds;
        reading += read;
        ++runs;
        state.SetIterationTime(run.firstMarkSeconds);
    }
    if (runs == 0)
        return;
    const double floors = (mono + egl + reading) / runs;
    state.counters["start_s"] = start / runs;
    state.counters["exit_s"] = exit / runs;
    state.counters["floor_mono_s"] = mono / runs;
    state.counters["floor_egl_s"] = egl / runs;
    state.counters["floor_read_s"] = reading / runs;
    state.counters["start_over_floors"] = floors > 0.0 ? (start / runs) / floors : 0.0;
    state.counters["start_less_delay_over_floors"] =
        floors > 0.0 ? (start / runs - kFirstLevelLoadDelaySeconds) / floors : 0.0;
}
BENCHMARK(PlayerStartup)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--floor") == 0)
    {
        const int status = RunFloor(argv[2], argv[3]);
        // Measured to here: the runtime's teardown is what the player avoids too.
        std::fflush(stdout);
        _exit(status);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
