/*
 * Checks the typed preference store against a defaults file in a temporary folder. Values are
 * written and read through the PlayerPrefs functions, and setting the defaults path again stands
 * for the next run, as it loads what is on disk and drops what was not saved.
 */
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"

#include "Platform/UIKit/UserDefaults.h"
#include "TestSupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
class PlayerPrefsTest : public ::testing::Test
{
protected:
    // The file lies in the fixture's own folder, so no test sees keys written by another.
    void SetUp() override { SetStandardUserDefaultsPath(m_Folder.Join("prefs")); }
    void TearDown() override { SetStandardUserDefaultsPath(""); }

    TestTempFolder m_Folder;
};
} // namespace

// Each typed read accepts only what its own setter wrote; anything else gives the default.
TEST_F(PlayerPrefsTest, TypedReads)
{
    EXPECT_TRUE(PlayerPrefsSetInt("int", 42));
    EXPECT_TRUE(PlayerPrefsSetFloat("float", 2.5f));
    EXPECT_TRUE(PlayerPrefsSetString("string", "text"));
    EXPECT_TRUE(PlayerPrefsSetString("empty", ""));

    struct Case
    {
        const char* key;
        int asInt;
        float asFloat;
        const char* asString;
    };
    // The fallbacks -1, -1.0f and "default" differ from every stored value, so a fallback can't be
    // mistaken for a hit. The "empty" row shows that a stored empty string is returned as it is.
    const Case cases[] = {
        {"int", 42, -1.0f, "default"},         {"float", -1, 2.5f, "default"}, {"string", -1, -1.0f, "text"},
        {"empty", -1, -1.0f, ""},              {"absent", -1, -1.0f, "default"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(PlayerPrefsGetInt(c.key, -1), c.asInt) << c.key;
        EXPECT_EQ(PlayerPrefsGetFloat(c.key, -1.0f), c.asFloat) << c.key;
        EXPECT_EQ(PlayerPrefsGetString(c.key, "default"), c.asString) << c.key;
    }
    EXPECT_EQ(PlayerPrefsGetInt("absent"), 0);
    EXPECT_EQ(PlayerPrefsGetFloat("absent"), 0.0f);
    EXPECT_EQ(PlayerPrefsGetString("absent"), "");

    // HasKey for any type, an empty string included; the empty key is a key like any other.
    for (const char* key : {"int", "float", "string", "empty"})
        EXPECT_TRUE(PlayerPrefsHasKey(key)) << key;
    EXPECT_FALSE(PlayerPrefsHasKey("absent"));
    EXPECT_FALSE(PlayerPrefsHasKey(""));
    PlayerPrefsSetInt("", 3);
    EXPECT_TRUE(PlayerPrefsHasKey(""));
    EXPECT_EQ(PlayerPrefsGetInt(""), 3);

    // Keys are used as given: no prefix, case matters.
    EXPECT_FALSE(PlayerPrefsHasKey("Int"));
    UserDefaultsValue raw;
    // Reads the underlying store under the same key, which shows that nothing is added to the
    // name.
    EXPECT_TRUE(GetStandardUserDefaults().GetValue("int", raw));

    PlayerPrefsDeleteKey("int");
    EXPECT_FALSE(PlayerPrefsHasKey("int"));
    // The deleted 42 is gone and the caller's default of 9 comes back.
    EXPECT_EQ(PlayerPrefsGetInt("int", 9), 9);
    PlayerPrefsDeleteAll();
    for (const char* key : {"float", "string", "empty", ""})
        EXPECT_FALSE(PlayerPrefsHasKey(key)) << key;
}

TEST_F(PlayerPrefsTest, SavedValuesComeBackOnTheNextRun)
{
    PlayerPrefsSetInt("TovakGraphicsQuality", 2);
    PlayerPrefsSetFloat("volume", 0.75f);
    PlayerPrefsSetString("player", "Ada");
    PlayerPrefsSave();

    // The next run loads the file afresh.
    SetStandardUserDefaultsPath(m_Folder.Join("prefs"));
    EXPECT_EQ(PlayerPrefsGetInt("TovakGraphicsQuality", 0), 2);
    EXPECT_EQ(PlayerPrefsGetFloat("volume", 0.0f), 0.75f);
    // The type survives the file: a stored float still gives the default when read as an int.
    EXPECT_EQ(PlayerPrefsGetInt("volume", -1), -1);
    EXPECT_EQ(PlayerPrefsGetString("player"), "Ada");

    // Unsaved changes are not on disk.
    PlayerPrefsSetInt("unsaved", 1);
    SetStandardUserDefaultsPath(m_Folder.Join("prefs"));
    EXPECT_FALSE(PlayerPrefsHasKey("unsaved"));

    PlayerPrefsDeleteAll();
    // Deleting, like setting, reaches the disk only through a save, so it is saved before the
    // reload.
    PlayerPrefsSave();
    SetStandardUserDefaultsPath(m_Folder.Join("prefs"));
    EXPECT_FALSE(PlayerPrefsHasKey("player"));
}
