// The main level's build-time rules: no scene object may be named like a panel prefab that a
// controller loads without a search, the panels it finds by a search are active at load, and the
// sprite families' lists make their state materials.
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "TestSupport/TestTempFolder.h"
#include "tests/TestSupport/TestPaths.h"
#include "tools/DataBuilder/BuilderObjectStore.h"
#include "tools/DataBuilder/BuilderScriptHost.h"
#include "tools/DataBuilder/BuiltinFont.h"
#include "tools/DataBuilder/GameBundle.h"
#include "tools/DataBuilder/GameTables.h"
#include "tools/DataBuilder/InterfaceSprites.h"
#include "tools/DataBuilder/MainDataBuilder.h"
#include "tools/DataBuilder/SceneDescription.h"
#include "tools/ForkedChild.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace
{
// The order is the one the scripting manager's list has in mainData: engine, placeholder, game
// scripts.
const std::vector<std::string> kAssemblies = {"TovakEngine.dll", "Reserved.dll", "Assembly-CSharp.dll"};
} // namespace

TEST(MainLevelBuilder, ASceneObjectNamedLikeALoadedPanelIsRefused)
{
    // One row per small scene. The text is parsed and built like a real level, and the expected
    // message is compared as a prefix, so a row may stop after the object's path and leave the
    // rest of the wording open.
    struct Case
    {
        const char* what;
        const char* text;
        const char* expected; // empty: accepted
    };
    // Two rules are covered. Panels loaded without a search may not share their name with a scene
    // object at any depth, as Battlefield/TopBar shows. Panels found by a search may be in the
    // scene but must be active, and an inactive parent counts against them even if their own flag
    // is not set.
    const Case cases[] = {
        {"the top bar under the battlefield", R"({"objects": [{"name": "Battlefield", "children": [{"name": "TopBar"}]}]})",
         "main.json: Battlefield/TopBar: a scene object may not be named like the panel prefab TopBar"},
        {"the hero panel (loaded by the combat set-up)", R"({"objects": [{"name": "HeroPanel"}]})",
         "main.json: HeroPanel: a scene object may not be named like the panel prefab HeroPanel"},
        {"the speech balloon", R"({"objects": [{"name": "ToastLabel"}]})", "main.json: ToastLabel: "},
        {"the quick bar", R"({"objects": [{"name": "QuickBar"}]})", "main.json: QuickBar: "},
        {"the pause menu (found before it is loaded)", R"({"objects": [{"name": "PauseMenu"}]})", ""},
        {"the settings panel", R"({"objects": [{"name": "SettingsPanel"}]})", ""},
        {"an inactive pause menu", R"({"objects": [{"name": "PauseMenu", "active": false}]})",
         "main.json: PauseMenu: the scene-placed panel PauseMenu must be active at load"},
        {"the settings panel under an inactive parent",
         R"({"objects": [{"name": "Panels", "active": false, "children": [{"name": "SettingsPanel"}]}]})",
         "main.json: Panels/SettingsPanel: the scene-placed panel SettingsPanel must be active at load"},
    };
    // The script host is started once and serves all the rows, as the engine and the assemblies do
    // not change between them.
    EXPECT_IN_FORKED_CHILD({
        InitializeDataBuilderEngine();
        BuilderScriptHost scripts;
        std::string error;
        ASSERT_TRUE(scripts.Start(TOVAK_TEST_DATA_DIR, kAssemblies, error)) << error;
        for (const Case& c : cases)
        {
            // Level and asset table are new for each row, so an object from one scene cannot cause
            // a refusal in the next.
            SceneDescription level;
            SceneAssetTable assets;
            error.clear();
            ASSERT_TRUE(level.Parse(c.text, "main.json", error) && level.Build(scripts, assets, error)) << error;
            const bool accepted = CheckLoadedPanelNames(level, "main.json", scripts, error);
            if (*c.expected == '\0')
                EXPECT_TRUE(accepted) << c.what << ": " << error;
            else
            {
                EXPECT_FALSE(accepted) << c.what;
                // rfind with start 0 can match at position 0 alone, so this tests that the error
                // begins with the expected text.
                EXPECT_EQ(error.rfind(c.expected, 0), 0u) << c.what << ": " << error;
            }
        }
    });
}

// A family of n states becomes n materials named with a number from 1: Pip gives 3 and Back gives
// 1, so 4 assets. Without labels the states of a family share one texture, so 2 objects are owned.
// The material also carries the size, with 20 in b and 10 in a of _LayoutB.
TEST(MainLevelBuilder, ASpriteListMakesEachFamilysStatesAndRefusesBadEntries)
{
    EXPECT_IN_FORKED_CHILD({
        InitializeDataBuilderEngine();
        Shader* shader = CreateBuilderAsset<Shader>();
        ASSERT_NE(shader, nullptr);
        TestTempFolder folder;
        const std::string good = folder.Join("good.json");
        std::ofstream(good) << R"({"sprites": [{"name": "UI/Test/Pip", "states": 3, "size": [20, 10], "hue": 0.2},
                                                {"name": "UI/Test/Back", "states": 1, "size": [400, 300]}]})";
        GameTables tables;
        SceneAssetTable assets;
        std::vector<Object*> owned;
        std::string error;
        ASSERT_TRUE(AddInterfaceSpriteList(good, *shader, nullptr, tables, assets, owned, error)) << error;
        EXPECT_EQ(assets.size(), 4u);
        for (const char* name : {"UI/Test/Pip 1", "UI/Test/Pip 2", "UI/Test/Pip 3", "UI/Test/Back 1"})
            EXPECT_NE(assets.count(name), 0u) << name;
        EXPECT_EQ(owned.size(), 2u) << "one texture per family";
        auto* pip = static_cast<Tovak::Material*>(assets["UI/Test/Pip 2"]);
        FastPropertyName layout;
        layout.Init("_LayoutB");
        EXPECT_FLOAT_EQ(pip->GetColor(layout).b, 20.0f);
        EXPECT_FLOAT_EQ(pip->GetColor(layout).a, 10.0f);

        struct Bad
        {
            const char* text;
            // Searched for anywhere in the error, since the message starts with the path of the
            // list.
            const char* expected;
        };
        const Bad bad[] = {
            {R"({"sprites": [{"name": "A", "states": 0, "size": [1, 1]}]})", "sprite 0: A: states must be 1 to 256"},
            {R"({"sprites": [{"name": "A", "states": 1, "size": [0, 1]}]})", "sprite 0: A: states must be 1 to 256"},
            {R"({"sprites": [{"name": "A", "states": 1}]})", "sprite 0: expects name, states and size"},
            {R"({"sprites": [{"name": "UI/Test/Pip", "states": 1, "size": [1, 1]}]})", "sprite 0: the asset UI/Test/Pip 1 exists twice"},
            {R"([1, 2])", "expects {\"sprites\": [...]}"},
            {R"({"sprites": [{"name": "B", "states": 2, "size": [9, 9], "labels": ["0"]}]})",
             "sprite 0: B: the labels must be one string per state"},
            {R"({"sprites": [{"name": "B", "states": 1, "size": [9, 9], "label": 3}]})", "sprite 0: B: the label must be a string"},
            {R"({"sprites": [{"name": "C", "states": 2, "size": [9, 9], "labelKeys": ["Known", "Unknown"]}]})",
             "sprite 0: C: the UI text table holds no key 'Unknown'"},
            {R"({"sprites": [{"name": "C", "states": 1, "size": [9, 9], "label": "X", "labelKey": "Known"}]})",
             "sprite 0: C: a label is given both as text and as a key"},
            {R"({"sprites": [{"name": "D", "states": 3, "size": [9, 9], "selectedHue": 0.1}]})",
             "sprite 0: D: a selected hue is a number, on a family of two states"},
        };
        BuilderScriptHost texts;
        texts.SetInterfaceTexts({{"Known", "Shown"}});
        for (const Bad& b : bad)
        {
            // The same file is rewritten for each row. The temporary stream closes at the end of
            // its statement, so the text is complete before the list is read.
            const std::string path = folder.Join("bad.json");
            std::ofstream(path) << b.text;
            error.clear();
            // The rows go on with the tables filled by the good list. That is why a second
            // UI/Test/Pip is refused: its first material, UI/Test/Pip 1, is already there. The
            // text host holds the one key Known, so Unknown has nothing to resolve to.
            EXPECT_FALSE(AddInterfaceSpriteList(path, *shader, nullptr, tables, assets, owned, error, &texts)) << b.text;
            EXPECT_NE(error.find(b.expected), std::string::npos) << error;
            EXPECT_EQ(error.rfind(path, 0), 0u) << "names the file: " << error;
        }
    });
}

// Labels decide how many textures a family needs. The digits differ in each state and take 3, the
// button shows "Go" in both states and takes 1, and the plain family takes 1, which makes 5. They
// also decide the tint: states with different labels keep the same colour, while the button has to
// show its state by colour.
TEST(MainLevelBuilder, ALabelledFamilyDrawsItsLabelsInTheFontsGlyphs)
{
    EXPECT_IN_FORKED_CHILD({
        InitializeDataBuilderEngine();
        Shader* shader = CreateBuilderAsset<Shader>();
        ASSERT_NE(shader, nullptr);
        BakedFont baked;
        std::string error;
        ASSERT_TRUE(BakeBuiltinFont(DefaultBuiltinFontFace(), 16, baked, error)) << error;
        TestTempFolder folder;
        const std::string path = folder.Join("labels.json");
        std::ofstream(path) << R"({"sprites": [{"name": "UI/Test/Digit", "states": 3, "size": [14, 22], "hue": 0.1,
                                                   "labels": ["0", "1", "8"]},
                                                  {"name": "UI/Test/Button", "states": 2, "size": [80, 44], "label": "Go"},
                                                  {"name": "UI/Test/Plain", "states": 2, "size": [80, 44]}]})";
        GameTables tables;
        SceneAssetTable assets;
        std::vector<Object*> owned;
        ASSERT_TRUE(AddInterfaceSpriteList(path, *shader, baked.font, tables, assets, owned, error)) << error;
        ASSERT_EQ(owned.size(), 5u) << "a texture per digit, one for the button, one for the plain family";
        FastPropertyName tint;
        tint.Init("_Color");
        auto material = [&](const char* name) { return static_cast<Tovak::Material*>(assets[name]); };
        EXPECT_EQ(material("UI/Test/Digit 1")->GetColor(tint), material("UI/Test/Digit 3")->GetColor(tint))
            << "states told apart by their labels share a tint";
        EXPECT_NE(material("UI/Test/Button 1")->GetColor(tint), material("UI/Test/Button 2")->GetColor(tint))
            << "a button's pressed state stays darker";

        // Dark ink inside the border where a glyph is; the plain family's middle is all light.
        auto inkPixels = [&](const char* name) {
            // Textures are found by object name. A family with a texture per state adds the state
            // number, as in "UI/Test/Digit 3"; one with a shared texture uses the bare family
            // name.
            Texture2D* texture = nullptr;
            for (Object* object : owned)
                if (std::string(object->GetName()) == name)
                    texture = static_cast<Texture2D*>(object);
            // -1 sets a missing texture or missing pixels apart from a texture without ink. With 0
            // instead, the check that the plain family has no ink would pass for a texture that
            // does not exist.
            if (texture == nullptr || texture->GetRawImageData() == nullptr)
                return -1;
            const int width = texture->GetDataWidth(), height = texture->GetDataHeight();
            const uint8_t* pixels = texture->GetRawImageData();
            int dark = 0;
            // Two pixels are left out on each side, so a dark border does not count as ink. A
            // pixel takes four bytes and its first one is tested: in a texture 16 wide, x 3 and y
            // 2 give byte (2 * 16 + 3) * 4 = 140. Values from 110 up count as light.
            for (int y = 2; y < height - 2; ++y)
                for (int x = 2; x < width - 2; ++x)
                    dark += pixels[(y * width + x) * 4] < 110 ? 1 : 0;
            // The count is meant for comparison: the test asks for more ink in one glyph than in
            // another, for some, or for none, and does not fix a number that a change of font
            // would break.
            return dark;
        };
        EXPECT_GT(inkPixels("UI/Test/Digit 3"), inkPixels("UI/Test/Digit 2")) << "an 8 has more ink than a 1";
        EXPECT_GT(inkPixels("UI/Test/Digit 2"), 0);
        EXPECT_GT(inkPixels("UI/Test/Button"), 0);
        EXPECT_EQ(inkPixels("UI/Test/Plain"), 0);
    });
}
