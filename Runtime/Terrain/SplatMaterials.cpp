/*
 * Turns a terrain's texture layers into the materials that draw them. GetSplatMaterials groups the
 * layers by four into passes, creates a pass material where the slot is empty, and binds the
 * textures anew on each successful call, so edits to the terrain data reach materials that already
 * exist. GetBasemapMaterial keeps one diffuse material showing the baked base map. Cleanup
 * destroys what both created.
 */
#include "Runtime/Terrain/SplatMaterials.h"

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

namespace
{
constexpr int kHideAndDontSave = 13;

// Indexed by a layer's slot within its pass, 0 to 3: layer 6 goes to _Splat2 of pass 1.
constexpr const char* kSplatNames[4] = {"_Splat0", "_Splat1", "_Splat2", "_Splat3"};

// Looked up at each use, never cached for the process: the name table can be rebuilt.
struct SplatProperties
{
    FastPropertyName mainTex;
    FastPropertyName control;
    FastPropertyName splats[4];
    SplatProperties()
    {
        mainTex.Init("_MainTex");
        control.Init("_Control");
        for (int i = 0; i < 4; ++i)
            splats[i].Init(kSplatNames[i]);
    }
};

SplatProperties Properties()
{
    return SplatProperties();
}

Shader* FindNamedShader(const char* name)
{
    ScriptMapper* mapper = GetScriptMapperPtr();
    return mapper != nullptr ? mapper->FindShader(name) : nullptr;
}
} // namespace

void SplatMaterials::LoadShaders()
{
    if (m_ShadersLoaded)
        return;
    // Set before the lookups, so a shader that came back null is not searched for again by this
    // object, not even after Cleanup.
    m_ShadersLoaded = true;
    m_DiffuseShader = FindNamedShader("Diffuse");
    m_FirstPassShader = FindNamedShader("Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass");
    m_AddPassShader = FindNamedShader("Hidden/TerrainEngine/Splatmap/Lightmap-AddPass");
}

// An index past the end of the layer list clears the slot, which is how GetSplatMaterials empties
// the unused ones.
void SplatMaterials::SetSplatTexture(Tovak::Material& material, int propertyIndex, int splat,
                                     const TerrainData& data) const
{
    FastPropertyName name;
    name.Init(kSplatNames[propertyIndex]);
    const std::vector<SplatPrototype>& splats = data.GetSplatDatabase().GetSplatPrototypes();
    if (splat >= static_cast<int>(splats.size()))
    {
        material.SetTexture(name, nullptr);
        return;
    }
    const SplatPrototype& prototype = splats[static_cast<size_t>(splat)];
    material.SetTexture(name, prototype.texture.Resolve());
    const Vector3f size = data.GetHeightmap().GetSize();
    // The scale is the number of repeats across the terrain: size 600 with a tile of 15 gives 40.
    // The tile's y is measured along the terrain's z.
    material.SetTextureScale(name, size.x / prototype.tileSize.x, size.z / prototype.tileSize.y);
    // The terrain size cancels out, leaving tileOffset / tileSize: an offset of 7.5 with a tile of
    // 15 gives 0.5.
    material.SetTextureOffset(name, (size.x / prototype.tileSize.x) * (prototype.tileOffset.x / size.x),
                              (size.z / prototype.tileSize.y) * (prototype.tileOffset.y / size.z));
}

Tovak::Material* const* SplatMaterials::GetSplatMaterials(int& count)
{
    LoadShaders();
    count = 0;
    TerrainData* data = m_TerrainData.Resolve();
    if (data == nullptr)
        return m_Materials;
    const SplatDatabase& splats = data->GetSplatDatabase();
    const int n = splats.GetSplatCount();
    // The slots hold 32 passes of four: further layers are not drawn.
    const int drawn = std::min(std::max(n, 1), kMaxPasses * 4);
    // Remembering the count keeps the same message from repeating on later calls.
    if (n > kMaxPasses * 4 && n != m_ReportedSplatCount)
    {
        ErrorStringObject(FormatString("Terrain has %d splat layers; only the first %d are drawn.", n, kMaxPasses * 4).c_str(),
                          data->GetInstanceID());
        m_ReportedSplatCount = n;
    }
    const SplatProperties properties = Properties();
    int lastPass = -1;
    for (int i = 0; i < drawn; ++i)
    {
        const int p = i / 4;
        Tovak::Material*& material = m_Materials[p];
        if (p != lastPass)
        {
            if (material == nullptr)
            {
                Shader* shader = p == 0 ? m_FirstPassShader : m_AddPassShader;
                material = shader != nullptr ? Tovak::Material::CreateMaterialFromShader(shader, kHideAndDontSave) : nullptr;
                // Leaving here keeps lastPass at the previous pass, so count covers just the
                // passes that have a material.
                if (material == nullptr)
                    break;
                // Later passes add to earlier ones and so must draw after them: pass 2 is queued
                // two steps later than its queue at creation. Doing this at creation alone keeps
                // the offset from being added again on reuse.
                material->SetCustomRenderQueue(material->GetActualRenderQueue() + p);
            }
            if (material->HasProperty(properties.mainTex))
                material->SetTexture(properties.mainTex, splats.GetBaseMap());
            // Without this tag value the pass gets no control map or layer textures. It still
            // counts as a pass, but it is the last one.
            if (material->GetTag("SplatCount", false, "") != "4")
            {
                lastPass = p;
                break;
            }
            // The test matters for an empty list: n is 0 while drawn is 1, so pass 0 still exists
            // and its control map is cleared.
            material->SetTexture(properties.control, p < n ? splats.GetAlphaTexture(p) : nullptr);
            lastPass = p;
        }
        SetSplatTexture(*material, i - 4 * p, i, *data);
    }
    // The last pass's unused slots are cleared, so a shorter list leaves no stale layer behind.
    if (lastPass >= 0 && m_Materials[lastPass] != nullptr && drawn == std::max(n, 1) &&
        m_Materials[lastPass]->GetTag("SplatCount", false, "") == "4")
        for (int i = drawn; i < 4 * (lastPass + 1); ++i)
            SetSplatTexture(*m_Materials[lastPass], i - 4 * lastPass, i, *data);
    count = lastPass + 1;
    return m_Materials;
}

Tovak::Material* SplatMaterials::GetBasemapMaterial()
{
    LoadShaders();
    const SplatProperties properties = Properties();
    // A material whose main texture reads as null is destroyed and created again below, which also
    // picks up the current base map.
    if (m_BasemapMaterial != nullptr && m_BasemapMaterial->GetTexture(properties.mainTex) != nullptr)
        return m_BasemapMaterial;
    if (m_BasemapMaterial != nullptr)
        DestroySingleObject(m_BasemapMaterial);
    m_BasemapMaterial = m_DiffuseShader != nullptr
                            ? Tovak::Material::CreateMaterialFromShader(m_DiffuseShader, kHideAndDontSave)
                            : nullptr;
    TerrainData* data = m_TerrainData.Resolve();
    if (m_BasemapMaterial != nullptr && data != nullptr)
        m_BasemapMaterial->SetTexture(properties.mainTex, data->GetSplatDatabase().GetBaseMap());
    return m_BasemapMaterial;
}

// Nulling the slots lets the destructor call this again without destroying anything twice, and
// lets a later GetSplatMaterials create fresh materials.
void SplatMaterials::Cleanup()
{
    for (Tovak::Material*& material : m_Materials)
    {
        if (material != nullptr)
            DestroySingleObject(material);
        material = nullptr;
    }
    if (m_BasemapMaterial != nullptr)
        DestroySingleObject(m_BasemapMaterial);
    m_BasemapMaterial = nullptr;
}
