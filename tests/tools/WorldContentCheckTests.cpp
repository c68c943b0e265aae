// The builder's check of the world content against the game's code: the content its descriptions
// make passes, and each break is refused naming the prefab and object path.
#include "Runtime/Animation/Animation.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "TestSupport/TestTempFolder.h"
#include "tests/TestSupport/TestPaths.h"
#include "tools/DataBuilder/BuilderClips.h"
#include "tools/DataBuilder/BuilderObjectStore.h"
#include "tools/DataBuilder/BuilderScriptHost.h"
#include "tools/DataBuilder/BuiltinAssets.h"
#include "tools/DataBuilder/GameBundle.h"
#include "tools/DataBuilder/GameTables.h"
#include "tools/DataBuilder/GameTestBundle.h"
#include "tools/DataBuilder/MainDataBuilder.h"
#include "tools/DataBuilder/WorldContent.h"
#include "tools/DataBuilder/WorldContentCheck.h"
#include "tools/DataBuilder/WorldNames.h"
#include "tools/DataBuilder/WorldTexts.h"
#include "tools/ForkedChild.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{
// Looks through the direct children only and returns the first with that name, or null when there
// is none. The parent must have a Transform, as the result of the query is used unchecked.
Tovak::GameObject* ChildNamed(Tovak::GameObject& parent, const char* name)
{
    Transform* transform = parent.QueryComponent<Transform>();
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
        if (std::string(transform->GetChild(i)->GetGameObject()->GetName()) == name)
            return transform->GetChild(i)->GetGameObject();
    return nullptr;
}
} // namespace

// The content is made once, and every break after that is applied to the same prefabs inside the
// tables. Each one therefore has to be undone before the next, or a later run could report the
// earlier break instead of its own. The run that passes after the clips are put back shows that
// the undoing works.
TEST(WorldContentCheck, TheMadeContentPassesAndEachBreakIsRefusedByName)
{
    // The engine is initialised inside a forked child, so the global state it sets up ends with
    // that child and does not reach the other tests of this process.
    EXPECT_IN_FORKED_CHILD({
        InitializeDataBuilderEngine();
        BuilderObjectStore store;
        BuiltinAssets builtins;
        std::string error;
        ASSERT_TRUE(builtins.Create(TOVAK_TEST_BUILTIN_SHADERS_DIR, store, error)) << error;
        BuilderScriptHost host;
        ASSERT_TRUE(host.Start(TOVAK_TEST_DATA_DIR, GameBundleAssemblyNames(GameBundleOptions()), error)) << error;
        WorldNames names;
        ASSERT_TRUE(names.Read(host, error)) << error;
        EXPECT_EQ(names.unitSets.size(), 6u);
        EXPECT_EQ(names.unitTypeIds.front(), 196);
        EXPECT_EQ(names.ClipName(1, 6, 0, 3), "Blade_Attack_v1");
        EXPECT_EQ(names.ClipName(4, 6, 0, 1), "Attack");

        GameTables tables;
        SceneAssetTable assets;
        WorldContent units, scenery;
        const std::string scenes = DefaultGameScenesFolder();
        ASSERT_TRUE(units.Create(scenes + "/" + WorldContent::kUnitFolder, builtins, TOVAK_TEST_BUILTIN_SHADERS_DIR, host,
                                 tables, assets, error))
            << error;
        const std::vector<WorldContentCheck::SceneryUse> uses = {{0, 0}, {1, 0}};
        ASSERT_TRUE(scenery.Create(scenes + "/" + WorldContent::kSceneryFolder, builtins, TOVAK_TEST_BUILTIN_SHADERS_DIR,
                                   host, tables, assets, error))
            << error;
        std::vector<std::string> texts;
        ASSERT_TRUE(AddTextFactoryContent(tables, host, builtins.GetShaders(), texts, error)) << error;
        EXPECT_EQ(texts.size(), 9u);

        WorldContentCheck::Counts counts;
        ASSERT_TRUE(WorldContentCheck::Run(tables, host, names, uses, false, counts, error)) << error;
        // 41 units and the shadow, 17 effects, 7 + 7 traps, the prop, the marker, the blade and
        // its companion, the other three attachable parts, the spear's and the prize's companions,
        // the town, the field with its extra part and the six fortress parts.
        EXPECT_EQ(counts.prefabs, 1 + 9 + 17 + 5 + 3 + 3 + 3 + 1 + 17 + 14 + 2 + 2 + 4 + 1 + 1 + 2 + 6);
        EXPECT_EQ(WorldContentCheck::Summary(counts).rfind("world content: 0 tables, ", 0), 0u);

        // Every behaviour of the hero is bound to its class, so the write pass stores the fields
        // the class declares: a bare script reference reads back past the end of its object.
        auto* heroPrefab = dynamic_cast<Tovak::GameObject*>(tables.Find(names.unitFolder + "/" + names.heroName));
        ASSERT_NE(heroPrefab, nullptr);
        int behaviours = 0;
        for (int i = 0; i < heroPrefab->GetComponentCount(); ++i)
            if (auto* behaviour = dynamic_cast<MonoBehaviour*>(heroPrefab->GetComponentPtrAtIndex(i)))
            {
                // Counted so that the loop cannot pass by finding no behaviour at all.
                ++behaviours;
                EXPECT_NE(behaviour->GetInstance(), nullptr) << i;
            }
        EXPECT_EQ(behaviours, 4);

        // The hero's first variant child and a mount point, each renamed, are missed by name.
        for (const std::string& name : {names.variantChildren[0][0], names.mountB})
        {
            // Searches the hero's whole hierarchy, since ChildNamed sees one level only and these
            // objects may lie deeper.
            Tovak::GameObject* child = nullptr;
            // An explicit stack replaces recursion. The root goes in first, so it is compared as
            // well.
            std::vector<Tovak::GameObject*> pending = {heroPrefab};
            while (child == nullptr && !pending.empty())
            {
                // Taking from the back makes this depth first with the last sibling first: of
                // children A, B and C, C and everything below it are visited before B.
                Tovak::GameObject* at = pending.back();
                pending.pop_back();
                Transform* transform = at->QueryComponent<Transform>();
                // Children are pushed even when this object turns out to be the match; the loop
                // condition then ends the search and they are dropped.
                for (int i = 0; i < transform->GetChildrenCount(); ++i)
                    pending.push_back(transform->GetChild(i)->GetGameObject());
                if (at->GetName() == name)
                    child = at;
            }
            // Stops here when the name is nowhere in the prefab, because the renaming below would
            // go through a null pointer.
            ASSERT_NE(child, nullptr) << name;
            // Renames the object in the tables' own prefab, while names still holds the old name,
            // so the check looks for something that is no longer there.
            child->SetName("Renamed");
            EXPECT_FALSE(WorldContentCheck::Run(tables, host, names, uses, false, counts, error)) << name;
            // The prefab's path and the missing name are looked for separately, which leaves the
            // wording between them open.
            EXPECT_NE(error.find("Prefabs/Units/Hero: no "), std::string::npos) << error;
            EXPECT_NE(error.find("'" + name + "'"), std::string::npos) << error;
            // Puts the name back before the next pass; otherwise the second run would have two
            // objects missing and could name the first.
            child->SetName(name.c_str());
        }

        // A scenery variant in use without its prefab.
        std::vector<WorldContentCheck::SceneryUse> more = uses;
        more.push_back({1, 1});
        EXPECT_FALSE(WorldContentCheck::Run(tables, host, names, more, false, counts, error));
        EXPECT_NE(error.find("Prefabs/Scenes/Scene_Field01: no prefab"), std::string::npos) << error;

        // The ground off the ground layer.
        auto* field = dynamic_cast<Tovak::GameObject*>(tables.Find("Prefabs/Scenes/Scene_Field00"));
        ASSERT_NE(field, nullptr);
        Tovak::GameObject* ground = ChildNamed(*field, "Ground");
        ASSERT_NE(ground, nullptr);
        ground->SetLayer(0);
        EXPECT_FALSE(WorldContentCheck::Run(tables, host, names, uses, false, counts, error));
        EXPECT_NE(error.find("Prefabs/Scenes/Scene_Field00/Ground: the ground is on layer 0"), std::string::npos)
            << error;
        ground->SetLayer(WorldContentCheck::kGroundLayer);

        // A unit prefab missing one clip of its variant counts.
        auto* troop = dynamic_cast<Tovak::GameObject*>(tables.Find("Prefabs/Units/Troop205"));
        ASSERT_NE(troop, nullptr);
        Animation* animation = troop->QueryComponent<Animation>();
        ASSERT_NE(animation, nullptr);
        Animation::Clips clips = animation->GetClips();
        Animation::Clips fewer;
        for (const PPtr<AnimationClip>& clip : clips)
            if (std::string(clip.Resolve()->GetName()) != "Hit")
                fewer.push_back(clip);
        animation->SetClips(fewer);
        EXPECT_FALSE(WorldContentCheck::Run(tables, host, names, uses, false, counts, error));
        EXPECT_NE(error.find("Prefabs/Units/Troop205: the Animation has no clip 'Hit'"), std::string::npos) << error;
        animation->SetClips(clips);
        EXPECT_TRUE(WorldContentCheck::Run(tables, host, names, uses, false, counts, error)) << error;

        // An attack clip that ends, at a quarter speed, before the curve tables' last hit (2 s
        // for the hero).
        auto* hero = dynamic_cast<Tovak::GameObject*>(tables.Find("Prefabs/Units/Hero"));
        ASSERT_NE(hero, nullptr);
        Animation* heroAnimation = hero->QueryComponent<Animation>();
        AnimationClip* shortClip = CreateBuilderAsset<AnimationClip>();
        ASSERT_NE(shortClip, nullptr);
        TwoBoneClip shape;
        shape.name = "Blade_Attack_v2";
        shape.seconds = 0.4f;
        shape.rootPath = "Body";
        shape.childPath = "Body/Head";
        FillTwoBoneClip(*shortClip, shape);
        const Animation::Clips heroClips = heroAnimation->GetClips();
        Animation::Clips swapped;
        for (const PPtr<AnimationClip>& clip : heroClips)
            swapped.push_back(std::string(clip.Resolve()->GetName()) == shape.name ? PPtr<AnimationClip>(shortClip) : clip);
        heroAnimation->SetClips(swapped);
        EXPECT_FALSE(WorldContentCheck::Run(tables, host, names, uses, false, counts, error));
        EXPECT_NE(error.find("Prefabs/Units/Hero: the attack clip 'Blade_Attack_v2' lasts 1.6"), std::string::npos)
            << error;
        heroAnimation->SetClips(heroClips);
        DestroySingleObject(shortClip);
    });
}

// A world folder whose list or prefabs do not resolve stops the build, naming the file and the
// entry or object path.
TEST(WorldContent, AnUnresolvedListEntryOrPrefabIsRefusedByName)
{
    // One row is a small world folder of two files, an asset list and a prefab, with the outcome
    // expected from building it.
    struct Case
    {
        // Only labels the row in failure messages.
        const char* what;
        const char* list;
        // Relative to the folder. The file's stem matters, as the prefab's root must carry the
        // same name.
        const char* prefabFile;
        const char* prefab;
        // Part of the error text, starting at the file's path within the folder. An empty string
        // marks the row that must succeed.
        const char* expected;
    };
    // Defines the one material, under the key M, that the box below refers to.
    const char* plain = R"({"materials": [{"asset": "M", "name": "M", "shader": "Diffuse", "color": [1, 0, 0, 1]}]})";
    // Resolves only with a list that defines M, so pairing it with an empty list gives the
    // unlisted material case.
    const char* box = R"({"prefab": true, "objects": [{"name": "Box", "components": [
                           {"type": "MeshRenderer", "fields": {"materials": [{"asset": "M"}]}}]}]})";
    // Each row breaks one thing. Rows whose list has no material M use a bare Box without a
    // renderer, so that the prefab adds no second error. The row with a key twice shows that keys
    // are shared between kinds of asset: the mesh takes K and the clip is refused.
    const Case cases[] = {
        {"the good folder", plain, "Prefabs/Box.json", box, ""},
        {"a texture without size", R"({"textures": [{"asset": "T", "name": "T", "fill": [1, 2, 3, 4]}]})",
         "Prefabs/Box.json", R"({"prefab": true, "objects": [{"name": "Box"}]})",
         "assets.json: textures 0 (T): a texture needs a \"name\" and a \"size\""},
        {"a material on no shader", R"({"materials": [{"asset": "M", "name": "M", "shader": "Nothing", "color": [1, 0, 0, 1]}]})",
         "Prefabs/Box.json", box, "assets.json: materials 0 (M): a material needs"},
        {"a material on an unlisted texture",
         R"({"materials": [{"asset": "M", "name": "M", "shader": "Diffuse", "color": [1, 0, 0, 1], "texture": "Gone"}]})",
         "Prefabs/Box.json", box, "assets.json: materials 0 (M): a material needs"},
        {"a clip of no shape", R"({"clips": [{"asset": "C", "name": "C"}]})", "Prefabs/Box.json",
         R"({"prefab": true, "objects": [{"name": "Box"}]})",
         "assets.json: clips 0 (C): a clip is a \"twoBone\", a \"pulse\" or a \"swing\""},
        {"a key twice", R"({"meshes": [{"asset": "K", "quad": true}], "clips": [{"asset": "K", "name": "K", "swing": {"seconds": 1}}]})",
         "Prefabs/Box.json", R"({"prefab": true, "objects": [{"name": "Box"}]})", "assets.json: clips 0 (K): the key is taken"},
        {"a root not named like its file", plain, "Prefabs/Crate.json", box,
         "Prefabs/Crate.json: a prefab whose root is named Crate"},
        {"a prefab naming an unlisted material", R"({})", "Prefabs/Box.json", box,
         "Prefabs/Box.json: Box: MeshRenderer: the field 'materials' no asset 'M'"},
    };
    // The engine, the builtin assets and the script host are started once and serve all rows; the
    // folder, tables and content are made anew for each row.
    EXPECT_IN_FORKED_CHILD({
        InitializeDataBuilderEngine();
        BuilderObjectStore store;
        BuiltinAssets builtins;
        std::string error;
        ASSERT_TRUE(builtins.Create(TOVAK_TEST_BUILTIN_SHADERS_DIR, store, error)) << error;
        BuilderScriptHost host;
        ASSERT_TRUE(host.Start(TOVAK_TEST_DATA_DIR, GameBundleAssemblyNames(GameBundleOptions()), error)) << error;
        for (const Case& c : cases)
        {
            // A new folder per row keeps an earlier row's prefab file from being read along with
            // this one's.
            TestTempFolder folder;
            // The unnamed stream is destroyed at the end of the statement, which flushes and
            // closes the file before Create reads it.
            std::ofstream(folder.Join(WorldContent::kAssetListName)) << c.list;
            // Opening a stream for writing does not create missing folders, so Prefabs has to
            // exist first.
            std::filesystem::create_directories(std::filesystem::path(folder.Join(c.prefabFile)).parent_path());
            std::ofstream(folder.Join(c.prefabFile)) << c.prefab;
            GameTables tables;
            // A table kept from an earlier row would still hold M, and the unlisted material in
            // the last row could then resolve.
            SceneAssetTable assets;
            WorldContent content;
            // Leaves no text from an earlier row that the checks below could mistake for this
            // one's.
            error.clear();
            const bool made = content.Create(folder.Path(), builtins, TOVAK_TEST_BUILTIN_SHADERS_DIR, host, tables, assets, error);
            if (*c.expected == '\0')
            {
                EXPECT_TRUE(made) << c.what << ": " << error;
                // The table key is the file's path in the folder without its extension:
                // Prefabs/Box.json is found as Prefabs/Box.
                auto* root = dynamic_cast<Tovak::GameObject*>(tables.Find("Prefabs/Box"));
                EXPECT_NE(root, nullptr) << c.what;
                // The checks below are for refused folders and would fail on this row.
                continue;
            }
            EXPECT_FALSE(made) << c.what;
            // With a start position of 0, rfind can match only at the very beginning, so this
            // tests that the error starts with the folder's path.
            EXPECT_EQ(error.rfind(folder.Join(""), 0), 0u) << c.what << ": " << error;
            // The row's text may stand anywhere in the error, since the temporary folder's path in
            // front of it differs from run to run.
            EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
        }
    });
}
