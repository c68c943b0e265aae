/*
 * Checks how the Info.plist of a bundle folder becomes the dictionary behind the string and array
 * lookups, and how an image name is resolved to a file in that folder. OpenMainBundle sets state
 * for the whole process, which the lookups then read, so both tests open a folder of their own
 * first. Parse failures are checked directly through ParseInfoPlist, then once more through
 * OpenMainBundle, where they show up as a log report.
 */
#include "Platform/UIKit/MainBundle.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// One plist holds the forms the parser must accept: a comment between entries, an entity in text,
// an integer, and self-closing string, array and true elements.
const char* const kInfoPlist = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist>
<plist version="1.0">
<dict>
  <!-- the launch orientation -->
  <key>UIInterfaceOrientation</key>
  <string>UIInterfaceOrientationLandscapeRight</string>
  <key>UISupportedInterfaceOrientations</key>
  <array>
    <string>UIInterfaceOrientationLandscapeRight</string>
    <string>UIInterfaceOrientationLandscapeLeft</string>
  </array>
  <key>CFBundleName</key><string>Castle &amp; Co</string>
  <key>UIStatusBarHidden</key><true/>
  <key>Build</key><integer>42</integer>
  <key>Empty</key><string/>
  <key>None</key><array/>
</dict>
</plist>
)";

class MainBundleTest : public ::testing::Test
{
protected:
    // The bundle path and dictionary outlive the test body, so without this they would carry over
    // into whatever test runs next.
    void TearDown() override { SetMainBundle("", InfoDictionary()); }
};

TEST_F(MainBundleTest, InfoPlistOfTheBundleFolderIsReadIntoTheDictionary)
{
    TestTempFolder folder;
    folder.WriteFile("Info.plist", kInfoPlist);
    folder.WriteFile("Default@2x.png", std::string("png"));
    OpenMainBundle(folder.Path());
    EXPECT_EQ(GetMainBundlePath(), folder.Path());

    std::string value;
    ASSERT_TRUE(GetInfoPlistString("UIInterfaceOrientation", value));
    EXPECT_EQ(value, "UIInterfaceOrientationLandscapeRight");
    EXPECT_EQ(GetInfoPlistArray("UISupportedInterfaceOrientations"),
              (std::vector<std::string>{"UIInterfaceOrientationLandscapeRight", "UIInterfaceOrientationLandscapeLeft"}));
    ASSERT_TRUE(GetInfoPlistString("CFBundleName", value));
    EXPECT_EQ(value, "Castle & Co");
    // Scalars are read back as text: a true element gives its tag name, an integer its digits.
    ASSERT_TRUE(GetInfoPlistString("UIStatusBarHidden", value));
    EXPECT_EQ(value, "true");
    ASSERT_TRUE(GetInfoPlistString("Build", value));
    EXPECT_EQ(value, "42");
    // An empty string element is a present key, so the lookup succeeds and must replace the "42"
    // still held in value.
    ASSERT_TRUE(GetInfoPlistString("Empty", value));
    EXPECT_EQ(value, "");
    EXPECT_TRUE(GetInfoPlistArray("None").empty());
    EXPECT_FALSE(GetInfoPlistString("UISupportedInterfaceOrientations", value)) << "an array is no string";

    EXPECT_EQ(FindBundleImage("Default@2x"), folder.Join("Default@2x.png"));
    EXPECT_EQ(FindBundleImage("Default"), "");
    EXPECT_EQ(FindBundleImage(""), "");
}

TEST_F(MainBundleTest, MissingPlistIsAnEmptyDictionaryAndAMalformedOneIsLogged)
{
    TestTempFolder folder;
    OpenMainBundle(folder.Path());
    EXPECT_TRUE(GetMainBundleInfoDictionary().empty());

    // In turn: an array in place of the top dictionary, a value without a key, a nested
    // dictionary, an array holding an integer and a dictionary, and an unclosed string.
    const char* const malformed[] = {
        "<plist><array/></plist>",
        "<dict><string>no key</string></dict>",
        "<dict><key>A</key><dict></dict></dict>",
        "<dict><key>A</key><array><integer>1</integer><dict/></array></dict>",
        "<dict><key>A</key><string>never closed</dict>",
    };
    for (const char* text : malformed)
    {
        SCOPED_TRACE(text);
        InfoDictionary info;
        // The seeded entry shows that a failed parse neither clears the dictionary nor adds to it.
        info["kept"].string = "yes";
        std::string error;
        EXPECT_FALSE(ParseInfoPlist(text, info, error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(info.size(), 1u) << "a failed parse leaves the dictionary";
    }

    LogCapture log;
    folder.WriteFile("Info.plist", std::string(malformed[1]));
    OpenMainBundle(folder.Path());
    EXPECT_TRUE(GetMainBundleInfoDictionary().empty());
    ASSERT_EQ(log.Reports().size(), 1u);
    EXPECT_NE(log.Reports()[0].message.find("Info.plist"), std::string::npos);
}
} // namespace
