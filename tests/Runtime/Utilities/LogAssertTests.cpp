/*
 * Checks how a log entry travels: its mode bits become a log type, its text goes to the console in
 * an exact layout, and the message with its trace goes to a report callback. LogCapture records
 * both outputs, so a test can show that an entry reached one and not the other. Further tests
 * cover the preprocess hook, nested and worker-thread reports, and the plain console printing
 * helpers.
 */
#include "Runtime/Utilities/LogAssert.h"
#include "TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

TEST(LogAssert, ModeToType)
{
    // The mode is a set of bits, and several may be present at once. 0x20104 contains 4, which
    // alone means a plain log, yet 0x20000 decides and the result is an exception. A mode without
    // bits falls back to a plain log.
    const struct
    {
        int mode;
        LogType type;
    } cases[] = {
        {0x20104, kLogTypeException}, {0x20000, kLogTypeException}, {0x8011, kLogTypeError}, {1, kLogTypeError},
        {0x804, kLogTypeError},       {0x4100, kLogTypeError},      {0x2000, kLogTypeError}, {0x4200, kLogTypeWarning},
        {0x1000, kLogTypeWarning},    {0x80, kLogTypeWarning},      {0x4400, kLogTypeLog},   {4, kLogTypeLog},
        {2, kLogTypeAssert},          {0x202, kLogTypeAssert},      {0, kLogTypeLog},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LogTypeFromMode(c.mode), c.type) << std::hex << c.mode;
}

TEST(LogAssert, LogMessageConsoleBytesAndCallback)
{
    LogCapture log;
    LogMessage("Hello", 0, "Runtime/Some/File.cpp", 12, kLogModeError);
    // LogMessage uses the block layout even with an empty trace, which leaves the line holding a
    // single space. A nonzero error number is added in front of the file name, as the second
    // message shows.
    EXPECT_EQ(log.Console(), "Hello\n \n(Filename: Runtime/Some/File.cpp Line: 12)\n\n");
    auto reports = log.Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].message, "Hello");
    EXPECT_EQ(reports[0].stackTrace, "");
    EXPECT_EQ(reports[0].type, kLogTypeError);

    log.Clear();
    LogMessage("Hello", 5, "f.cpp", 3, kLogModeWarning);
    EXPECT_EQ(log.Console(), "Hello\n \n(Error: 5 Filename: f.cpp Line: 3)\n\n");
    EXPECT_EQ(log.Reports().at(0).type, kLogTypeWarning);
}

TEST(LogAssert, DirectWriteWithoutTraceUsesOneLineForm)
{
    LogCapture log;
    WriteLogEntry("Plain", nullptr, nullptr, 0, "a.cpp", 7, kLogModeLog);
    WriteLogEntry("Coded", nullptr, nullptr, 9, "a.cpp", 8, kLogModeLog);
    // A line break in the message is enough to switch to the block layout, even without a trace.
    WriteLogEntry("Two\nlines", nullptr, nullptr, 0, "a.cpp", 9, kLogModeLog);
    // The two traces go separate ways: the first to the callback, the second to the console.
    WriteLogEntry("Traced", "cb trace", "console trace", 0, "a.cpp", 10, kLogModeScriptException);
    EXPECT_EQ(log.Console(), "Plain (Filename: a.cpp Line: 7)\n"
                             "Coded (Error: 9 Filename: a.cpp Line: 8)\n"
                             "Two\nlines \n(Filename: a.cpp Line: 9)\n\n"
                             "Traced\nconsole trace \n(Filename: a.cpp Line: 10)\n\n");
    const auto reports = log.Reports();
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_EQ(reports[3].stackTrace, "cb trace");
    EXPECT_EQ(reports[3].type, kLogTypeException);
}

TEST(LogAssert, NestedReportIsDropped)
{
    LogCapture log;
    // The callback logs again while its own report is still being delivered. The inner message
    // must appear in neither output; otherwise each report would trigger another without end.
    log.onReport = [](const std::string&) { LogMessage("inner", 0, "b.cpp", 2, kLogModeError); };
    LogMessage("outer", 0, "a.cpp", 1, kLogModeError);
    EXPECT_EQ(log.Console(), "outer\n \n(Filename: a.cpp Line: 1)\n\n");
    EXPECT_EQ(log.Reports().size(), 1u);
    // The guard is released afterwards.
    log.onReport = nullptr;
    LogMessage("later", 0, "a.cpp", 3, kLogModeError);
    EXPECT_EQ(log.Reports().size(), 2u);
}

TEST(LogAssert, WorkerReportsReachCallbackOnlyWithAnyThreadFlag)
{
    {
        LogCapture log(false);
        // Joining before the checks ensures that the worker has finished logging. The console gets
        // the text even though the callback is held back.
        std::thread([] { LogMessage("from worker", 0, "w.cpp", 1, kLogModeError); }).join();
        EXPECT_EQ(log.CountInConsole("from worker"), 1);
        EXPECT_TRUE(log.Reports().empty());
    }
    {
        LogCapture log(true);
        std::thread([] { LogMessage("from worker", 0, "w.cpp", 1, kLogModeError); }).join();
        ASSERT_EQ(log.Reports().size(), 1u);
        EXPECT_EQ(log.Reports()[0].message, "from worker");
    }
}

TEST(LogAssert, PreprocessHookChangesFileLineAndTraces)
{
    LogCapture log;
    SetLogPreprocessCallback([](std::string& message, std::string& stripped, std::string& full, int, std::string& file,
                                int& line, int, int) {
        // Changing the message has no effect: the console still prints "Boom". The stripped trace
        // goes to the callback and the full one to the console.
        message = "ignored";
        stripped = "short";
        full = "at Foo()";
        file = "Script.cs";
        line = 77;
    });
    LogMessage("Boom", 0, "c.cpp", 5, kLogModeError);
    // The hook is not tied to this LogCapture, so it is removed before the checks and cannot alter
    // messages of later tests.
    SetLogPreprocessCallback(nullptr);
    EXPECT_EQ(log.Console(), "Boom\nat Foo() \n(Filename: Script.cs Line: 77)\n\n");
    EXPECT_EQ(log.Reports().at(0).stackTrace, "short");
}

TEST(LogAssert, PrintMultilineMessage)
{
    LogCapture log;
    // Both \r and \n separate lines and empty lines are dropped, so a text made of line breaks
    // alone prints nothing.
    PrintMultilineMessage("\r\nA\n\nB");
    EXPECT_EQ(log.Console(), "A\nB\n");
    log.Clear();
    PrintMultilineMessage("\n\r\n");
    EXPECT_EQ(log.Console(), "");
}

TEST(LogAssert, ConsolePrintfLongText)
{
    LogCapture log;
    const std::string text(10000, 'x');
    // The closing exclamation mark shows that the end of a long text is not cut off, and the
    // comparison that no newline is added.
    ConsolePrintf("%s!", text.c_str());
    EXPECT_EQ(log.Console(), text + "!");
}

TEST(LogAssert, SourceFileIsRelativeToTree)
{
    EXPECT_STREQ(TovakSourceFile("/work/checkout/Runtime/Threads/Thread.cpp"), "Runtime/Threads/Thread.cpp");
    EXPECT_STREQ(TovakSourceFile("../Platform/GL/Egl.cpp"), "Platform/GL/Egl.cpp");
    // Runtime must be a whole folder name. MyRuntime only ends with it, so the path comes back
    // unchanged.
    EXPECT_STREQ(TovakSourceFile("/x/MyRuntime/a.cpp"), "/x/MyRuntime/a.cpp");
}
