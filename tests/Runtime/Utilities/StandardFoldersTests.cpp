/*
 * Checks how the bundle and sandbox folder paths are built from two process-wide settings, and
 * which calls create folders on disk. The tests set the values they need, and the fixture clears
 * both settings afterwards so that none reaches a later test.
 */
#include "Platform/Foundation/PlatformFolders.h"
#include "Runtime/Utilities/ApplicationFolders.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "TestSupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
class StandardFoldersTest : public ::testing::Test
{
protected:
    // A fatal failure here makes the framework skip the test body, so no sandbox path is built on
    // an empty root.
    void SetUp() override { ASSERT_FALSE(m_Folder.Path().empty()); }
    void TearDown() override
    {
        SetSandboxRootFolder("");
        SetApplicationBundlePath("");
    }

    TestTempFolder m_Folder;
};
} // namespace

TEST_F(StandardFoldersTest, BundleFoldersJoinDataAndRaw)
{
    // The trailing '/' must go, or the joined "/Data" would follow a double slash.
    SetApplicationBundlePath("/apps/Game.app/");
    EXPECT_EQ("/apps/Game.app", GetApplicationBundlePath());
    EXPECT_EQ("/apps/Game.app/Data", GetDataFolderPath());
    EXPECT_EQ("/apps/Game.app/Data/Raw", GetStreamingAssetsPath());

    // By default the bundle is the folder of the running executable.
    SetApplicationBundlePath("");
    const std::string bundle = GetApplicationBundlePath();
    EXPECT_TRUE(IsAbsolutePath(bundle));
    EXPECT_TRUE(DirectoryExists(bundle));
    EXPECT_EQ(bundle, GetApplicationBundlePath());
}

TEST_F(StandardFoldersTest, SandboxFoldersAreCreatedOnDemand)
{
    const std::string root = m_Folder.Join("sandbox");
    SetSandboxRootFolder(root);
    EXPECT_EQ(root + "/Library", GetStandardFolderPath(kStandardFolderLibrary));
    EXPECT_EQ(root + "/Documents", GetDocumentsFolderPath());
    EXPECT_EQ(root + "/Library/Caches", GetCachesFolderPath());
    // The number 1 gives an empty path even with a root set, not the bare root.
    EXPECT_EQ("", GetStandardFolderPath(1));
    EXPECT_FALSE(DirectoryExists(root)); // asking for a path creates nothing

    EXPECT_EQ(root + "/Documents", GetPersistentDataPath());
    EXPECT_TRUE(DirectoryExists(root + "/Documents"));
    EXPECT_EQ(root + "/Library/Caches", GetTemporaryCachePath()); // missing parents included
    EXPECT_TRUE(DirectoryExists(root + "/Library/Caches"));
}

TEST_F(StandardFoldersTest, NoFolderWhenThePlatformGivesNoneOrItCannotBeMade)
{
    SetSandboxRootFolder("");
    EXPECT_EQ("", GetDocumentsFolderPath());
    EXPECT_EQ("", GetPersistentDataPath());
    EXPECT_EQ("", GetTemporaryCachePath());

    // A regular file cannot hold subfolders, so creating "Documents" or "Library/Caches" below it
    // fails, and the answer is empty instead of an unusable path.
    const std::string blocker = m_Folder.WriteFile("blocker", "a file where the sandbox should be");
    SetSandboxRootFolder(blocker);
    EXPECT_EQ("", GetPersistentDataPath());
    EXPECT_EQ("", GetTemporaryCachePath());
    EXPECT_TRUE(RegularFileExists(blocker));
}
