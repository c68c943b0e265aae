#pragma once

#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

// Captures console output, log-callback reports and every LogMessage with its mode for the
// lifetime of the object. The callback only sees reports from the thread recorded as the main
// thread, so construct it on the test's own thread (it records that thread as the main one).
class LogCapture
{
public:
    struct Report
    {
        std::string message;
        std::string stackTrace;
        LogType type;
    };
    // One LogMessage call as made: its text, mode word and object.
    struct Entry
    {
        std::string message;
        int mode;
        int objectInstanceID = 0;
    };

    explicit LogCapture(bool callbackOnAnyThread = false)
    {
        Thread::mainThreadId = CurrentThreadId();
        Current() = this;
        SetConsoleWriter(&LogCapture::OnConsole);
        SetLogCallback(&LogCapture::OnReport, callbackOnAnyThread);
        SetLogPreprocessCallback(&LogCapture::OnLogMessage);
    }
    ~LogCapture()
    {
        SetLogPreprocessCallback(nullptr);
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
    std::vector<Entry> Entries()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Entries;
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Entries.size();
    }
    // LogMessage calls whose text is exactly the message.
    size_t Count(const std::string& message)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return static_cast<size_t>(std::count_if(m_Entries.begin(), m_Entries.end(),
                                                 [&](const Entry& e) { return e.message == message; }));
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
        m_Entries.clear();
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

    static void OnLogMessage(std::string& message, std::string&, std::string&, int, std::string&, int&, int mode,
                             int objectInstanceID)
    {
        if (LogCapture* self = Current())
        {
            std::lock_guard<std::mutex> lock(self->m_Mutex);
            self->m_Entries.push_back({message, mode, objectInstanceID});
        }
    }

    std::mutex m_Mutex;
    std::string m_Console;
    std::vector<Report> m_Reports;
    std::vector<Entry> m_Entries;
};
