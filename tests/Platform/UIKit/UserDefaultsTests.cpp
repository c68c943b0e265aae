#include "Platform/UIKit/UserDefaults.h"

#include "Platform/Foundation/PlatformFolders.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace
{
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(UserDefaults, TypedValuesSurviveAReload)
{
    TestTempFolder folder;
    const std::string path = folder.Join("Library/Preferences/UserDefaults.prefs");
    const char raw[] = "line\nbreak\ttab\\slash\r\0nul";
    const std::string awkward(raw, sizeof(raw) - 1);
    {
        UserDefaults defaults(path);
        ASSERT_TRUE(defaults.Load()); // no file yet: empty
        defaults.SetInteger("int", -123456789);
        defaults.SetInteger("max", INT32_MAX);
        defaults.SetFloat("float", 0.1f);
        defaults.SetFloat("tiny", std::numeric_limits<float>::denorm_min());
        defaults.SetFloat("negative zero", -0.0f);
        defaults.SetFloat("infinite", -std::numeric_limits<float>::infinity());
        defaults.SetString("text", "h\xC3\xA9llo");
        defaults.SetString("empty", "");
        defaults.SetString(awkward, awkward);
        defaults.SetInteger("", 7);
        ASSERT_TRUE(defaults.Synchronize());
    }

    UserDefaults reloaded(path);
    ASSERT_TRUE(reloaded.Load());
    EXPECT_EQ(reloaded.GetAllKeys().size(), 10u);
    UserDefaultsValue value;
    ASSERT_TRUE(reloaded.GetValue("int", value));
    EXPECT_EQ(value.type, UserDefaultsValue::kInteger);
    EXPECT_STREQ(value.GetObjCType(), "i");
    EXPECT_EQ(value.GetIntValue(), -123456789);
    ASSERT_TRUE(reloaded.GetValue("max", value));
    EXPECT_EQ(value.GetIntValue(), INT32_MAX);
    ASSERT_TRUE(reloaded.GetValue("float", value));
    EXPECT_EQ(value.type, UserDefaultsValue::kFloat);
    EXPECT_STREQ(value.GetObjCType(), "f");
    EXPECT_EQ(value.GetFloatValue(), 0.1f);
    ASSERT_TRUE(reloaded.GetValue("tiny", value));
    EXPECT_EQ(value.GetFloatValue(), std::numeric_limits<float>::denorm_min());
    ASSERT_TRUE(reloaded.GetValue("negative zero", value));
    EXPECT_TRUE(std::signbit(value.GetFloatValue()));
    ASSERT_TRUE(reloaded.GetValue("infinite", value));
    EXPECT_EQ(value.GetFloatValue(), -std::numeric_limits<float>::infinity());
    ASSERT_TRUE(reloaded.GetValue("text", value));
    EXPECT_EQ(value.type, UserDefaultsValue::kString);
    EXPECT_FALSE(value.IsNumber());
    EXPECT_EQ(value.stringValue, "h\xC3\xA9llo");
    ASSERT_TRUE(reloaded.GetValue("empty", value));
    EXPECT_EQ(value.stringValue, "");
    ASSERT_TRUE(reloaded.GetValue(awkward, value));
    EXPECT_EQ(value.stringValue, awkward);
    ASSERT_TRUE(reloaded.GetValue("", value));
    EXPECT_EQ(value.GetIntValue(), 7);
    EXPECT_FALSE(reloaded.GetValue("absent", value));

    // A value changes type when another setter writes its key.
    reloaded.SetString("int", "now text");
    ASSERT_TRUE(reloaded.GetValue("int", value));
    EXPECT_EQ(value.type, UserDefaultsValue::kString);
}

TEST(UserDefaults, SaveReplacesTheFileWhole)
{
    TestTempFolder folder;
    const std::string path = folder.Join("prefs");
    UserDefaults defaults(path);
    defaults.SetInteger("level", 1);
    ASSERT_TRUE(defaults.Synchronize());
    const std::string first = ReadText(path);

    // A second name for the old file keeps its contents: the save wrote a new file and renamed
    // it into place instead of rewriting the old one, which a crash could have left half done.
    ASSERT_EQ(link(path.c_str(), folder.Join("old").c_str()), 0);
    defaults.SetInteger("level", 2);
    defaults.SetString("name", "knight");
    ASSERT_TRUE(defaults.Synchronize());
    EXPECT_EQ(ReadText(folder.Join("old")), first);
    EXPECT_NE(ReadText(path), first);
    EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"old", "prefs"}));

    // Nothing pending: nothing written.
    std::filesystem::remove(path);
    EXPECT_TRUE(defaults.Synchronize());
    EXPECT_FALSE(std::filesystem::exists(path));
    defaults.Remove("absent");
    EXPECT_TRUE(defaults.Synchronize());
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(UserDefaults, FailedSaveIsReportedAndLeavesNoTemporaryFile)
{
    TestTempFolder folder;
    // The store's path is a folder, so the new file cannot be renamed over it.
    const std::string path = folder.Join("taken");
    std::filesystem::create_directory(path);
    UserDefaults defaults(path);
    defaults.SetInteger("a", 1);
    LogCapture log;
    EXPECT_FALSE(defaults.Synchronize());
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"taken"}));
    EXPECT_TRUE(std::filesystem::is_directory(path));

    // A store whose file cannot be read starts empty and does not save over it.
    log.Clear();
    UserDefaults unreadable(path);
    EXPECT_FALSE(unreadable.Load());
    EXPECT_EQ(log.Count("Could not read the preferences file " + path + "; it is kept and changes are not saved"), 1u);
    unreadable.SetInteger("b", 2);
    EXPECT_FALSE(unreadable.Synchronize());
    EXPECT_TRUE(std::filesystem::is_directory(path));

    // Without a file the changes cannot be kept.
    UserDefaults memoryOnly;
    memoryOnly.SetInteger("a", 1);
    EXPECT_FALSE(memoryOnly.Synchronize());
    UserDefaultsValue value;
    EXPECT_TRUE(memoryOnly.GetValue("a", value));
}

// A line the reader cannot take gives no value, and the next save writes it back as it stands
// (after the values), so the value it held is not lost: a flipped type letter once made the next
// save drop a whole saved game. Lines may end in CR LF.
TEST(UserDefaults, DamagedLinesAreKeptThroughASave)
{
    struct Case
    {
        const char* name;
        std::string damaged; // the line, without its end
    };
    const std::vector<Case> cases = {
        {"type letter flipped", "x slot\tQkFTRTY0IHNhdmU="},
        {"integer that is no number", "i bad int\tfive"},
        {"float with a tail", "f bad float\t1.5x"},
        {"unknown escape", "s bad escape\t\\q"},
        {"no tab", "no tab here"},
        {"escape cut at the end", "s cut\tab\\"},
        {"integer past 32 bits", "i big\t99999999999"},
        {"raw bytes", std::string("s \x01\xff\0key", 8)},
    };
    for (const char* end : {"\n", "\r\n"})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (end[0] == '\r' ? ", CR LF" : ""));
            TestTempFolder folder;
            const std::string path = folder.WriteFile("prefs", std::string("TovakUserDefaults 1") + end + "i good\t5" +
                                                                   end + c.damaged + end + "s fine\tok" + end);
            UserDefaults defaults(path);
            LogCapture log;
            ASSERT_TRUE(defaults.Load());
            EXPECT_EQ(defaults.GetAllKeys(), (std::vector<std::string>{"fine", "good"}));
            EXPECT_EQ(log.Count("1 damaged lines in the preferences file " + path +
                                " were not read; they are kept as they are"),
                      1u);
            defaults.SetInteger("new", 7);
            ASSERT_TRUE(defaults.Synchronize());
            EXPECT_EQ(ReadText(path), "TovakUserDefaults 1\ns fine\tok\ni good\t5\ni new\t7\n" + c.damaged + "\n");
            // And again through a second load and save.
            UserDefaults again(path);
            ASSERT_TRUE(again.Load());
            EXPECT_EQ(again.GetAllKeys(), (std::vector<std::string>{"fine", "good", "new"}));
            again.Remove("new");
            ASSERT_TRUE(again.Synchronize());
            EXPECT_EQ(ReadText(path), "TovakUserDefaults 1\ns fine\tok\ni good\t5\n" + c.damaged + "\n");
        }

    // A file all in CR LF reads whole, and loading again replaces what was there.
    TestTempFolder folder;
    const std::string path = folder.WriteFile("prefs", "TovakUserDefaults 1\r\ni a\t1\r\ns b\tx\\r\r\n");
    UserDefaults defaults(path);
    LogCapture log;
    ASSERT_TRUE(defaults.Load());
    EXPECT_EQ(log.Count(), 0u);
    UserDefaultsValue value;
    ASSERT_TRUE(defaults.GetValue("b", value));
    EXPECT_EQ(value.stringValue, "x\r");
    folder.WriteFile("prefs", "TovakUserDefaults 1\ni other\t1\n");
    ASSERT_TRUE(defaults.Load());
    EXPECT_EQ(defaults.GetAllKeys(), (std::vector<std::string>{"other"}));
    defaults.SetInteger("other", 2);
    ASSERT_TRUE(defaults.Synchronize());
    EXPECT_EQ(ReadText(path), "TovakUserDefaults 1\ni other\t2\n");
}

TEST(UserDefaults, DefaultPathIsInTheSandboxPreferences)
{
    TestTempFolder folder;
    SetSandboxRootFolder(folder.Path());
    EXPECT_EQ(GetDefaultUserDefaultsPath(), folder.Path() + "/Library/Preferences/UserDefaults.prefs");
    SetSandboxRootFolder("");
    EXPECT_EQ(GetDefaultUserDefaultsPath(), "");
}

// A non-empty file that does not start with the store's header is not this store's: it is read
// as nothing, kept byte for byte, and the store then runs in memory.
TEST(UserDefaults, AFileWithoutTheHeaderIsKeptAndNeverSavedOver)
{
    TestTempFolder folder;
    for (const std::string& foreign : {std::string("i looks\t1\n"), std::string("\x89PNG\r\n\x1a\n\0\0", 10),
                                       std::string("TovakUserDefaults 2\ni a\t1\n")})
    {
        const std::string path = folder.WriteFile("prefs", foreign);
        UserDefaults defaults(path);
        LogCapture log;
        EXPECT_FALSE(defaults.Load());
        EXPECT_TRUE(defaults.GetAllKeys().empty());
        defaults.SetInteger("a", 2);
        EXPECT_FALSE(defaults.Synchronize());
        EXPECT_FALSE(defaults.Synchronize());
        EXPECT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Count("The preferences file " + path +
                            " is not a preferences file; it is kept as it is and changes are not saved"),
                  1u);
        std::string kept;
        ASSERT_TRUE(ReadFileToString(kept, path));
        EXPECT_EQ(kept, foreign);
        UserDefaultsValue value;
        EXPECT_TRUE(defaults.GetValue("a", value));
    }
}
