#pragma once

// What the library reports to while it works: log lines and named timers. Every operation does
// nothing unless its flag is set; implementations override the Do* slots (their order is fixed:
// callers built against the library's layout call them by slot).
class NavContext
{
public:
    explicit NavContext(bool logEnabled = true, bool timerEnabled = true)
        : m_LogEnabled(logEnabled), m_TimerEnabled(timerEnabled)
    {
    }
    virtual ~NavContext() = default;

    void ResetLog()
    {
        if (m_LogEnabled)
            DoResetLog();
    }
    void Log(int category, const char* message, int length)
    {
        if (m_LogEnabled)
            DoLog(category, message, length);
    }
    void ResetTimers()
    {
        if (m_TimerEnabled)
            DoResetTimers();
    }
    void StartTimer(int label)
    {
        if (m_TimerEnabled)
            DoStartTimer(label);
    }
    void StopTimer(int label)
    {
        if (m_TimerEnabled)
            DoStopTimer(label);
    }
    // -1 when timing is off or the context keeps no times.
    int GetAccumulatedTime(int label) const { return m_TimerEnabled ? DoGetAccumulatedTime(label) : -1; }

    bool IsLogEnabled() const { return m_LogEnabled; }
    bool IsTimerEnabled() const { return m_TimerEnabled; }
    void EnableLog(bool on) { m_LogEnabled = on; }
    void EnableTimer(bool on) { m_TimerEnabled = on; }

protected:
    virtual void DoResetLog() {}
    virtual void DoLog(int, const char*, int) {}
    virtual void DoResetTimers() {}
    virtual void DoStartTimer(int) {}
    virtual void DoStopTimer(int) {}
    virtual int DoGetAccumulatedTime(int) const { return -1; }

private:
    bool m_LogEnabled;
    bool m_TimerEnabled;
};
