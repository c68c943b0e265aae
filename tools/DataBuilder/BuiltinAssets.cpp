/*
 * Makes the engine's built-in shaders, materials, textures, meshes, font and skin and writes them
 * as one serialized file. Create reads the engine's resource table first, because an object takes
 * its local ID from the row that matches its file name and class. Shaders come before the
 * materials and the font, which look them up by name. Objects made here go both into the object
 * list and into the store under the resource path, so that BuildDefaultResources, called after
 * Create has succeeded, can write them. BuiltinAssets owns what it made and destroys it.
 */
#include "tools/DataBuilder/BuiltinAssets.h"

#include "External/shaderlang/ShaderErrors.h"
#include "External/shaderlang/ShaderParser.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "tools/DataBuilder/BuilderObjectStore.h"
#include "tools/DataBuilder/BuiltinFont.h"
#include "tools/DataBuilder/BuiltinMeshes.h"
#include "tools/DataBuilder/BuiltinSkin.h"
#include "tools/DataBuilder/SerializedFileWriter.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace
{
constexpr int kCheckedRenderers[] = {kGfxRendererOpenGLES, kGfxRendererOpenGLES20};
constexpr const char* kShaderExtension = ".shader";
constexpr const char* kBuiltinFontName = "Arial.ttf";
constexpr int kBuiltinFontPixels = 16;

// The file name finds the row of the resource table, the object name is what the material is
// called, and the shader name is compared with the names of the shaders already made, not with
// their file names.
struct BuiltinMaterial
{
    const char* fileName;
    const char* objectName;
    const char* shaderName;
};
constexpr BuiltinMaterial kBuiltinMaterials[] = {
    {"Default-Diffuse.mat", "Default-Diffuse", "Diffuse"},
    {"Default-Particle.mat", "Default-Particle", "Particle Alpha Blend"},
};
constexpr const char* kParticleTextureName = "Default-Particle.psd";
constexpr const char* kParticleMaterialName = "Default-Particle.mat";
// CreateParticleTexture divides the distance by 32, half of this size, so the two have to change
// together.
constexpr int kParticleTextureSize = 64;

// The function returns a new mesh, which BuiltinAssets then owns, or null on failure.
struct BuiltinMesh
{
    const char* fileName;
    Mesh* (*create)();
};
constexpr BuiltinMesh kBuiltinMeshes[] = {
    {"Cube.fbx", &CreateBuiltinCubeMesh},
    {"New-Plane.fbx", &CreateBuiltinPlaneMesh},
};

using ResourceRow = BuiltinResourceRow;

// The engine's own table of built-in resources. It numbers its rows through a persistent
// manager, so one lives for the read; the builder's store is installed again afterwards.
std::vector<ResourceRow> ReadBuiltinResourceTable(BuilderObjectStore& store, std::string& resourcePath)
{
    std::vector<ResourceRow> rows;
    {
        PathNamePersistentManager numbering(1);
        DefaultResourceManager& resources = GetDefaultResourceManager();
        resources.InitBuiltinResources();
        // Rows and path are copied out while the table is still filled, before Clear.
        for (const DefaultResourceManager::Row& row : resources.GetRows())
            rows.push_back(ResourceRow{row.name, row.classID, row.localID});
        resourcePath = resources.GetResourcePath();
        resources.Clear();
    }
    // Has to stay behind the closing brace: the temporary manager is destroyed there, and the
    // store must be the last one installed.
    SetPersistentObjectStore(&store);
    return rows;
}

// The class is part of the key because one file name can have several rows: "Arial.ttf" is looked
// up as a font, a texture and a material. The first match wins, and the result points into rows,
// so it is valid only while that vector is unchanged.
const ResourceRow* FindRow(const std::vector<ResourceRow>& rows, const std::string& name, int classID)
{
    for (const ResourceRow& row : rows)
        if (row.classID == classID && row.name == name)
            return &row;
    return nullptr;
}

// Binary mode keeps the line endings as they are in the file. An empty file counts as read and
// gives an empty text.
bool ReadText(const std::filesystem::path& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}
// The baked font, its atlas and its material, under the rows of "Arial.ttf".
bool CreateBuiltinFontAssets(const std::vector<ResourceRow>& rows, BuilderObjectStore& store,
                             const std::string& resourcePath, const std::vector<Shader*>& shaders,
                             std::vector<Tovak::Material*>& materials, std::vector<std::pair<int, Object*>>& objects,
                             Font*& font, Texture2D*& fontAtlas, std::string& error)
{
    const ResourceRow* fontRow = FindRow(rows, kBuiltinFontName, Font::GetClassIDStatic());
    const ResourceRow* atlasRow = FindRow(rows, kBuiltinFontName, Texture2D::GetClassIDStatic());
    const ResourceRow* materialRow = FindRow(rows, kBuiltinFontName, Tovak::Material::GetClassIDStatic());
    auto shader = std::find_if(shaders.begin(), shaders.end(),
                               [](const Shader* s) { return std::string(s->GetName()) == "Font"; });
    // Everything the font depends on is checked before baking, so a failure here leaves no object
    // behind.
    if (fontRow == nullptr || atlasRow == nullptr || materialRow == nullptr || shader == shaders.end())
    {
        error = "the built-in font needs the shader 'Font' and its rows of the built-in resource table";
        return false;
    }
    BakedFont baked;
    if (!BakeBuiltinFont(DefaultBuiltinFontFace(), kBuiltinFontPixels, baked, error))
        return false;
    // Font and atlas go to the caller's members at once, so the destructor of BuiltinAssets
    // destroys them even if a later step fails.
    font = baked.font;
    fontAtlas = baked.atlas;
    Tovak::Material* material = Tovak::Material::CreateMaterialFromShader(*shader, 0);
    if (material == nullptr)
    {
        error = "cannot create the font material";
        return false;
    }
    material->SetName("Font Material");
    FastPropertyName mainTex;
    mainTex.Init("_MainTex");
    // The material draws with the atlas, and the font below points at the material, which ties the
    // three objects together.
    material->GetSavedProperties().texEnvs[mainTex].texture = fontAtlas;
    materials.push_back(material);
    font->SetMaterial(material);
    objects.emplace_back(materialRow->localID, material);
    store.Assign(*material, resourcePath, materialRow->localID);
    objects.emplace_back(fontRow->localID, font);
    store.Assign(*font, resourcePath, fontRow->localID);
    objects.emplace_back(atlasRow->localID, fontAtlas);
    store.Assign(*fontAtlas, resourcePath, atlasRow->localID);
    return true;
}

// White, its alpha falling from 255 at the centre to 0 half the width out.
Texture2D* CreateParticleTexture()
{
    auto* texture =
        static_cast<Texture2D*>(CreateObjectOfClass(Texture2D::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    const int n = kParticleTextureSize;
    // Nothing else holds the texture yet, so a failure has to destroy it here.
    if (!texture->InitTexture(n, n, kTexFormatRGBA32, 0, 1) || texture->GetRawImageData() == nullptr)
    {
        DestroySingleObject(texture);
        return nullptr;
    }
    texture->SetName("Default-Particle");
    uint8_t* pixels = texture->GetRawImageData();
    // The centre is 32, which lies on texel 32 itself. Column 0 is therefore 32 away and fully
    // transparent, while texel (63, 32) is 31 away and gets alpha 8.
    const float centre = 0.5f * static_cast<float>(n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
        {
            const float dx = static_cast<float>(x) - centre;
            const float dy = static_cast<float>(y) - centre;
            const float d = std::sqrt(dx * dx + dy * dy);
            // The clamp matters in the corners: texel (0, 0) is about 45 away, which would give a
            // negative alpha. Texel (48, 32) is 16 away, so alpha is 0.5 and the stored byte 128.
            const float alpha = std::max(0.0f, 1.0f - d / 32.0f);
            uint8_t* texel = pixels + 4 * (y * n + x);
            texel[0] = texel[1] = texel[2] = 255;
            texel[3] = static_cast<uint8_t>(255.0f * alpha + 0.5f);
        }
    return texture;
}
} // namespace

// Materials go before the shaders they were created from. The font's material is in the material
// list too, so that loop destroys it and not the font's branch. Members still null after a Create
// that stopped early are skipped.
BuiltinAssets::~BuiltinAssets()
{
    m_Skin.Release();
    for (Mesh* mesh : m_Meshes)
        DestroySingleObject(mesh);
    if (m_Font != nullptr)
        DestroySingleObject(m_Font);
    if (m_FontAtlas != nullptr)
        DestroySingleObject(m_FontAtlas);
    if (m_ParticleTexture != nullptr)
        DestroySingleObject(m_ParticleTexture);
    for (Tovak::Material* material : m_Materials)
        DestroySingleObject(material);
    for (Shader* shader : m_Shaders)
        DestroySingleObject(shader);
}

// On failure the error is set and whatever was already made stays in the members for the
// destructor. The lists are only appended to, so an instance is meant for a single call.
bool BuiltinAssets::Create(const std::string& shaderFolder, BuilderObjectStore& store, std::string& error)
{
    std::error_code code;
    std::vector<std::filesystem::path> files;
    // With the error code argument a folder that cannot be opened gives an empty range instead of
    // an exception, and the code is checked after the loop. Game shader files are left out here,
    // since a file without a row in the table makes Create fail.
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(shaderFolder, code))
        if (entry.is_regular_file() && entry.path().extension() == kShaderExtension &&
            !IsGameShaderFile(entry.path().filename().string()))
            files.push_back(entry.path());
    if (code)
    {
        error = "cannot read the shader folder '" + shaderFolder + "': " + code.message();
        return false;
    }
    // Directory order is unspecified; sorting gives the shaders, and so the objects in the written
    // file, the same order on every run.
    std::sort(files.begin(), files.end());

    const std::vector<ResourceRow> rows = ReadBuiltinResourceTable(store, m_ResourcePath);
    // Every text is checked before any object is made.
    std::vector<std::pair<const ResourceRow*, std::string>> texts;
    for (const std::filesystem::path& file : files)
    {
        const std::string fileName = file.filename().string();
        // The texts list below keeps this pointer, which holds because rows is constant and
        // outlives the list.
        const ResourceRow* row = FindRow(rows, fileName, Shader::GetClassIDStatic());
        if (row == nullptr)
        {
            error = "'" + fileName + "' is not a shader of the built-in resource table";
            return false;
        }
        std::string text;
        if (!ReadText(file, text))
        {
            error = "cannot read '" + file.string() + "'";
            return false;
        }
        // An empty result means the text is good.
        error = CheckBuiltinShaderText(fileName, text);
        if (!error.empty())
            return false;
        texts.emplace_back(row, std::move(text));
    }

    for (const auto& [row, text] : texts)
    {
        Shader* shader = static_cast<Shader*>(
            CreateObjectOfClass(Shader::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        if (shader == nullptr)
        {
            error = "cannot create a shader";
            return false;
        }
        shader->ResetDefaults();
        shader->SetScript(text);
        shader->SetName(shader->GetName());
        // One list serves ownership and the lookups by name, the other the writing of the file.
        // Once in the first, the shader is destroyed by the destructor.
        m_Shaders.push_back(shader);
        m_Objects.emplace_back(row->localID, shader);
        store.Assign(*shader, m_ResourcePath, row->localID);
    }

    for (const BuiltinMaterial& builtin : kBuiltinMaterials)
    {
        const ResourceRow* row = FindRow(rows, builtin.fileName, Tovak::Material::GetClassIDStatic());
        // Only shaders made in the loop above can match, so the folder has to supply "Diffuse" and
        // "Particle Alpha Blend".
        auto shader = std::find_if(m_Shaders.begin(), m_Shaders.end(),
                                   [&](const Shader* s) { return std::string(s->GetName()) == builtin.shaderName; });
        if (row == nullptr || shader == m_Shaders.end())
        {
            error = std::string("the built-in material '") + builtin.fileName + "' needs the shader '" +
                    builtin.shaderName + "' and a row of the built-in resource table";
            return false;
        }
        Tovak::Material* material = Tovak::Material::CreateMaterialFromShader(*shader, 0);
        if (material == nullptr)
        {
            error = "cannot create a material";
            return false;
        }
        material->SetName(builtin.objectName);
        // The particle material is the one entry that needs a texture, which is made along with
        // it.
        if (std::string(builtin.fileName) == kParticleMaterialName)
        {
            const ResourceRow* textureRow = FindRow(rows, kParticleTextureName, Texture2D::GetClassIDStatic());
            m_ParticleTexture = textureRow != nullptr ? CreateParticleTexture() : nullptr;
            // Null stands for both a missing row and a failed creation. The material is not in the
            // member list yet, so it has to be destroyed here.
            if (m_ParticleTexture == nullptr)
            {
                DestroySingleObject(material);
                error = std::string("cannot create the built-in texture '") + kParticleTextureName + "'";
                return false;
            }
            FastPropertyName mainTex;
            mainTex.Init("_MainTex");
            material->GetSavedProperties().texEnvs[mainTex].texture = m_ParticleTexture;
            // The texture enters the object list ahead of its material, and BuildDefaultResources
            // keeps that order.
            m_Objects.emplace_back(textureRow->localID, m_ParticleTexture);
            store.Assign(*m_ParticleTexture, m_ResourcePath, textureRow->localID);
        }
        m_Materials.push_back(material);
        m_Objects.emplace_back(row->localID, material);
        store.Assign(*material, m_ResourcePath, row->localID);
    }

    for (const BuiltinMesh& builtin : kBuiltinMeshes)
    {
        const ResourceRow* row = FindRow(rows, builtin.fileName, Mesh::GetClassIDStatic());
        if (row == nullptr)
        {
            error = std::string("the built-in mesh '") + builtin.fileName + "' needs a row of the built-in resource table";
            return false;
        }
        Mesh* mesh = builtin.create();
        if (mesh == nullptr)
        {
            error = "cannot create a mesh";
            return false;
        }
        // Stored before anything else can fail, so the mesh has an owner from here on.
        m_Meshes.push_back(mesh);
        m_Objects.emplace_back(row->localID, mesh);
        store.Assign(*mesh, m_ResourcePath, row->localID);
    }
    // Runs after the shader loop because it searches the shaders for "Font"; it adds its material
    // to the same material list.
    if (!CreateBuiltinFontAssets(rows, store, m_ResourcePath, m_Shaders, m_Materials, m_Objects, m_Font, m_FontAtlas,
                                 error))
        return false;
    // The skin keeps its objects in a list of its own, which BuildDefaultResources writes after
    // the others.
    return m_Skin.Create(rows, store, m_ResourcePath, error);
}

// Compares the whole name, case included, and returns null when no shader has it. The name must
// not be null, and the shader stays owned by this object.
Shader* BuiltinAssets::FindShader(const char* name) const
{
    auto found = std::find_if(m_Shaders.begin(), m_Shaders.end(),
                              [name](const Shader* shader) { return std::string(shader->GetName()) == name; });
    return found != m_Shaders.end() ? *found : nullptr;
}

// Keep the order of calls: the store is told which file is being written before the first object
// is added, and the externals go in after the last object but before Build produces the bytes.
std::vector<uint8_t> BuiltinAssets::BuildDefaultResources(BuilderObjectStore& store) const
{
    store.BeginFile(m_ResourcePath);
    SerializedFileWriter writer;
    for (const auto& [localID, object] : m_Objects)
        writer.AddObject(localID, *object);
    for (const auto& [localID, object] : m_Skin.GetObjects())
        writer.AddObject(localID, *object);
    store.AddExternalsTo(writer);
    return writer.Build();
}

// A search that may only start at position 0 is a prefix test: "Game-Water.shader" matches,
// "My-Game-Water.shader" does not.
bool IsGameShaderFile(const std::string& fileName)
{
    return fileName.rfind("Game-", 0) == 0;
}

// Parses the text once for each checked renderer and stops at the first that fails, returning a
// message with the file name and renderer number. An empty string means the text passed for all of
// them.
std::string CheckBuiltinShaderText(const std::string& fileName, const std::string& text)
{
    for (int renderer : kCheckedRenderers)
    {
        ShaderErrors errors;
        const bool parsed = ParseShaderText(text.data(), text.size(), renderer, errors) != nullptr;
        // Both tests are needed, as a parse can return a result and still have recorded errors.
        if (parsed && !errors.HasErrors())
            continue;
        std::ostringstream message;
        message << fileName << " (renderer " << renderer << "): ";
        // Warnings are skipped so that the message names the line of a real error. If there is
        // none, the text is reported as not parsing.
        auto first = std::find_if(errors.GetErrors().begin(), errors.GetErrors().end(),
                                  [](const ShaderError& e) { return !e.warning; });
        if (first == errors.GetErrors().end())
            message << "does not parse";
        else
            message << "line " << first->line << ": " << first->message;
        return message.str();
    }
    return std::string();
}

// With the macro defined at build time the folder is fixed and the argument goes unused; otherwise
// it is worked out from the path of this source file.
std::string DefaultBuiltinShaderFolder(const std::string& buildFolder)
{
#ifdef TOVAK_BUILTIN_SHADERS_DIR
    (void)buildFolder;
    return TOVAK_BUILTIN_SHADERS_DIR;
#else
    std::filesystem::path source(__FILE__);
    // The path may be relative to the folder the build ran in, so it is joined to the build
    // folder.
    if (source.is_relative())
        source = std::filesystem::path(buildFolder) / source;
    // Two steps up from the file, then into "shaders": "../tools/DataBuilder/BuiltinAssets.cpp"
    // with build folder "/src/build" gives "/src/tools/shaders". The normalising only edits the
    // text of the path and does not check that the folder exists.
    return (source.parent_path().parent_path() / "shaders").lexically_normal().string();
#endif
}
