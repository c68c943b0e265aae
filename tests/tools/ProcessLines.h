/*
 * Spawns programs with a pipe each and gathers what they print into timestamped lines, all on the
 * caller's thread. Start only launches; output is read, split and stamped inside RunUntil and
 * WaitAll, which repeat Pump until their condition, the bound or the end of every process. Between
 * those calls the lines stand still, and a program that fills its pipe waits. The set owns the
 * processes and pipes, and its destructor kills whatever still runs, so Process pointers must not
 * outlive it.
 */
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

// Programs run side by side whose output lines are collected as they come, each with the moment
// it arrived, so a test can compare what several processes saw at about the same time.
class ProcessLines
{
public:
    using Clock = std::chrono::steady_clock;
    // The stamp is taken when the output is picked up, so lines gathered in the same pass share
    // one value.
    struct Line
    {
        double seconds; // since the set was made
        std::string text;
    };
    struct Process
    {
        pid_t pid = -1;
        int output = -1;
        // The exit code once ended is set; it stays -1 for a process that a signal ended.
        int status = -1;
        // Set when the pipe has reached its end and the process has been reaped, after which its
        // pid must not be signalled or waited for again.
        bool ended = false;
        // Text after the last newline, not yet a line and therefore not seen by the searches
        // below.
        std::string pending;
        std::vector<Line> lines;

        bool Printed(const std::string& part) const
        {
            for (const Line& line : lines)
                if (line.text.find(part) != std::string::npos)
                    return true;
            return false;
        }
        // Counts lines, not occurrences: a line holding the part twice adds one.
        int Count(const std::string& part) const
        {
            int count = 0;
            for (const Line& line : lines)
                count += line.text.find(part) != std::string::npos ? 1 : 0;
            return count;
        }
        // The index of the first line holding the part, or -1.
        int Find(const std::string& part, int from = 0) const
        {
            for (size_t i = static_cast<size_t>(from); i < lines.size(); ++i)
                if (lines[i].text.find(part) != std::string::npos)
                    return static_cast<int>(i);
            return -1;
        }
        // Gives each line its newline back and adds the unfinished rest, so a last message without
        // a newline is not lost.
        std::string Output() const
        {
            std::string all;
            for (const Line& line : lines)
                all += line.text + "\n";
            return all + pending;
        }
    };

    ProcessLines() : m_Start(Clock::now()) {}
    ~ProcessLines()
    {
        // Reaping after the kill leaves no zombie behind. Ended processes are skipped because
        // their pid may already belong to another program.
        for (auto& process : m_Processes)
            if (!process->ended && process->pid > 0)
            {
                kill(process->pid, SIGKILL);
                waitpid(process->pid, nullptr, 0);
            }
        for (auto& process : m_Processes)
            if (process->output >= 0)
                close(process->output);
    }
    ProcessLines(const ProcessLines&) = delete;
    ProcessLines& operator=(const ProcessLines&) = delete;

    // Starts the program with its output and errors into one pipe; null when it cannot start.
    Process* Start(const std::vector<std::string>& arguments)
    {
        int ends[2];
        if (pipe(ends) != 0)
            return nullptr;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Output and errors share one pipe, so their lines land in one list in the order they were
        // written.
        posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
        posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
        posix_spawn_file_actions_addclose(&actions, ends[0]);
        // A program that reads its input meets the end of file at once instead of waiting on the
        // test's terminal.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        // The pointers lead into the caller's strings and are used just for the spawn below. The
        // first argument must be a path to the program, as posix_spawn does not search PATH.
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        auto process = std::make_unique<Process>();
        const int spawned = posix_spawn(&process->pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent's copy of the write end has to go, or the read end would not reach its end of
        // file and the process would not count as ended.
        close(ends[1]);
        if (spawned != 0)
        {
            close(ends[0]);
            return nullptr;
        }
        // Pump reads until nothing is left, which on a blocking pipe would hang on a quiet
        // program. The flag affects the read end alone.
        fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK);
        process->output = ends[0];
        m_Processes.push_back(std::move(process));
        // The vector holds pointers, so this address stays valid when later starts make it grow.
        return m_Processes.back().get();
    }

    // Collects output until the condition holds (true) or every process ended or the bound
    // passed (false).
    bool RunUntil(const std::function<bool()>& done, double boundSeconds)
    {
        const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                         std::chrono::duration<double>(boundSeconds));
        while (!done())
        {
            // The condition gets a last look, because the final pass may have brought the line it
            // waits for. With no process started this returns at once.
            if (Clock::now() > end || AllEnded())
                return done();
            // Short waits bring the condition and the bound up for checking about every 50 ms even
            // when nobody prints.
            Pump(50);
        }
        return true;
    }
    // Waits for every process to end within the bound; false when one was still running.
    bool WaitAll(double boundSeconds) { return RunUntil([this] { return AllEnded(); }, boundSeconds); }

private:
    bool AllEnded() const
    {
        for (const auto& process : m_Processes)
            if (!process->ended)
                return false;
        return true;
    }
    void Pump(int timeoutMilliseconds)
    {
        std::vector<pollfd> fds;
        std::vector<Process*> owners;
        for (auto& process : m_Processes)
            if (!process->ended)
            {
                // fds and owners grow together, so an index means the same process in both.
                fds.push_back({process->output, POLLIN, 0});
                owners.push_back(process.get());
            }
        if (fds.empty())
            return;
        poll(fds.data(), fds.size(), timeoutMilliseconds);
        const double now = std::chrono::duration<double>(Clock::now() - m_Start).count();
        for (size_t i = 0; i < fds.size(); ++i)
        {
            Process& process = *owners[i];
            char buffer[4096];
            ssize_t read = 0;
            bool closed = false;
            while ((read = ::read(process.output, buffer, sizeof(buffer))) > 0)
                process.pending.append(buffer, static_cast<size_t>(read));
            // Zero means that the write ends are closed; -1 just means there is nothing more to
            // read now.
            if (read == 0)
                closed = true;
            // With "ab\ncd" pending, "ab" becomes a line and "cd" waits for the next read.
            for (size_t newline; (newline = process.pending.find('\n')) != std::string::npos;)
            {
                process.lines.push_back({now, process.pending.substr(0, newline)});
                process.pending.erase(0, newline + 1);
            }
            if (closed)
            {
                int raw = 0;
                // Waits for the exit itself, which can come a little after the output closes.
                waitpid(process.pid, &raw, 0);
                process.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
                process.ended = true;
            }
        }
    }

    Clock::time_point m_Start;
    std::vector<std::unique_ptr<Process>> m_Processes;
};
