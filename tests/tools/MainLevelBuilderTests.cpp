// The main level's build-time rules: no scene object may be named like a panel prefab that a
// controller loads without a search, the panels it finds by a search are active at load, and the
// sprite families' lists make their state materials.
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "TestSupport/TestTempFolder.h"
#include "tests/TestSupport/TestPaths.h"
#include "tools/DataBuilder/BuilderObjectStore.h"
#include "tools/DataBuilder/BuilderScriptHost.h"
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
const std::vector<std::string> kAssemblies = {"TovakEngine.dll", "Reserved.dll", "Assembly-CSharp.dll"};
} // namespace

TEST(MainLevelBuilder, ASceneObjectNamedLikeALoadedPanelIsRefused)
{
    struct Case
    {
        const char* what;
        const char* text;
        const char* expected; // empty: accepted
    };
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
    EXPECT_IN_FORKED_CHILD({
        InitializeDataBuilderEngine();
        BuilderScriptHost scripts;
        std::string error;
        ASSERT_TRUE(scripts.Start(TOVAK_TEST_DATA_DIR, kAssemblies, error)) << error;
        for (const Case& c : cases)
        {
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
                EXPECT_EQ(error.rfind(c.expected, 0), 0u) << c.what << ": " << error;
            }
        }
    });
}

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
        ASSERT_TRUE(AddInterfaceSpriteList(good, *shader, tables, assets, owned, error)) << error;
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
            const char* expected;
        };
        const Bad bad[] = {
            {R"({"sprites": [{"name": "A", "states": 0, "size": [1, 1]}]})", "sprite 0: A: states must be 1 to 256"},
            {R"({"sprites": [{"name": "A", "states": 1, "size": [0, 1]}]})", "sprite 0: A: states must be 1 to 256"},
            {R"({"sprites": [{"name": "A", "states": 1}]})", "sprite 0: expects name, states and size"},
            {R"({"sprites": [{"name": "UI/Test/Pip", "states": 1, "size": [1, 1]}]})", "sprite 0: the asset UI/Test/Pip 1 exists twice"},
            {R"([1, 2])", "expects {\"sprites\": [...]}"},
        };
        for (const Bad& b : bad)
        {
            const std::string path = folder.Join("bad.json");
            std::ofstream(path) << b.text;
            error.clear();
            EXPECT_FALSE(AddInterfaceSpriteList(path, *shader, tables, assets, owned, error)) << b.text;
            EXPECT_NE(error.find(b.expected), std::string::npos) << error;
            EXPECT_EQ(error.rfind(path, 0), 0u) << "names the file: " << error;
        }
    });
}
