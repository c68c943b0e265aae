/*
 * Builds two prefabs and the plain coloured materials they draw with, and adds both to the game
 * tables. Start must succeed before Create, because Create builds the descriptions in the script
 * host that Start sets up. Create first fills a name-to-object table with the quad, the font and
 * the materials, then passes it to AddPrefabDescription for each prefab, and m_Prefabs keeps the
 * results alive.
 */
#include "tools/DataBuilder/FixturePrefabs.h"

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/PathUtility.h"
#include "tools/DataBuilder/GameBundle.h"
#include "tools/DataBuilder/GameTables.h"

namespace
{
// One solid sprite state: white for pictures, which scripts give a texture.
struct FixtureState
{
    // Serves as the material's own name, its path in the tables and its key in the asset table.
    const char* name;
    float width, height;
    float r, g, b;
};
constexpr FixtureState kFixtureStates[] = {
    {"Tests/Promo/Picture", 1, 1, 1, 1, 1},
    {"Tests/Promo/Icon 0", 30, 30, 1, 0, 0},
    {"Tests/Promo/Icon 1", 30, 30, 0, 1, 0},
    {"Tests/Promo/Icon 2", 30, 30, 0, 0, 1},
    {"Tests/Promo/Button 160x60 Normal", 160, 60, 0, 0, 1},
    {"Tests/Promo/Button 160x60 Pressed", 160, 60, 1, 0, 0},
    {"Tests/Promo/Button 40x40 Normal", 40, 40, 0, 0, 1},
    {"Tests/Promo/Button 40x40 Pressed", 40, 40, 1, 0, 0},
    {"Tests/Promo/Button 60x60 Normal", 60, 60, 0, 0, 1},
    {"Tests/Promo/Button 60x60 Pressed", 60, 60, 1, 0, 0},
};

struct FixturePrefab
{
    // Relative to the scenes folder, while path is the name the prefab's root is stored under.
    const char* descriptionFile;
    const char* path;
};
constexpr FixturePrefab kFixturePrefabs[] = {
    {"fixtures/promo-views.json", "Prefabs/Tests/PromoViews"},
    {"fixtures/battle-field.json", "Prefabs/Tests/BattleField"},
};
} // namespace

bool FixturePrefabs::Start(const std::string& dataFolder, std::string& error)
{
    // The game's classes only: the fixtures hold no test behaviours.
    return m_Scripts.Start(dataFolder, GameBundleAssemblyNames(GameBundleOptions()), error);
}

bool FixturePrefabs::Create(const std::string& scenesFolder, Shader& sprite, Mesh& quad, Font* font,
                            GameTables& tables, std::string& error)
{
    SceneAssetTable assets;
    assets[kGameSpriteQuadPath] = &quad;
    // Without a font the two font names stay out of the table and the rest goes on.
    if (font != nullptr)
    {
        assets["Fonts/Builtin"] = font;
        assets["Fonts/Builtin Material"] = font->GetMaterial();
    }
    for (const FixtureState& state : kFixtureStates)
    {
        Tovak::Material* material = CreateSpriteMaterial(sprite, state.name, ColorRGBAf(state.r, state.g, state.b, 1),
                                                         0, 0, state.width, state.height);
        if (material == nullptr)
        {
            error = std::string("cannot create the fixture material ") + state.name;
            return false;
        }
        tables.AddAsset(material, state.name);
        assets[state.name] = material;
    }
    // Runs once the materials are in the table, since the descriptions are built against it; the
    // first failure ends Create with error already set.
    for (const FixturePrefab& prefab : kFixturePrefabs)
        if (!AddPrefabDescription(PathJoin(scenesFolder, prefab.descriptionFile), prefab.path, m_Scripts, tables,
                                  assets, m_Prefabs, error))
            return false;
    return true;
}
