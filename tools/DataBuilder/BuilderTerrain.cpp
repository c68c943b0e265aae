/*
 * Builds two sample terrains, a small fixture and a demo, and stores terrain objects as a
 * serialized file that can be checked by reading it back. CreateFixture and CreateDemo fill the
 * heightmap first, then add textures, detail and tree prototypes, and append what they make to
 * m_Objects; that list owns the objects, and its order gives the local IDs when
 * BuildTerrainDataFile gets it. CompareTerrainFileReadBack loads the file under a temporary object
 * store, serializes the objects again and has RecordComparer name the first differing field.
 * WriteDemoTerrainFile runs the whole path and turns the outcome into an exit code.
 */
#include "tools/DataBuilder/BuilderTerrain.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/PersistentObjectStore.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Heightmap/Heightmap.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/WindZone.h"
#include "Runtime/Graphics/Transform.h"
#include "tools/DataBuilder/BuilderObjectStore.h"
#include "tools/DataBuilder/BuiltinAssets.h"
#include "tools/DataBuilder/BuiltinMeshes.h"
#include "tools/DataBuilder/MainDataBuilder.h"
#include "tools/DataBuilder/SerializedFileWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <utility>

namespace
{
constexpr float kPi = 3.14159265358979f;

// Writes straight into the image data at four bytes a texel in r, g, b, a order, so the texture
// has to be RGBA32 with its image data present, as NewTexture makes it.
void FillTexture(Texture2D& texture, const std::function<ColorRGBA32(int x, int y)>& texel)
{
    std::uint8_t* pixels = texture.GetRawImageData();
    const int width = texture.GetDataWidth();
    const int height = texture.GetDataHeight();
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const ColorRGBA32 c = texel(x, y);
            // Rows follow each other without a gap: texel (1, 2) of a texture 4 wide starts at
            // byte (2 * 4 + 1) * 4 = 36.
            std::uint8_t* p = pixels + (static_cast<size_t>(y) * width + x) * 4;
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    }
}

// Patches of samples x samples; value(x, z) over the whole grid, one layer of prototype 0 in
// every patch that has a non-zero sample.
void FillDetailLayer(DetailDatabase& details, int patches, int samples, const std::function<int(int x, int z)>& value)
{
    details.SetStoredGrid(patches, samples);
    for (int py = 0; py < patches; ++py)
    {
        for (int px = 0; px < patches; ++px)
        {
            std::vector<std::uint8_t> block(static_cast<size_t>(samples) * samples);
            bool any = false;
            for (int ly = 0; ly < samples; ++ly)
            {
                for (int lx = 0; lx < samples; ++lx)
                {
                    // Patch and local index make the grid coordinate: patch 1, sample 3 of 8 is x
                    // = 11. Clamping to a byte comes before the zero test, so a patch of negative
                    // values counts as empty.
                    const int v = std::clamp(value(px * samples + lx, py * samples + ly), 0, 255);
                    block[static_cast<size_t>(ly) * samples + lx] = static_cast<std::uint8_t>(v);
                    any = any || v != 0;
                }
            }
            if (!any)
                continue;
            DetailPatch& patch = details.GetPatches()[static_cast<size_t>(px + py * patches)];
            // The two lists go together: one entry in layerIndices for one block of samples x
            // samples counts. A patch without objects gets neither.
            patch.layerIndices.push_back(0);
            patch.numberOfObjects = std::move(block);
        }
    }
}

// Game objects first, with their components, then the assets they refer to, last first.
void DestroyTerrainAssetObjects(const std::vector<Object*>& objects)
{
    std::vector<Object*> assets;
    std::vector<Object*> gameObjects;
    for (Object* object : objects)
    {
        // Components land in neither list, because they go away with their game object and
        // destroying them again would touch freed memory.
        if (object->IsDerivedFrom(Tovak::GameObject::GetClassIDStatic()))
            gameObjects.push_back(object);
        else if (!object->IsDerivedFrom(Tovak::Component::GetClassIDStatic()))
            assets.push_back(object);
    }
    for (Object* gameObject : gameObjects)
        DestroyObjectImmediate(gameObject, true);
    for (auto it = assets.rbegin(); it != assets.rend(); ++it)
        DestroySingleObject(*it);
}

// The read back's identities: one instance ID per (file index, local ID), and back; nothing loads.
class ReadBackStore : public PersistentObjectStore
{
public:
    // The loading calls refuse everything, so a reference to another file stays a bare ID during
    // the read back and pulls nothing in.
    Object* LoadObject(int) override { return nullptr; }
    Object* LoadObjectThreaded(int) override { return nullptr; }
    bool IsObjectAvailable(int) override { return false; }
    void MakeObjectUnpersistent(int, int) override {}
    int FileLocalToInstanceID(const LocalSerializedObjectIdentifier& local) override
    {
        if (local.localIdentifierInFile == 0 && local.localSerializedFileIndex == 0)
            return 0;
        // The same pair gives the same ID however often it is asked for, so a reference read
        // before its target still matches the target's ID later.
        const std::pair<int, int> key(local.localSerializedFileIndex, local.localIdentifierInFile);
        auto found = m_ToInstance.find(key);
        if (found != m_ToInstance.end())
            return found->second;
        // Advances before use: the first ID is 2^28 + 2 = 268435458, and the IDs stay even.
        m_Next += 2;
        m_ToInstance[key] = m_Next;
        m_ToLocal[m_Next] = local;
        return m_Next;
    }
    // The way back for writing: a reference read as an ID becomes the same file index and local ID
    // again, without which the rewritten bytes could not equal the stored ones. An ID not given
    // out here gives a default identifier.
    LocalSerializedObjectIdentifier InstanceIDToFileLocal(int instanceID) override
    {
        auto found = m_ToLocal.find(instanceID);
        return found != m_ToLocal.end() ? found->second : LocalSerializedObjectIdentifier();
    }

private:
    std::map<std::pair<int, int>, int> m_ToInstance;
    std::map<int, LocalSerializedObjectIdentifier> m_ToLocal;
    // Far above the IDs a persistent manager would hand out in this process.
    int m_Next = 1 << 28;
};

// Walks two serialized records along the class's tree; the path of the first leaf whose bytes
// differ, "" when none does.
class RecordComparer
{
public:
    // Keeps references, so both records must outlive the comparer. It serves one comparison, as
    // the offset starts at 0 and is not reset.
    RecordComparer(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) : m_A(a), m_B(b) {}

    std::string Compare(const TypeTree& root)
    {
        for (const TypeTree& child : root.m_Children)
            if (!Walk(child, child.m_Name))
                return m_Difference;
        if (m_A.size() != m_B.size())
            return "(record length)";
        return "";
    }

private:
    // Moves m_Offset past one node in both records at once. One offset is enough because the walk
    // stops at the first difference: up to there sizes, and with them positions, are the same in
    // both. False means a difference was found and its path is stored.
    bool Walk(const TypeTree& node, const std::string& path)
    {
        if (node.m_IsArray)
        {
            std::int32_t countA = 0, countB = 0;
            if (!Read(countA, countB, path + ".size"))
                return false;
            if (countA != countB)
                return Differ(path + ".size");
            // An array node has two children, the size and the element; the element's subtree is
            // walked once per item and so describes them all.
            const TypeTree* element = node.m_Children.size() == 2 ? &node.m_Children.back() : nullptr;
            for (std::int32_t i = 0; element != nullptr && i < countA; ++i)
                if (!Walk(*element, path + "[" + std::to_string(i) + "]"))
                    return false;
        }
        else if (node.m_Children.empty())
        {
            const size_t size = static_cast<size_t>(std::max(node.m_ByteSize, 0));
            // A record that ends inside this leaf counts as a difference here, before the
            // comparison could read past its end.
            if (m_Offset + size > m_A.size() || m_Offset + size > m_B.size())
                return Differ(path);
            if (std::memcmp(m_A.data() + m_Offset, m_B.data() + m_Offset, size) != 0)
                return Differ(path);
            m_Offset += size;
        }
        else
        {
            // A vector's one child is its array: named by the vector's own path.
            for (const TypeTree& child : node.m_Children)
                if (!Walk(child, child.m_IsArray ? path : path + "." + child.m_Name))
                    return false;
        }
        // Rounds up to the next multiple of 4 from the start of the record: 5 becomes 8, 8 stays
        // 8. The padding bytes skipped are not compared.
        if (node.m_MetaFlag & kAlignBytesFlag)
            m_Offset = (m_Offset + 3) & ~static_cast<size_t>(3);
        return true;
    }
    bool Read(std::int32_t& a, std::int32_t& b, const std::string& path)
    {
        if (m_Offset + 4 > m_A.size() || m_Offset + 4 > m_B.size())
            return Differ(path);
        std::memcpy(&a, m_A.data() + m_Offset, 4);
        std::memcpy(&b, m_B.data() + m_Offset, 4);
        m_Offset += 4;
        return true;
    }
    bool Differ(const std::string& path)
    {
        m_Difference = path;
        return false;
    }

    const std::vector<std::uint8_t>& m_A;
    const std::vector<std::uint8_t>& m_B;
    size_t m_Offset = 0;
    std::string m_Difference;
};
} // namespace

// A ridge along y: 0 at x = 0, highest halfway along x, back to about 0 at the last sample. The
// factor in y climbs from 0.25 to 1, so the crest rises from 0.25 to 1 and heights stay within
// about 0 to 1 of the map's height.
float BuilderHeightmapHeight(int x, int y)
{
    const float last = static_cast<float>(kBuilderHeightmapResolution - 1);
    return std::sin(kPi * static_cast<float>(x) / last) * (0.25f + 0.75f * static_cast<float>(y) / last);
}

void FillBuilderHeightmap(Heightmap& map)
{
    map.SetResolution(kBuilderHeightmapResolution);
    map.SetSize(Vector3f(64.0f, 10.0f, 64.0f));
    // Row y of the block holds the samples of second index y, as the heightmap's blocks do.
    std::vector<float> heights(static_cast<size_t>(kBuilderHeightmapResolution) * kBuilderHeightmapResolution);
    for (int y = 0; y < kBuilderHeightmapResolution; ++y)
        for (int x = 0; x < kBuilderHeightmapResolution; ++x)
            heights[static_cast<size_t>(y) * kBuilderHeightmapResolution + x] = BuilderHeightmapHeight(x, y);
    map.SetHeights(0, 0, kBuilderHeightmapResolution, kBuilderHeightmapResolution, heights.data(), false);
}

// Gentle waves of 0.15 plus or minus 0.05 with a round plateau on sample (64, 64). The plateau
// adds 0.6 up to 12 samples out and falls to nothing at 14. At the centre the sine is 0, giving
// 0.15 + 0.6 = 0.75; at (77, 64) the distance is 13, so half the plateau and a wave of 0.03 give
// 0.48. The sum stays between 0.1 and 0.8.
float DemoTerrainSampleHeight(int i, int j)
{
    const float di = static_cast<float>(i - 64);
    const float dj = static_cast<float>(j - 64);
    const float r = std::sqrt(di * di + dj * dj);
    return 0.15f + 0.05f * std::sin(2.0f * kPi * static_cast<float>(i) / 128.0f) *
                       std::cos(2.0f * kPi * static_cast<float>(j) / 128.0f) +
           0.6f * std::clamp((14.0f - r) / 2.0f, 0.0f, 1.0f);
}

void FillDemoTerrainHeightmap(Heightmap& map)
{
    constexpr int n = kDemoTerrainResolution;
    map.SetResolution(n);
    map.SetSize(Vector3f(kDemoTerrainSize, kDemoTerrainHeight, kDemoTerrainSize));
    std::vector<float> heights(static_cast<size_t>(n) * n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            heights[static_cast<size_t>(j) * n + i] = DemoTerrainSampleHeight(i, j);
    map.SetHeights(0, 0, n, n, heights.data(), false);
}

BuilderTerrainAsset::~BuilderTerrainAsset()
{
    // Destroys what the Create methods listed, so the terrain data and its assets must not be used
    // after this object is gone.
    DestroyTerrainAssetObjects(m_Objects);
}

TerrainData* BuilderTerrainAsset::NewTerrain(const char* name)
{
    m_Terrain = CreateBuilderAsset<TerrainData>();
    if (m_Terrain == nullptr)
        return nullptr;
    m_Terrain->SetName(name);
    // Listed before anything else, which makes the terrain data local ID 1 in a file built from
    // this list.
    m_Objects.push_back(m_Terrain);
    return m_Terrain;
}

Texture2D* BuilderTerrainAsset::NewTexture(const char* name, int width, int height)
{
    Texture2D* texture = CreateBuilderAsset<Texture2D>();
    if (texture == nullptr)
        return nullptr;
    // Listed before the initialization can fail, so a half made texture is still destroyed with
    // the asset.
    m_Objects.push_back(texture);
    if (!texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1) || texture->GetRawImageData() == nullptr)
        return nullptr;
    texture->SetName(name);
    return texture;
}

Tovak::GameObject* BuilderTerrainAsset::NewPrefab(const char* name)
{
    // Comes with a Transform and is listed alone; the callers append its components once the last
    // one is added, since components must be in the list to be written.
    Tovak::GameObject* prefab = CreateGameObject(name, "Transform", nullptr);
    if (prefab == nullptr)
        return nullptr;
    m_Objects.push_back(prefab);
    return prefab;
}

// Makes the small test terrain. A false return leaves m_Objects with what was listed so far, for
// the destructor to clean up.
bool BuilderTerrainAsset::CreateFixture(std::string& error, const BuilderTerrainFixtureExtras& extras)
{
    TerrainData* terrain = NewTerrain("Hills");
    if (terrain == nullptr)
    {
        error = "cannot create the terrain data";
        return false;
    }
    FillBuilderHeightmap(terrain->GetHeightmap());

    Texture2D* sand = NewTexture("Fixture Sand", 4, 4);
    Texture2D* moss = NewTexture("Fixture Moss", 4, 4);
    Texture2D* alpha = NewTexture("SplatAlpha 0", 16, 16);
    Texture2D* blade = NewTexture("Fixture Blade", 4, 4);
    if (sand == nullptr || moss == nullptr || alpha == nullptr || blade == nullptr)
    {
        error = "cannot create the fixture's textures";
        return false;
    }
    FillTexture(*sand, [](int, int) { return ColorRGBA32(220, 200, 120, 255); });
    FillTexture(*moss, [](int, int) { return ColorRGBA32(40, 120, 30, 255); });
    // Moss on the ridge's upper half.
    FillTexture(*alpha, [](int x, int) {
        // Columns 4 to 11 of 16 are moss. Red weighs the first splat prototype and green the
        // second, and the two add up to 255 in each texel.
        const std::uint8_t moss = x >= 4 && x < 12 ? 255 : 0;
        return ColorRGBA32(static_cast<std::uint8_t>(255 - moss), moss, 0, 0);
    });
    FillTexture(*blade, [](int, int y) { return ColorRGBA32(90, 160, 60, y < 2 ? 255 : 0); });

    SplatDatabase& splats = terrain->GetSplatDatabase();
    SplatPrototype first;
    first.texture = sand;
    first.tileSize = Vector2f(4.0f, 4.0f);
    SplatPrototype second;
    second.texture = moss;
    second.tileSize = Vector2f(8.0f, 6.0f);
    second.tileOffset = Vector2f(1.0f, 2.0f);
    splats.GetSplatPrototypes() = {first, second};
    splats.GetAlphaTextures() = {alpha};
    splats.SetStoredResolutions(16, 32);

    DetailDatabase& details = terrain->GetDetailDatabase();
    DetailPrototype grass;
    grass.prototypeTexture = blade;
    grass.minWidth = 0.5f;
    grass.maxWidth = 0.75f;
    grass.minHeight = 0.25f;
    grass.maxHeight = 1.25f;
    grass.noiseSpread = 3.0f;
    grass.bendFactor = 0.5f;
    grass.healthyColor = ColorRGBAf(0.1f, 0.9f, 0.2f, 1.0f);
    grass.dryColor = ColorRGBAf(0.8f, 0.7f, 0.1f, 0.5f);
    grass.lightmapFactor = 0.75f;
    grass.renderMode = kDetailBillboardGrass;
    // The mesh kind: a prefab with a mesh filter and a renderer of one material.
    Tovak::GameObject* rock = NewPrefab("Fixture Rock");
    Mesh* rockMesh = CreateBuiltinCubeMesh();
    Tovak::Material* rockMaterial = CreateBuilderAsset<Tovak::Material>();
    if (rock == nullptr || rockMesh == nullptr || rockMaterial == nullptr)
    {
        error = "cannot create the fixture's rock";
        return false;
    }
    m_Objects.push_back(rockMesh);
    m_Objects.push_back(rockMaterial);
    rockMesh->SetName("Fixture Rock");
    rockMaterial->SetName("Fixture Rock");
    std::string rockError;
    auto* rockFilter = static_cast<MeshFilter*>(AddComponentUnchecked(*rock, MeshFilter::GetClassIDStatic(), nullptr, &rockError));
    auto* rockRenderer = rockFilter != nullptr ? static_cast<MeshRenderer*>(AddComponentUnchecked(
                                                     *rock, MeshRenderer::GetClassIDStatic(), nullptr, &rockError))
                                               : nullptr;
    if (rockRenderer == nullptr)
    {
        error = "cannot create the fixture's rock " + rockError;
        return false;
    }
    rockFilter->SetSharedMeshFromMesh(rockMesh);
    rockRenderer->SetMaterialCount(1);
    rockRenderer->SetMaterial(PPtr<Tovak::Material>(rockMaterial), 0);
    // Done after the last component is added, so the list gets the transform, the filter and the
    // renderer in one run. They are here to be written to the file; destruction skips them and
    // goes through the game object.
    for (int i = 0; i < rock->GetComponentCount(); ++i)
        m_Objects.push_back(rock->GetComponentPtrAtIndex(i));
    DetailPrototype pebbles;
    pebbles.prototype = rock;
    pebbles.usePrototypeMesh = 1;
    pebbles.renderMode = kDetailVertexLitMesh;
    // Grass must be index 0, because FillDetailLayer writes layer 0 alone; the pebbles are a
    // prototype without placed objects.
    details.GetDetailPrototypes() = {grass, pebbles};
    details.GetPreloadTextureAtlasData() = {blade};
    // The grid is 4 * 8 = 32 samples wide. The filled square is exactly patch (1, 2), index 1 + 2
    // * 4 = 9, so the other 15 patches stay empty. Counts run from 0 to 4: (8, 16) gives 24 % 5 =
    // 4 and (9, 16) gives 0.
    FillDetailLayer(details, 4, 8, [](int x, int z) { return x >= 8 && x < 16 && z >= 16 && z < 24 ? (x + z) % 5 : 0; });

    // The tree: a unit cube on a mesh filter and a mesh renderer without materials, so the
    // prototype loads quietly with its mesh and nothing to draw it with.
    Tovak::GameObject* tree = NewPrefab("Fixture Tree");
    Mesh* cube = CreateBuiltinCubeMesh();
    if (cube != nullptr)
        m_Objects.push_back(cube);
    std::string addError;
    auto* treeFilter = tree != nullptr && cube != nullptr
                           ? static_cast<MeshFilter*>(AddComponentUnchecked(*tree, MeshFilter::GetClassIDStatic(),
                                                                            nullptr, &addError))
                           : nullptr;
    auto* treeRenderer = treeFilter != nullptr ? static_cast<MeshRenderer*>(AddComponentUnchecked(
                                                     *tree, MeshRenderer::GetClassIDStatic(), nullptr, &addError))
                                               : nullptr;
    // Null here stands for a failed prefab, mesh, filter or renderer; addError can have text just
    // for the last two.
    if (treeRenderer == nullptr)
    {
        error = "cannot create the fixture's tree " + addError;
        return false;
    }
    treeRenderer->SetMaterialCount(0);
    if (extras.treeShader != nullptr)
    {
        Tovak::Material* leaves = Tovak::Material::CreateMaterialFromShader(extras.treeShader, 0);
        if (leaves == nullptr)
        {
            error = "cannot create the fixture's tree material";
            return false;
        }
        m_Objects.push_back(leaves);
        leaves->SetName("Fixture Leaves");
        FastPropertyName color;
        color.Init("_Color");
        FastPropertyName cutoff;
        cutoff.Init("_Cutoff");
        leaves->SetColor(color, ColorRGBAf(0.55f, 0.35f, 0.2f, 1.0f));
        leaves->SetFloat(cutoff, 0.25f);
        treeRenderer->SetMaterialCount(1);
        treeRenderer->SetMaterial(PPtr<Tovak::Material>(leaves), 0);
    }
    cube->SetName("Fixture Tree");
    treeFilter->SetSharedMeshFromMesh(cube);
    TreeDatabase& trees = terrain->GetTreeDatabase();
    TreePrototype prototype;
    prototype.prefab = tree;
    prototype.bendFactor = 0.25f;
    trees.GetTreePrototypes() = {prototype};
    const Vector3f places[3] = {Vector3f(0.25f, 0.1f, 0.25f), Vector3f(0.5f, 0.2f, 0.75f), Vector3f(0.75f, 0.0f, 0.5f)};
    // Positions are fractions of the terrain's size, so 0.25 is 16 of 64 units. Widths run 1,
    // 1.25, 1.5 and heights 2, 1.5, 1, and the colours differ by the index, so the instances can
    // be told apart.
    for (int i = 0; i < 3; ++i)
    {
        TreeInstance instance;
        instance.position = places[i];
        instance.widthScale = 1.0f + 0.25f * static_cast<float>(i);
        instance.heightScale = 2.0f - 0.5f * static_cast<float>(i);
        instance.color = ColorRGBA32(255, static_cast<std::uint8_t>(200 + i), 180, 255);
        instance.lightmapColor = ColorRGBA32(128, 128, static_cast<std::uint8_t>(100 + i), 255);
        instance.index = 0;
        trees.GetInstances().push_back(instance);
    }
    for (int i = 0; i < tree->GetComponentCount(); ++i)
        m_Objects.push_back(tree->GetComponentPtrAtIndex(i));
    if (extras.windZone)
    {
        Tovak::GameObject* wind = NewPrefab("Fixture Wind");
        auto* zone = wind != nullptr ? static_cast<WindZone*>(
                                           AddComponentUnchecked(*wind, WindZone::GetClassIDStatic(), nullptr, &addError))
                                     : nullptr;
        if (zone == nullptr)
        {
            error = "cannot create the fixture's wind zone " + addError;
            return false;
        }
        // The middle of the 64 x 64 terrain, at half of its height of 10.
        wind->QueryComponent<Transform>()->SetLocalPosition(Vector3f(32.0f, 5.0f, 32.0f));
        zone->SetMode(kWindZoneSpherical);
        zone->SetRadius(30.0f);
        zone->SetWindMain(2.0f);
        zone->SetWindTurbulence(0.5f);
        zone->SetWindPulseMagnitude(0.25f);
        zone->SetWindPulseFrequency(0.5f);
        for (int i = 0; i < wind->GetComponentCount(); ++i)
            m_Objects.push_back(wind->GetComponentPtrAtIndex(i));
    }
    return true;
}

bool BuilderTerrainAsset::CreateDemo(Shader* diffuse, std::string& error, Shader* treeShader)
{
    TerrainData* terrain = NewTerrain(kDemoTerrainName);
    if (terrain == nullptr)
    {
        error = "cannot create the terrain data";
        return false;
    }
    // Must come before the alpha texture and the trees, which both read ground heights from this
    // map.
    FillDemoTerrainHeightmap(terrain->GetHeightmap());
    const Heightmap& map = terrain->GetHeightmap();

    Texture2D* grass = NewTexture("Demo Grass", 8, 8);
    Texture2D* rock = NewTexture("Demo Rock", 8, 8);
    Texture2D* alpha = NewTexture("SplatAlpha 0", kDemoTerrainAlphamapResolution, kDemoTerrainAlphamapResolution);
    Texture2D* blade = NewTexture("Demo Grass Blade", 16, 16);
    if (grass == nullptr || rock == nullptr || alpha == nullptr || blade == nullptr)
    {
        error = "cannot create the demo terrain's textures";
        return false;
    }
    FillTexture(*grass, [](int, int) { return ColorRGBA32(70, 150, 50, 255); });
    FillTexture(*rock, [](int, int) { return ColorRGBA32(130, 130, 130, 255); });
    // Rock where the ground stands above 0.3 of the height, grass below, over 0.1 of the height.
    FillTexture(*alpha, [&map](int x, int y) {
        const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(kDemoTerrainAlphamapResolution);
        const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(kDemoTerrainAlphamapResolution);
        const float h = map.GetInterpolatedHeight(u, v) / kDemoTerrainHeight;
        // At h = 0.325 the weight is 0.25 * 255 = 63.75, rounded to 64, which leaves 191 for
        // grass. The waves reach at most 0.2, so rock shows up on the plateau and its slope alone.
        const auto rockWeight = static_cast<std::uint8_t>(std::lround(255.0f * std::clamp((h - 0.3f) / 0.1f, 0.0f, 1.0f)));
        return ColorRGBA32(static_cast<std::uint8_t>(255 - rockWeight), rockWeight, 0, 0);
    });
    // An opaque blade: the quad's transparent bottom edge and the detail shaders' cutoff trim its
    // foot, and near its top it shows the texture's own yellow.
    FillTexture(*blade, [](int, int) { return ColorRGBA32(230, 210, 40, 255); });
    alpha->SetIsReadable(true);

    SplatDatabase& splats = terrain->GetSplatDatabase();
    SplatPrototype grassLayer;
    grassLayer.texture = grass;
    grassLayer.tileSize = Vector2f(8.0f, 8.0f);
    SplatPrototype rockLayer;
    rockLayer.texture = rock;
    rockLayer.tileSize = Vector2f(8.0f, 8.0f);
    splats.GetSplatPrototypes() = {grassLayer, rockLayer};
    splats.GetAlphaTextures() = {alpha};
    splats.SetStoredResolutions(kDemoTerrainAlphamapResolution, kDemoTerrainBaseMapResolution);

    DetailDatabase& details = terrain->GetDetailDatabase();
    DetailPrototype prototype;
    prototype.prototypeTexture = blade;
    prototype.minWidth = 1.0f;
    prototype.maxWidth = 1.5f;
    prototype.minHeight = 1.0f;
    prototype.maxHeight = 1.5f;
    prototype.healthyColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    prototype.dryColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    prototype.renderMode = kDetailBillboardGrass;
    details.GetDetailPrototypes() = {prototype};
    details.GetPreloadTextureAtlasData() = {blade};
    FillDetailLayer(details, kDemoTerrainDetailPatches, kDemoTerrainDetailSamples,
                    [](int x, int z) { return x >= 48 && x < 80 && z < 24 ? 4 : 0; });

    // The tree: a 1 x 6 x 1 box standing on y = 0, brown.
    Mesh* trunk = CreateBuiltinCubeMesh();
    if (trunk == nullptr)
    {
        error = "cannot create the demo tree's mesh";
        return false;
    }
    m_Objects.push_back(trunk);
    trunk->SetName("Demo Tree");
    {
        const std::uint32_t count = trunk->GetVertexCount();
        std::vector<float> positions(static_cast<size_t>(count) * 3);
        trunk->GetVertices(positions.data());
        // The cube spans -0.5 to 0.5: the bottom becomes -0.5 * 6 + 3 = 0 and the top 0.5 * 6 + 3
        // = 6, so an instance's position is the foot of the tree.
        for (std::uint32_t v = 0; v < count; ++v)
            positions[v * 3 + 1] = positions[v * 3 + 1] * 6.0f + 3.0f;
        trunk->SetVertices(reinterpret_cast<const Vector3f*>(positions.data()), count);
        // The bounds are still those of the cube until they are worked out again from the moved
        // vertices.
        trunk->RecalculateBounds();
    }
    Shader* barkShader = treeShader != nullptr ? treeShader : diffuse;
    Tovak::Material* bark = barkShader != nullptr ? Tovak::Material::CreateMaterialFromShader(barkShader, 0) : nullptr;
    if (bark == nullptr)
    {
        error = "cannot create the demo tree's material (no \"Diffuse\" shader)";
        return false;
    }
    m_Objects.push_back(bark);
    bark->SetName("Demo Tree");
    FastPropertyName color;
    color.Init("_Color");
    bark->SetColor(color, ColorRGBAf(120.0f / 255.0f, 60.0f / 255.0f, 30.0f / 255.0f, 1.0f));

    Tovak::GameObject* tree = NewPrefab("Demo Tree");
    std::string addError;
    auto* filter = tree != nullptr ? static_cast<MeshFilter*>(AddComponentUnchecked(*tree, MeshFilter::GetClassIDStatic(),
                                                                                     nullptr, &addError))
                                   : nullptr;
    auto* renderer = filter != nullptr ? static_cast<MeshRenderer*>(AddComponentUnchecked(
                                             *tree, MeshRenderer::GetClassIDStatic(), nullptr, &addError))
                                       : nullptr;
    if (renderer == nullptr)
    {
        error = "cannot create the demo tree: " + addError;
        return false;
    }
    filter->SetSharedMeshFromMesh(trunk);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Tovak::Material>(bark), 0);

    TreeDatabase& trees = terrain->GetTreeDatabase();
    TreePrototype treePrototype;
    treePrototype.prefab = tree;
    trees.GetTreePrototypes() = {treePrototype};
    // Two rows of 12, 24 trees in all: x runs from 20 + 8 * 0 = 20 to 20 + 8 * 11 = 108 at z = 40
    // and again at z = 112.
    for (float z : {40.0f, 112.0f})
    {
        for (int k = 0; k < 12; ++k)
        {
            TreeInstance instance;
            const float x = 20.0f + 8.0f * static_cast<float>(k);
            instance.position = Vector3f(x / kDemoTerrainSize, 0.0f, z / kDemoTerrainSize);
            // Uses the x and z stored just above, already fractions, and divides by the terrain's
            // height so that y is a fraction too; the tree then stands on the ground.
            instance.position.y = map.GetInterpolatedHeight(instance.position.x, instance.position.z) / kDemoTerrainHeight;
            trees.GetInstances().push_back(instance);
        }
    }
    for (int i = 0; i < tree->GetComponentCount(); ++i)
        m_Objects.push_back(tree->GetComponentPtrAtIndex(i));
    return true;
}

std::vector<uint8_t> BuildTerrainDataFile(const std::vector<Object*>& objects, const std::string& path,
                                          BuilderObjectStore* store)
{
    // A caller whose objects refer to another file passes the store that knows those objects;
    // otherwise a store for this one call will do.
    std::unique_ptr<BuilderObjectStore> own;
    if (store == nullptr)
    {
        own = std::make_unique<BuilderObjectStore>();
        store = own.get();
    }
    int localID = 1;
    // Every object gets its ID before any is written, because the terrain data comes first and
    // refers to textures and prefabs further down the list.
    for (Object* object : objects)
        store->Assign(*object, path, localID++);
    store->BeginFile(path);
    SerializedFileWriter writer;
    // Numbers the objects a second time in the same order; the two loops must agree, or references
    // would point at the wrong records. IDs start at 1, as 0 is part of the null reference.
    localID = 1;
    for (Object* object : objects)
        writer.AddObject(localID++, *object);
    store->AddExternalsTo(writer);
    return writer.Build();
}

std::string CompareTerrainFileReadBack(const std::string& path)
{
    SerializedFile file;
    if (!file.InitializeRead(path, nullptr, SerializedFile::kFileBlockSize, 4, 0, 0))
        return "(unreadable file)";
    std::vector<std::uint8_t> fileBytes;
    {
        FILE* in = std::fopen(path.c_str(), "rb");
        if (in == nullptr)
            return "(unreadable file)";
        std::uint8_t buffer[65536];
        size_t read = 0;
        while ((read = std::fread(buffer, 1, sizeof(buffer), in)) > 0)
            fileBytes.insert(fileBytes.end(), buffer, buffer + read);
        std::fclose(in);
    }
    ReadBackStore store;
    PersistentObjectStore* previous = GetPersistentObjectStore();
    // The object store is global. The temporary one has to be in place while reading, so that
    // references become its IDs, and while serializing again, so that they turn back into the same
    // pairs.
    SetPersistentObjectStore(&store);
    std::vector<Object*> read;
    std::string difference;
    std::vector<int> localIDs;
    file.GetAllFileIDs(localIDs);
    for (int localID : localIDs)
    {
        LocalSerializedObjectIdentifier local;
        local.localIdentifierInFile = localID;
        Object* object = nullptr;
        bool changed = false;
        file.ReadObject(localID, store.FileLocalToInstanceID(local), kCreateObjectDefault, true, &object, &changed);
        if (object != nullptr)
            read.push_back(object);

    }
    for (Object* object : read)
    {
        // Leaves the loop rather than the function, so that the objects are destroyed and the old
        // store is put back.
        if (!difference.empty())
            break;
        const SerializedObjectInfo* info = nullptr;
        const int localID = store.InstanceIDToFileLocal(object->GetInstanceID()).localIdentifierInFile;
        for (const SerializedObjectInfo& entry : file.GetObjects())
            if (entry.localIdentifier == localID)
                info = &entry;
        if (info == nullptr || info->byteStart < 0 ||
            static_cast<size_t>(info->byteStart) + info->byteSize > fileBytes.size())
        {
            difference = "(object table)";
            break;
        }
        const std::vector<std::uint8_t> stored(fileBytes.begin() + info->byteStart,
                                               fileBytes.begin() + info->byteStart + info->byteSize);
        const std::vector<std::uint8_t> again = SerializedFileWriter::ObjectBytes(*object);
        // Equality of the whole record decides; the type tree is built just to name the field
        // where it fails.
        if (stored == again)
            continue;
        TypeTree tree;
        GenerateTypeTree(*object, tree, kReadWriteFromSerializedFile);
        const std::string field = RecordComparer(stored, again).Compare(tree);
        // Has text even when the comparer finds no differing leaf, as with padding bytes alone, so
        // the mismatch is still reported.
        difference = Object::ClassName(*object) + " '" + object->GetName() + "' field " + field;
    }
    DestroyTerrainAssetObjects(read);
    // The temporary store lives on this function's stack, so it must not stay installed. The
    // objects above are destroyed while it is still in place.
    SetPersistentObjectStore(previous);
    return difference;
}

int WriteDemoTerrainFile(const std::string& path, const std::string& shaderFolder)
{
    // Destroyed in reverse order: the asset goes first, then the builtin shaders its material
    // uses, then the store.
    BuilderObjectStore store;
    BuiltinAssets builtins;
    std::string error;
    if (!builtins.Create(shaderFolder, store, error))
    {
        std::fprintf(stderr, "TovakDataBuilder: %s\n", error.c_str());
        return 1;
    }
    const std::vector<Shader*>& shaders = builtins.GetShaders();
    auto diffuse = std::find_if(shaders.begin(), shaders.end(),
                                [](const Shader* shader) { return std::string(shader->GetName()) == "Diffuse"; });
    BuilderTerrainAsset asset;
    if (!asset.CreateDemo(diffuse != shaders.end() ? *diffuse : nullptr, error))
    {
        std::fprintf(stderr, "TovakDataBuilder: %s\n", error.c_str());
        return 1;
    }
    if (!SerializedFileWriter::WriteFile(path, BuildTerrainDataFile(asset.GetObjects(), path, &store)))
    {
        std::fprintf(stderr, "TovakDataBuilder: could not write %s\n", path.c_str());
        return 1;
    }
    const TerrainData& terrain = *asset.GetTerrainData();
    const Heightmap& map = terrain.GetHeightmap();
    std::printf("%s: heightmap %d x %d (levels %d), splats %zu, detail prototypes %zu, trees %zu\n", terrain.GetName(),
                map.GetWidth(), map.GetHeight(), map.GetLevels(), terrain.GetSplatDatabase().GetSplatPrototypes().size(),
                terrain.GetDetailDatabase().GetDetailPrototypes().size(), terrain.GetTreeDatabase().GetInstances().size());
    // Reads the file from disk again, so 0 is returned just when the objects read from it
    // serialize to the bytes stored.
    const std::string difference = CompareTerrainFileReadBack(path);
    if (!difference.empty())
    {
        std::printf("read back: %s\n", difference.c_str());
        return 1;
    }
    std::printf("read back: same\n");
    return 0;
}
