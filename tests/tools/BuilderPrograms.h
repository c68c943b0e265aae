#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <string>

// The build folder: the test executables lie in its tests/ folder, the programs at its top.
inline std::string BuildFolder()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return std::string();
    return std::filesystem::path(std::string(path, static_cast<size_t>(length))).parent_path().parent_path().string();
}

inline std::string BuildFolderProgram(const char* name)
{
    return (std::filesystem::path(BuildFolder()) / name).string();
}

struct ProgramRun
{
    int status = -1;
    std::string output;
};

// Runs the shell command with no input; its status and its output and errors together.
inline ProgramRun RunProgram(const std::string& command)
{
    ProgramRun run;
    FILE* pipe = popen((command + " 2>&1 </dev/null").c_str(), "r");
    if (!pipe)
        return run;
    std::array<char, 4096> buffer;
    size_t read = 0;
    while ((read = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        run.output.append(buffer.data(), read);
    const int raw = pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}
