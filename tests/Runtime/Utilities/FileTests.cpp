/*
 * Runs the File class and the path, folder and lock helpers against real files in a temporary
 * folder. The shared fixture supplies that folder, captures log entries and restores the
 * application base folder after each test. Most tests put content on disk, call the code under
 * test, then check the return value, the file position and how many log entries appeared, since a
 * silent failure and a logged one are different results. The locking tests need a second owner for
 * the lock, either a forked child process or a second File on the same path.
 */
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/ApplicationFolders.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
// Byte i holds (i * 7 + 3) mod 256, so index 0 gives 3 and index 37 gives 262 - 256 = 6. Because 7
// is odd, 256 consecutive bytes all differ, and a read from the wrong offset cannot match by
// chance.
std::vector<unsigned char> Pattern(size_t size)
{
    std::vector<unsigned char> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>(i * 7 + 3);
    return bytes;
}

class FileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Thread::mainThreadId = CurrentThreadId();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to
        // build paths from an empty folder name.
        ASSERT_FALSE(m_Folder.Path().empty());
        m_SavedBase = GetApplicationBaseFolder();
    }
    // The base folder outlives the fixture object. TearDown also runs after a failed ASSERT, so a
    // test may change the folder and return early without affecting the next one.
    void TearDown() override { SetApplicationBaseFolder(m_SavedBase); }

    // GoogleTest builds a new fixture object for each test, so files and log counts do not carry
    // over between tests.
    TestTempFolder m_Folder;
    LogCapture m_Log;
    std::string m_SavedBase;
};
} // namespace

TEST_F(FileTest, OpenWithRetryFailsWithOneLog)
{
    // The parent folder does not exist either, so no repeated attempt can succeed.
    const std::string missing = m_Folder.Join("never/there.bin");
    File file;
    EXPECT_FALSE(file.Open(missing, kFileReadMode, kFileOpenRetry));
    // Retrying must not multiply the report: one failed Open gives one entry, however many
    // attempts it made. The ASSERT also protects the Entries()[0] accesses below.
    ASSERT_EQ(1u, m_Log.Count());
    EXPECT_EQ("Failed to open file at path: " + missing, m_Log.Entries()[0].message);
    EXPECT_EQ(kLogModeError, m_Log.Entries()[0].mode);
    EXPECT_FALSE(file.IsOpen());
}

TEST_F(FileTest, OpenModesAndFailures)
{
    const std::string path = m_Folder.WriteFile("data.bin", "0123456789");
    File file;

    ASSERT_TRUE(file.Open(path, kFileAppendMode));
    EXPECT_EQ(10, file.GetPosition()); // append starts at the handle's offset
    EXPECT_TRUE(file.Write("ab", 2));
    EXPECT_EQ(12, file.GetPosition());
    EXPECT_TRUE(file.Close());

    ASSERT_TRUE(file.Open(path, kFileReadWriteMode));
    EXPECT_EQ(0, file.GetPosition());
    // Overwrites offsets 4 and 5 in place and leaves the position just behind them, 4 + 2 = 6.
    EXPECT_TRUE(file.WriteAt(4, "XY", 2));
    EXPECT_EQ(6, file.GetPosition());
    char bytes[12] = {};
    // Read takes an absolute offset, so the position left by WriteAt does not matter. The 12 bytes
    // are the 10 original ones plus the 2 appended earlier.
    EXPECT_EQ(12, file.Read(0, bytes, 12));
    EXPECT_EQ(std::string("0123XY6789ab"), std::string(bytes, 12));
    file.Close();

    ASSERT_TRUE(file.Open(path, kFileWriteMode)); // truncates
    file.Close();
    EXPECT_EQ(0u, GetFileLength(path));
    // Checked before the failing opens, so the counts below can only come from them.
    EXPECT_EQ(0u, m_Log.Count());

    EXPECT_FALSE(file.Open(path, 4)); // no such mode
    EXPECT_EQ(1u, m_Log.Count("Failed to open file at path: " + path));
    // The silent option still returns false but adds no entry, so the total stays at the one from
    // the invalid mode.
    EXPECT_FALSE(file.Open(m_Folder.Join("missing"), kFileReadMode, kFileOpenSilent));
    EXPECT_EQ(1u, m_Log.Count());
}

TEST_F(FileTest, ReadTracksPositionAndTreatsEndOfFileAsShortRead)
{
    const std::vector<unsigned char> content = Pattern(120);
    const std::string path = m_Folder.WriteFile("120.bin", content);
    File file;
    ASSERT_TRUE(file.Open(path, kFileReadMode));

    unsigned char buffer[100] = {};
    // Only 120 - 50 = 70 bytes remain, so a request for 100 returns 70 and the position stops at
    // the end of the file.
    EXPECT_EQ(70, file.Read(50, buffer, 100));
    EXPECT_EQ(120, file.GetPosition());
    EXPECT_TRUE(std::equal(buffer, buffer + 70, content.begin() + 50));
    EXPECT_EQ(0, file.Read(120, buffer, 10));
    EXPECT_EQ(120, file.GetPosition());

    // A failed seek returns 0 bytes, just like the end of the file. The position of -1 tells the
    // two apart, and the handle stays usable: the next read from a valid offset restores the
    // position.
    EXPECT_EQ(0, file.Read(-5, buffer, 10)); // failed seek
    EXPECT_EQ(-1, file.GetPosition());
    EXPECT_EQ(10, file.Read(0, buffer, 10));
    EXPECT_EQ(10, file.GetPosition());
    EXPECT_EQ(0u, m_Log.Count()); // failed seeks and reads log nothing
    file.Close();
}

TEST_F(FileTest, OperationsOnAClosedFileReport)
{
    File file;
    char byte = 0;
    EXPECT_EQ(0, file.Read(0, &byte, 1));
    EXPECT_FALSE(file.Write(&byte, 1));
    EXPECT_FALSE(file.WriteAt(0, &byte, 1));
    EXPECT_FALSE(file.Lock(kFileLockExclusive, false));
    // Closing a file that was never opened counts as success.
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(1u, m_Log.Count("Reading failed because the file was not opened"));
    // Write and WriteAt report the same text, which makes two entries.
    EXPECT_EQ(2u, m_Log.Count("Writing failed because the file was not opened"));
}

TEST_F(FileTest, WholeFileOperations)
{
    const std::string path = m_Folder.Join("whole.bin");
    // The explicit length keeps the embedded zero byte. Built from the literal alone, the string
    // would end after "abc", and the test would not notice code that stops at a terminator.
    const std::string text("abc\0def", 7);
    ASSERT_TRUE(WriteBufferToFile(text.data(), text.size(), path));
    EXPECT_EQ(7u, GetFileLength(path));
    // A missing file also has length 0, so the length alone cannot tell it from an empty one.
    EXPECT_EQ(0u, GetFileLength(m_Folder.Join("missing")));

    std::string read;
    ASSERT_TRUE(ReadFileToString(read, path));
    EXPECT_EQ(text, read);
    EXPECT_FALSE(ReadFileToString(read, m_Folder.Join("missing")));

    char buffer[8] = {};
    // Asking for fewer bytes than the file holds succeeds and reads just the beginning; asking for
    // more fails, as the 8-byte request below shows.
    EXPECT_TRUE(ReadFileIntoBuffer(path, buffer, 4));
    EXPECT_EQ(std::string("abc\0", 4), std::string(buffer, 4));
    EXPECT_TRUE(ReadFileIntoBuffer(path, buffer, 7));
    EXPECT_FALSE(ReadFileIntoBuffer(path, buffer, 8)); // the file is shorter
    EXPECT_EQ(0u, m_Log.Count());

    // Writing creates no parent folders, and unlike the failed reads above it logs an error.
    const std::string unwritable = m_Folder.Join("no/such/folder/x.bin");
    EXPECT_FALSE(WriteBufferToFile("x", 1, unwritable));
    EXPECT_EQ(1u, m_Log.Count("Failed to open file at path: " + unwritable));
}

// Whole-file reads take regular files only, and report the rest without throwing.
TEST_F(FileTest, WholeFileReadsRefuseFoldersAndDevices)
{
    std::string read = "kept";
    // Reading /dev/zero until its end would never finish, while /dev/null ends at once. The
    // explicit std::string gives the list elements one type, which the braced list needs to
    // compile.
    for (const std::string& path : {m_Folder.Path(), std::string("/dev/zero"), std::string("/dev/null")})
    {
        EXPECT_FALSE(ReadFileToString(read, path)) << path;
        // A refused read leaves the caller's string as it was instead of clearing it.
        EXPECT_EQ(read, "kept") << path;
        EXPECT_EQ(GetFileLength(path), 0u) << path;
        char buffer[4];
        EXPECT_FALSE(ReadFileIntoBuffer(path, buffer, sizeof(buffer))) << path;
    }
    EXPECT_EQ(0u, m_Log.Count());
}

TEST_F(FileTest, MakeAbsolutePathJoinsTheBaseFolder)
{
    SetApplicationBaseFolder("/base");
    EXPECT_EQ("/base/Data/mainData", MakeAbsolutePath("Data/mainData"));
    // A base folder with or without a trailing slash gives the same result, with exactly one
    // separator at the joint.
    SetApplicationBaseFolder("/base/");
    EXPECT_EQ("/base/Data/mainData", MakeAbsolutePath("Data/mainData"));
    EXPECT_EQ("/other/file", MakeAbsolutePath("/other/file"));
    EXPECT_FALSE(IsAbsolutePath(""));
    EXPECT_FALSE(IsAbsolutePath("a/b"));
    EXPECT_TRUE(IsAbsolutePath("/"));

    // File operations resolve relative paths against the base folder.
    SetApplicationBaseFolder(m_Folder.Path());
    m_Folder.WriteFile("relative.txt", "hello");
    EXPECT_TRUE(RegularFileExists("relative.txt"));
    std::string text;
    EXPECT_TRUE(ReadFileToString(text, "relative.txt"));
    EXPECT_EQ("hello", text);
    File file;
    ASSERT_TRUE(file.Open("relative.txt", kFileReadMode));
    // The file keeps the resolved absolute path, not the relative one passed to Open.
    EXPECT_EQ(m_Folder.Join("relative.txt"), file.GetPath());
    file.Close();
}

TEST_F(FileTest, DirectoriesAreCreatedTestedAndRemoved)
{
    const std::string folder = m_Folder.Join("made");
    EXPECT_FALSE(DirectoryExists(folder));
    EXPECT_TRUE(CreateDirectoryIfMissing(folder));
    EXPECT_TRUE(DirectoryExists(folder));
    EXPECT_FALSE(RegularFileExists(folder));
    // Creating a folder that already exists succeeds, so callers need no check beforehand.
    EXPECT_TRUE(CreateDirectoryIfMissing(folder));

    const std::string regular = m_Folder.WriteFile("regular.txt", "keep");
    // A regular file of that name makes the call fail, and its content must survive.
    EXPECT_FALSE(CreateDirectoryIfMissing(regular));
    std::string text;
    ASSERT_TRUE(ReadFileToString(text, regular));
    EXPECT_EQ("keep", text);
    EXPECT_FALSE(CreateDirectoryIfMissing(m_Folder.Join("a/b"))); // no parents are made

    // A tree with a link leading outside: the link goes, its target stays.
    const std::string outside = m_Folder.WriteFile("outside.txt", "target");
    m_Folder.WriteFile("made/one.txt", "1");
    ASSERT_TRUE(CreateDirectoryIfMissing(folder + "/deeper"));
    m_Folder.WriteFile("made/deeper/two.txt", "2");
    // The link points to the folder that contains the tree itself. A removal that followed it
    // would delete outside.txt and come back to the tree it is working on.
    ASSERT_EQ(0, symlink(m_Folder.Path().c_str(), (folder + "/deeper/link").c_str()));
    EXPECT_TRUE(RemovePathRecursive(folder));
    EXPECT_FALSE(DirectoryExists(folder));
    EXPECT_TRUE(RegularFileExists(outside));
    // Nothing is left at this path, and removing a missing path reports failure.
    EXPECT_FALSE(RemovePathRecursive(folder));
    EXPECT_TRUE(RemovePathRecursive(regular));
    EXPECT_FALSE(RegularFileExists(regular));
}

TEST_F(FileTest, ListDirectorySkipsHiddenBackupAndTemporaryNames)
{
    const std::string folder = m_Folder.Join("list");
    ASSERT_TRUE(CreateDirectoryIfMissing(folder));
    // Skipped are names ending in a tilde, names starting with a dot, and CVS and the .tmp
    // extension in either case. The names x.tmpa, cvsx and tmp come close to these rules without
    // meeting them, so they must be listed.
    const char* names[] = {"keep.txt", "backup~", "CVS", "cvs", "CvS", ".hidden", "temp.TMP",
                           "a.tmp",    "x.tmpa",  "cvsx", ".tmp", "tmp"};
    for (const char* name : names)
        m_Folder.WriteFile(std::string("list/") + name, "x");
    ASSERT_TRUE(CreateDirectoryIfMissing(folder + "/sub"));

    std::set<std::string> listed;
    ASSERT_TRUE(ListDirectory(folder, listed));
    const std::set<std::string> expected = {folder + "/keep.txt", folder + "/x.tmpa", folder + "/cvsx",
                                            folder + "/tmp", folder + "/sub"};
    EXPECT_EQ(expected, listed);

    // Entries are joined to the path as it was given.
    SetApplicationBaseFolder(m_Folder.Path());
    std::set<std::string> relative;
    // The trailing slash must not be doubled in the results. The lookup uses the base folder, yet
    // the entries stay relative.
    ASSERT_TRUE(ListDirectory("list/", relative));
    EXPECT_EQ(1u, relative.count("list/keep.txt"));
    EXPECT_FALSE(ListDirectory("no-such-folder", relative));
}

TEST_F(FileTest, IsFileLockedSeesALockHeldByAnotherProcess)
{
    const std::string folder = m_Folder.Join("locked");
    ASSERT_TRUE(CreateDirectoryIfMissing(folder));
    const std::string free = m_Folder.WriteFile("locked/free.bin", "f");
    const std::string held = m_Folder.WriteFile("locked/held.bin", "h");
    EXPECT_FALSE(IsFileLocked(folder));

    // The ready pipe carries the child's one-byte result to the parent. Nothing is ever written to
    // the release pipe: closing its write end is the signal.
    int ready[2];
    int release[2];
    ASSERT_EQ(0, pipe(ready));
    ASSERT_EQ(0, pipe(release));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // Only async-signal-safe calls between fork and _exit.
        close(ready[0]);
        // The child must drop its own copy of the write end, or its read below would never see the
        // end of the pipe.
        close(release[1]);
        const int fd = open(held.c_str(), O_RDONLY);
        const char status = (fd >= 0 && flock(fd, LOCK_EX) == 0) ? 'y' : 'n';
        if (write(ready[1], &status, 1) != 1)
            _exit(2);
        char byte;
        // A negative result, such as an interrupted call, is tried again. The loop ends with 0
        // once the parent closes its end.
        while (read(release[0], &byte, 1) < 0)
        {
        }
        _exit(0);
    }
    // With the parent's copy closed, a child that dies early shows up as the end of the pipe
    // instead of a blocked read.
    close(ready[1]);
    close(release[0]);

    pollfd waitForChild = {ready[0], POLLIN, 0};
    // Limits the wait to ten seconds, so a stuck child fails the test instead of hanging it.
    ASSERT_EQ(1, poll(&waitForChild, 1, 10000));
    char status = 0;
    ASSERT_EQ(1, read(ready[0], &status, 1));
    ASSERT_EQ('y', status);

    EXPECT_TRUE(IsFileLocked(held));
    EXPECT_FALSE(IsFileLocked(free));
    // A folder counts as locked as soon as one file in it is; the same call returned false before
    // the child took its lock.
    EXPECT_TRUE(IsFileLocked(folder));

    close(release[1]); // the child ends and its lock goes with it
    int childStatus = 0;
    // The lock is certain to be gone only when the child has ended, so the wait must come before
    // the checks below.
    ASSERT_EQ(child, waitpid(child, &childStatus, 0));
    close(ready[0]);
    EXPECT_FALSE(IsFileLocked(held));
    EXPECT_FALSE(IsFileLocked(folder));
    EXPECT_FALSE(IsFileLocked(m_Folder.Join("missing")));
    EXPECT_EQ(0u, m_Log.Count());
}

TEST_F(FileTest, LockIsExclusiveBetweenOpenFiles)
{
    const std::string path = m_Folder.WriteFile("lock.bin", "l");
    File holder;
    ASSERT_TRUE(holder.Open(path, kFileReadMode));
    EXPECT_TRUE(holder.Lock(kFileLockExclusive, false));
    // Both handles belong to this one process and still exclude each other, so a lock is owned by
    // the open file and not by the process.
    File other;
    ASSERT_TRUE(other.Open(path, kFileReadMode));
    EXPECT_FALSE(other.Lock(kFileLockExclusive, false));
    EXPECT_TRUE(IsFileLocked(path));
    EXPECT_TRUE(holder.Lock(kFileUnlock, false));
    // This request can be granted only because holder has just given up its lock.
    EXPECT_TRUE(other.Lock(kFileLockExclusive, true));
    other.Close();
    holder.Close();
}
