#pragma once

#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"

#include <mutex>
#include <string>
#include <vector>

// Captures console output and log-callback reports for the lifetime of the object. The callback
// only sees reports from the thread recorded as the main thread, so construct it on the test's
// own thread (it records that thread as the main one).
class LogCapture
{
public:
    struct Report
    {
        std::string message;
        std::string stackTrace;
        LogType type;
    };

    explicit LogCapture(bool callbackOnAnyThread = false)
    {
        Thread::mainThreadId = CurrentThreadId();
        Current() = this;
        SetConsoleWriter(&LogCapture::OnConsole);
        SetLogCallback(&LogCapture::OnReport, callbackOnAnyThread);
    }
    ~LogCapture()
    {
        SetLogCallback(nullptr, false);
        SetConsoleWriter(nullptr);
        Current() = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string Console()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Console;
    }
    std::vector<Report> Reports()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Reports;
    }
    // How many times the console output contains the text.
    int CountInConsole(const std::string& text)
    {
        const std::string console = Console();
        int count = 0;
        for (size_t at = console.find(text); at != std::string::npos; at = console.find(text, at + text.size()))
            ++count;
        return count;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Console.clear();
        m_Reports.clear();
    }

    // Extra behaviour run inside the callback (e.g. logging again).
    void (*onReport)(const std::string& message) = nullptr;

private:
    static LogCapture*& Current()
    {
        static LogCapture* current = nullptr;
        return current;
    }
    static void OnConsole(const char* text, size_t length)
    {
        if (LogCapture* self = Current())
        {
            std::lock_guard<std::mutex> lock(self->m_Mutex);
            self->m_Console.append(text, length);
        }
    }
    static void OnReport(const std::string& message, const std::string& stackTrace, LogType type)
    {
        LogCapture* self = Current();
        if (!self)
            return;
        {
            std::lock_guard<std::mutex> lock(self->m_Mutex);
            self->m_Reports.push_back({message, stackTrace, type});
        }
        if (self->onReport)
            self->onReport(message);
    }

    std::mutex m_Mutex;
    std::string m_Console;
    std::vector<Report> m_Reports;
};
