/*
 * Tests the tree reader directly and the preference checks through a real file. The fixture gives
 * each test its own path in the temporary directory and a context with a slot key, a key text, a
 * new game's tree and a small decipher function. A test writes values with UserDefaults, then
 * passes scenario text through ConvertE2EScenario to E2EPrefsFailures and compares the whole list
 * of messages. That pins their order, wording and line numbers together.
 */
#include "e2e/scenario/E2EPrefs.h"

#include "Platform/UIKit/UserDefaults.h"
#include "e2e/scenario/E2EScenario.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace
{
// Two sections, one nested: what the game writes for {home: {text, flag}, troops: {0: {kind}}}.
const char* const kTree = "/2/\nhome/2/\ntext/0/Aldric\nflag/0/F\ntroops/1/\n0/1/\nkind/0/0\n";

TEST(E2EPrefs, AWellFormedTreeReadsBackWithItsPaths)
{
    E2ESaveNode root;
    std::string error;
    ASSERT_TRUE(ParseE2ESaveTree(kTree, root, error)) << error;
    ASSERT_EQ(root.children.size(), 2u);
    // An ASSERT, because the next line dereferences the result of the same lookup.
    ASSERT_NE(FindE2ESaveNode(root, "home/text"), nullptr);
    EXPECT_EQ(FindE2ESaveNode(root, "home/text")->value, "Aldric");
    EXPECT_EQ(FindE2ESaveNode(root, "troops/0/kind")->value, "0");
    // "troops" exists but has no child "1", so the search stops at the second name. The next
    // lookup asks a leaf for a child and must give null as well.
    EXPECT_EQ(FindE2ESaveNode(root, "troops/1/kind"), nullptr);
    EXPECT_EQ(FindE2ESaveNode(root, "home/text/more"), nullptr);
    // The first of a repeated name, as the game reads it.
    ASSERT_TRUE(ParseE2ESaveTree("/2/\na/0/1\na/0/2\n", root, error)) << error;
    EXPECT_EQ(FindE2ESaveNode(root, "a")->value, "1");
    // The smallest valid text: a root that claims no children, with no line after it. The root
    // still holds the previous tree, so the parser must clear it first.
    ASSERT_TRUE(ParseE2ESaveTree("/0/\n", root, error)) << error;
}

// Each case pairs a text with the full message, line number included. In "/2/\na/0/1\n" the root
// claims two children and gets one, so one is missing and the last line read, 2, is named.
TEST(E2EPrefs, ATreeThatIsNotThePreOrderFormNamesItsLine)
{
    const struct
    {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "the tree is empty"},
        {"/1/\na/0/1", "the last line has no line break"},
        {"root/1/\na/0/1\n", "tree line 1: the root line is not '/<count>/'"},
        {"/2/\na/0/1\n", "tree line 2: the text ends with 1 children of '' missing"},
        {"/1/\na/0/1\nb/0/2\n", "tree line 3: a line after the root's last descendant"},
        {"/1/\na/x/1\n", "tree line 2: the child count 'x' is not decimal"},
        {"/1/\na/-1/1\n", "tree line 2: the child count '-1' is not decimal"},
        {"/1/\na/0/1/2\n", "tree line 2: a '/' in the value, which reads back cut short"},
        {"/1/\njust text\n", "tree line 2: not 'key/childCount/value'"},
        // A damaged count claims more than there is without reserving it.
        {"/999999999/\na/0/1\n", "tree line 2: the text ends with 999999998 children of '' missing"},
    };
    for (const auto& c : cases)
    {
        E2ESaveNode root;
        std::string error;
        EXPECT_FALSE(ParseE2ESaveTree(c.text, root, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        // Matters most where a node was added before the error, as in the case with the surplus
        // "b/0/2": the failure must drop "a" again.
        EXPECT_TRUE(root.children.empty());
    }
}

class E2EPrefsFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The test's name in the path keeps the tests of this fixture from reading each other's
        // file.
        m_Path = (std::filesystem::temp_directory_path() /
                  ("e2e-prefs-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                     .string();
        // Clears what an earlier run may have left, since one test relies on the file not
        // existing. Removing a missing file is not an error.
        std::filesystem::remove(m_Path);
        m_Context.prefsPath = m_Path;
        m_Context.slotKey = "castle.save.0";
        m_Context.keyText = "device-12345678";
        m_Context.newGameTree = "/1/\nhome/2/\nenergyMax/0/30\ncurrencyb/0/500\n";
        // Stands in for the game's cipher: "enc:" then the plain text, under the expected key only.
        m_Context.decipher = [](const std::string& stored, const std::string& key, std::string& plain,
                                std::string& error) {
            // rfind from position 0 tests for the prefix "enc:", and the four characters dropped
            // below are that prefix. Comparing the key makes a wrong one fail the way damaged text
            // does.
            if (stored.rfind("enc:", 0) != 0 || key != "device-12345678")
            {
                error = "bad padding";
                return false;
            }
            plain = stored.substr(4);
            return true;
        };
    }
    void TearDown() override { std::filesystem::remove(m_Path); }

    // Writes with the same class the checks read with. Strings and integers come apart because the
    // checks depend on the stored type. It returns void because ASSERT_TRUE needs that, and a
    // failure there leaves this helper, not the test that called it.
    void Write(const std::map<std::string, std::string>& strings, const std::map<std::string, int>& ints)
    {
        UserDefaults prefs(m_Path);
        for (const auto& [key, value] : strings)
            prefs.SetString(key, value);
        for (const auto& [key, value] : ints)
            prefs.SetInteger(key, value);
        ASSERT_TRUE(prefs.Synchronize());
    }

    // The line numbers in the messages are those of the steps text given here. The frame time just
    // has to be above 0, as these steps take no frames. If the conversion fails, the input has no
    // checks and the list is empty, so the EXPECT is what reports it.
    std::vector<std::string> Failures(const std::string& steps)
    {
        E2EInput input;
        std::string error;
        EXPECT_TRUE(ConvertE2EScenario(steps, {}, 0.033333, input, error)) << error;
        return E2EPrefsFailures(input.prefsChecks, m_Context);
    }

    std::string m_Path;
    E2EPrefsContext m_Context;
};

TEST_F(E2EPrefsFile, SavedAndStoredStepsHoldOrNameWhatDiffers)
{
    // Chosen against the new game's 30 and 500: 130 is 30 + 100 and 620 is 500 + 120. The sound
    // volume is a string so that an integer check on it can fail.
    Write({{"castle.save.0", "enc:/1/\nhome/3/\ntext/0/Aldric\nenergyMax/0/130\ncurrencyb/0/620\n"},
           {"device.soundVolume", "loud"}},
          {{"device.infoPage", 0}});
    EXPECT_EQ(Failures("saved home/text = Aldric\nsaved home/energyMax + 100\nsaved home/currencyb + 120\n"
                       "stored device.infoPage = 0\nstored device.infoPage int\n"),
              std::vector<std::string>{});
    // Seven steps, seven failures in step order: one failed check does not stop the next. In the
    // fourth, the slot has home/text but the new game's tree does not, so there is nothing to
    // count from.
    EXPECT_EQ(Failures("saved home/text = Brenna\nsaved home/energyMax + 0\nsaved home/flag = F\n"
                       "saved home/text + 1\nstored device.infoPage = 1\nstored device.soundVolume int\n"
                       "stored device.musicVolume int\n"),
              (std::vector<std::string>{
                  "line 1: slot 0's 'home/text' is 'Aldric', not 'Brenna'",
                  "line 2: slot 0's 'home/energyMax' is '130', not 30 (a new game's 30 + 0)",
                  "line 3: slot 0 has no entry 'home/flag'",
                  "line 4: a new game saves no number at 'home/text'",
                  "line 5: the preference 'device.infoPage' is 0, not 1",
                  "line 6: the preference 'device.soundVolume' is not an integer",
                  "line 7: the preference 'device.musicVolume' is not stored",
              }));
}

TEST_F(E2EPrefsFile, ASlotThatIsMissingDamagedOrUnderAnotherKeyFailsAlone)
{
    // The second step cannot hold while no file exists, yet one message is expected: a slot that
    // cannot be read ends the checks before any step is judged.
    const std::string steps = "saved home/text = Aldric\nstored device.infoPage = 0\n";
    // No file is an empty store.
    EXPECT_EQ(Failures(steps), std::vector<std::string>{"slot 0 is not saved: no text under 'castle.save.0'"});
    // An integer under the slot's key gives the same message as no value at all.
    Write({}, {{"device.infoPage", 0}, {"castle.save.0", 3}});
    EXPECT_EQ(Failures(steps), std::vector<std::string>{"slot 0 is not saved: no text under 'castle.save.0'"});
    Write({{"castle.save.0", "not base64!!"}}, {});
    EXPECT_EQ(Failures(steps), std::vector<std::string>{"slot 0 does not decipher: bad padding"});
    Write({{"castle.save.0", "enc:/1/\nhome/1/\n"}}, {});
    EXPECT_EQ(Failures(steps),
              std::vector<std::string>{"slot 0 is not a saved tree: tree line 2: the text ends with 1 children of "
                                       "'home' missing"});
    Write({{"castle.save.0", "enc:/1/\nhome/1/\ntext/0/Aldric\n"}}, {{"device.infoPage", 0}});
    // The stored text is well formed this time and the key text alone is wrong, so the failure
    // comes from the decipher function.
    m_Context.keyText = "device-87654321";
    EXPECT_EQ(Failures(steps), std::vector<std::string>{"slot 0 does not decipher: bad padding"});
    // Steps on plain preferences alone need no slot.
    EXPECT_EQ(Failures("stored device.infoPage = 0\n"), std::vector<std::string>{});
}
} // namespace
