/*
 * Turns a folder of JSON descriptions into engine objects. Create first makes the assets of the
 * folder's list, section by section, then builds the remaining descriptions as prefabs that refer
 * to those assets by key. Both go into two tables of the caller: one maps keys to objects for
 * lookups while building, the other collects what is to be stored. The tables receive plain
 * pointers while the WorldContent object keeps ownership, so it must outlive their use. The helper
 * functions report a problem as a null or false result with a reason, to which Create adds the
 * file and entry.
 */
#include "tools/DataBuilder/WorldContent.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "tools/DataBuilder/BuilderClips.h"
#include "tools/DataBuilder/BuilderObjectStore.h"
#include "tools/DataBuilder/BuilderScriptHost.h"
#include "tools/DataBuilder/BuilderTextures.h"
#include "tools/DataBuilder/BuiltinAssets.h"
#include "tools/DataBuilder/BuiltinMeshes.h"
#include "tools/DataBuilder/GameTables.h"
#include "tools/DataBuilder/GameTestBundle.h"
#include "tools/DataBuilder/SceneContentRules.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>

namespace
{
using Json = nlohmann::json;
constexpr float kPi = 3.14159265358979323846f;

FastPropertyName Property(const char* name)
{
    FastPropertyName property;
    property.Init(name);
    return property;
}

// Demands an array of exactly count numbers. Elements are written as they are read, so a false
// result can leave the first ones in out; callers must not use the buffer then.
bool Floats(const Json& entry, const char* member, size_t count, float* out)
{
    const auto found = entry.find(member);
    if (found == entry.end() || !found->is_array() || found->size() != count)
        return false;
    for (size_t i = 0; i < count; ++i)
    {
        if (!(*found)[i].is_number())
            return false;
        out[i] = (*found)[i].get<float>();
    }
    return true;
}

// Takes whole numbers from 0 to 255; 1.0 is refused, because the parser does not class a number
// written with a fraction as an integer.
bool Bytes(const Json& value, size_t count, uint8_t* out)
{
    if (!value.is_array() || value.size() != count)
        return false;
    for (size_t i = 0; i < count; ++i)
    {
        if (!value[i].is_number_integer() || value[i].get<int>() < 0 || value[i].get<int>() > 255)
            return false;
        out[i] = static_cast<uint8_t>(value[i].get<int>());
    }
    return true;
}

std::string Text(const Json& entry, const char* member)
{
    const auto found = entry.find(member);
    return found != entry.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Tries the shapes in turn; a malformed one falls through to the next test and ends at the common
// error message. The entry must be a JSON object, as value() throws on other types; Create ensures
// this by demanding an "asset" key first.
Mesh* MakeMesh(const Json& entry, std::string& error)
{
    const std::string name = Text(entry, "name");
    float size[3];
    float at[3] = {0.0f, 0.0f, 0.0f};
    if (Floats(entry, "box", 3, size) && !name.empty() && (!entry.contains("at") || Floats(entry, "at", 3, at)))
        return CreateBoxMesh(name.c_str(), size[0], size[1], size[2], at[0], at[1], at[2]);
    // The height has to hold both round ends, so it is at least twice the radius: a radius of 0.5
    // needs a height of 1 or more.
    if (Floats(entry, "capsule", 2, size) && !name.empty() && size[0] > 0.0f && size[1] >= 2.0f * size[0])
        return CreateCapsuleMesh(name.c_str(), size[0], size[1]);
    if (entry.value("quad", false))
        return CreateSpriteQuadMesh();
    error = "a mesh is a named \"box\" [x, y, z] (centred at an optional \"at\" [x, y, z]), a named \"capsule\" [radius, height] or a \"quad\"";
    return nullptr;
}

// A plain fill; a ring (clear inside and outside); a fade along u from opaque to clear; or a
// lightmap gradient.
Texture2D* MakeTexture(const Json& entry, std::string& error)
{
    const std::string name = Text(entry, "name");
    float size[2];
    // The range is tested on the floats before they are cut to whole numbers, so 64.9 passes and
    // becomes 64, while 0.5 is refused.
    if (name.empty() || !Floats(entry, "size", 2, size) || size[0] < 1.0f || size[1] < 1.0f || size[0] > 1024.0f ||
        size[1] > 1024.0f)
    {
        error = "a texture needs a \"name\" and a \"size\" [width, height] of 1 to 1024";
        return nullptr;
    }
    const int width = static_cast<int>(size[0]), height = static_cast<int>(size[1]);
    if (const auto gradient = entry.find("gradient"); gradient != entry.end())
    {
        uint8_t from[3], to[3];
        if (!gradient->is_object() || !Bytes(gradient->value("from", Json()), 3, from) ||
            !Bytes(gradient->value("to", Json()), 3, to) || width != height)
        {
            error = "a gradient is square, {\"from\": [r, g, b], \"to\": [r, g, b]}";
            return nullptr;
        }
        Texture2D* texture = CreateGradientLightmap(name.c_str(), width, from, to);
        if (texture == nullptr)
            error = "cannot make the lightmap";
        return texture;
    }
    uint8_t color[4] = {255, 255, 255, 255};
    const char* kinds[] = {"fill", "ring", "fade"};
    int kind = -1;
    // The last kind present wins: an entry with both "fill" and "ring" becomes a ring.
    for (int k = 0; k < 3; ++k)
        if (entry.contains(kinds[k]))
            kind = k;
    // A fill brings its own alpha as a fourth byte. A ring or fade gives three, and its alpha is
    // worked out for each texel below. Testing kind first keeps the lookup from being made with
    // index -1.
    if (kind < 0 || !Bytes(entry[kinds[kind]], kind == 0 ? 4 : 3, color))
    {
        error = "a texture is a \"fill\" [r, g, b, a], a \"ring\" or \"fade\" [r, g, b], or a \"gradient\"";
        return nullptr;
    }
    auto* texture = CreateBuilderAsset<Texture2D>();
    if (texture == nullptr || !texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1) ||
        texture->GetRawImageData() == nullptr)
    {
        if (texture != nullptr)
            DestroySingleObject(texture);
        error = "cannot make the texture";
        return nullptr;
    }
    texture->SetName(name.c_str());
    uint8_t* texel = texture->GetRawImageData();
    const float centre = 0.5f * static_cast<float>(width - 1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, texel += 4)
        {
            // The colour is copied with its alpha, which a ring or fade then replaces. A fade of
            // width 5 gets the alphas 255, 191, 127, 63 and 0 from left to right; a width of 1
            // stays opaque, as the formula would divide by zero.
            std::copy(color, color + 4, texel);
            if (kind == 1)
            {
                // r is the distance from the centre as a share of the half width. With width 65
                // the centre is 32, so texels between 22.4 and 30.4 away are opaque and the others
                // clear.
                const float r = std::sqrt((x - centre) * (x - centre) + (y - centre) * (y - centre)) / centre;
                texel[3] = r > 0.7f && r < 0.95f ? 255 : 0;
            }
            else if (kind == 2)
                texel[3] = static_cast<uint8_t>(width > 1 ? 255 * (width - 1 - x) / (width - 1) : 255);
        }
    return texture;
}

// A two-bone motion, a pulse of one object's scale (low, high, low) or a swing of one object about
// x (0, degrees, 0).
bool FillClip(AnimationClip& clip, const Json& entry, std::string& error)
{
    const std::string name = Text(entry, "name");
    if (name.empty())
    {
        error = "a clip needs a \"name\"";
        return false;
    }
    if (const auto twoBone = entry.find("twoBone"); twoBone != entry.end() && twoBone->is_object())
    {
        TwoBoneClip shape;
        shape.name = name;
        shape.seconds = twoBone->value("seconds", 0.0f);
        shape.loop = twoBone->value("loop", false);
        shape.rootPath = twoBone->value("rootPath", std::string());
        shape.childPath = twoBone->value("childPath", std::string());
        shape.height = twoBone->value("height", 0.0f);
        shape.lift = twoBone->value("lift", 0.0f);
        shape.swing = twoBone->value("swing", 0.0f);
        shape.sweepPath = twoBone->value("sweepPath", std::string());
        shape.sweep = twoBone->value("sweep", 0.0f);
        if (!(shape.seconds > 0.0f))
        {
            error = "a two-bone clip needs \"seconds\" above 0";
            return false;
        }
        FillTwoBoneClip(clip, shape);
    }
    else if (const auto pulse = entry.find("pulse"); pulse != entry.end() && pulse->is_object())
    {
        const float seconds = pulse->value("seconds", 0.0f), low = pulse->value("low", 1.0f),
                    high = pulse->value("high", 1.0f);
        if (!(seconds > 0.0f))
        {
            error = "a pulse needs \"seconds\" above 0";
            return false;
        }
        clip.SetName(name.c_str());
        Vector3Curve scale;
        scale.path = pulse->value("path", std::string());
        // Three keys at the start, middle and end: 2 seconds gives low at 0, high at 1 and low at
        // 2. First and last are equal, so a repeated clip does not jump.
        for (int i = 0; i <= 2; ++i)
        {
            const float size = i == 1 ? high : low;
            scale.curve.AddKey(KeyframeTpl<Vector3f>(seconds * static_cast<float>(i) / 2.0f, Vector3f(size, size, size)));
        }
        clip.GetScaleCurves().push_back(scale);
    }
    else if (const auto swing = entry.find("swing"); swing != entry.end() && swing->is_object())
    {
        const float seconds = swing->value("seconds", 0.0f), degrees = swing->value("degrees", 0.0f);
        if (!(seconds > 0.0f))
        {
            error = "a swing needs \"seconds\" above 0";
            return false;
        }
        clip.SetName(name.c_str());
        QuaternionCurve rotation;
        rotation.path = swing->value("path", std::string());
        for (int i = 0; i <= 2; ++i)
        {
            // A quaternion holds half the angle. For 90 degrees half is about 0.785, giving
            // (0.707, 0, 0, 0.707) at the middle key; at the ends it is 0, which gives the
            // identity rotation.
            const float half = i == 1 ? 0.5f * degrees * kPi / 180.0f : 0.0f;
            rotation.curve.AddKey(KeyframeTpl<Quaternionf>(seconds * static_cast<float>(i) / 2.0f,
                                                           Quaternionf(std::sin(half), 0.0f, 0.0f, std::cos(half))));
        }
        clip.GetRotationCurves().push_back(rotation);
    }
    else
    {
        error = "a clip is a \"twoBone\", a \"pulse\" or a \"swing\"";
        return false;
    }
    // Set after the shape has been filled, so a wrap mode in the entry is the last one applied.
    if (const auto wrap = entry.find("wrapMode"); wrap != entry.end())
    {
        if (!wrap->is_number_integer())
        {
            error = "\"wrapMode\" is a number";
            return false;
        }
        clip.SetWrapMode(wrap->get<int>());
    }
    return true;
}
} // namespace

// Prefabs go first because they refer to the assets. The assets then go in reverse order of
// making, so materials are destroyed before the shaders and textures they use. Shaders are in
// m_Assets as well, so m_Shaders needs no pass of its own.
WorldContent::~WorldContent()
{
    m_Prefabs.clear();
    for (auto it = m_Assets.rbegin(); it != m_Assets.rend(); ++it)
        DestroySingleObject(*it);
}

// Makes the listed assets, then the prefabs, and stops at the first error. What was stored in the
// members by then stays there and is destroyed with this object, while the caller's tables may
// already point to it, so they must not be used after this object is gone.
bool WorldContent::Create(const std::string& folder, const BuiltinAssets& builtins, const std::string& shaderFolder,
                          BuilderScriptHost& scripts, GameTables& tables, SceneAssetTable& assets, std::string& error)
{
    const std::string listPath = (std::filesystem::path(folder) / kAssetListName).string();
    std::string text;
    if (!ReadFileToString(text, listPath))
    {
        error = "cannot read " + listPath;
        return false;
    }
    // Parsing with exceptions off yields a discarded value for bad text, which is not an object
    // and so ends in the same error.
    const Json list = Json::parse(text, nullptr, false);
    if (!list.is_object())
    {
        error = listPath + ": not a JSON object";
        return false;
    }
    // Each section in turn, so that materials find their shaders and textures by key.
    const char* sections[] = {"meshes", "textures", "shaders", "materials", "clips"};
    for (const char* section : sections)
    {
        const Json items = list.value(section, Json::array());
        if (!items.is_array())
        {
            error = listPath + ": \"" + section + "\" is not an array";
            return false;
        }
        for (size_t index = 0; index < items.size(); ++index)
        {
            const Json& entry = items[index];
            const std::string key = entry.is_object() ? Text(entry, "asset") : std::string();
            const std::string where = listPath + ": " + section + " " + std::to_string(index) + " (" + key + "): ";
            if (key.empty() || assets.count(key) != 0)
            {
                error = where + (key.empty() ? "needs an \"asset\" key" : "the key is taken");
                return false;
            }
            Object* made = nullptr;
            std::string reason;
            const std::string kind = section;
            if (kind == "meshes")
                made = MakeMesh(entry, reason);
            else if (kind == "textures")
                made = MakeTexture(entry, reason);
            else if (kind == "shaders")
            {
                Shader* shader = ReadGameShader(shaderFolder, Text(entry, "file").c_str(), reason);
                if (shader != nullptr)
                    m_Shaders.push_back(shader);
                made = shader;
            }
            else if (kind == "materials")
            {
                // A shader of the list by key, else a built-in one by name.
                const std::string shaderName = Text(entry, "shader");
                // A listed key hides a built-in shader of the same name. If the key belongs to
                // something other than a shader, the cast gives null and the entry is refused,
                // without a fallback to the built-in ones.
                const auto listed = assets.find(shaderName);
                Shader* shader = listed != assets.end() ? dynamic_cast<Shader*>(listed->second)
                                                        : builtins.FindShader(shaderName.c_str());
                const std::string textureKey = Text(entry, "texture");
                const auto texture = textureKey.empty() ? assets.end() : assets.find(textureKey);
                float color[4];
                // The texture's type is tested here, which is what lets the later static_cast rely
                // on it.
                if (shader == nullptr || Text(entry, "name").empty() || !Floats(entry, "color", 4, color) ||
                    (!textureKey.empty() && (texture == assets.end() || dynamic_cast<Texture*>(texture->second) == nullptr)))
                    reason = "a material needs a \"name\", a \"shader\" (listed or built in), a \"color\" [r, g, b, a] "
                             "and, if any, a listed \"texture\"";
                else if (auto* material = Tovak::Material::CreateMaterialFromShader(shader, 0))
                {
                    material->SetName(Text(entry, "name").c_str());
                    if (!textureKey.empty())
                        material->SetTexture(Property("_MainTex"), static_cast<Texture*>(texture->second));
                    material->SetColor(Property("_Color"), ColorRGBAf(color[0], color[1], color[2], color[3]));
                    made = material;
                }
                else
                    reason = "cannot make the material";
            }
            else
            {
                auto* clip = CreateBuilderAsset<AnimationClip>();
                if (clip != nullptr && !FillClip(*clip, entry, reason))
                {
                    DestroySingleObject(clip);
                    clip = nullptr;
                }
                made = clip;
            }
            if (made == nullptr)
            {
                // Some failures bring no reason, as when the clip object itself cannot be created,
                // so a general one is used.
                error = where + (reason.empty() ? "cannot be made" : reason);
                return false;
            }
            m_Assets.push_back(made);
            assets[key] = made;
            tables.AddObject(made, Text(entry, "path"));
        }
    }

    // The prefabs, in path order, with one set of scripts between them.
    std::vector<std::string> files;
    std::error_code code;
    // The error_code overloads report failures without throwing; the loop stops on one and the
    // test below turns it into an error. Files named like the asset list are skipped in subfolders
    // too.
    for (auto it = std::filesystem::recursive_directory_iterator(folder, code);
         !code && it != std::filesystem::recursive_directory_iterator(); it.increment(code))
        if (it->is_regular_file() && it->path().extension() == ".json" && it->path().filename() != kAssetListName)
            files.push_back(std::filesystem::relative(it->path(), folder).generic_string());
    if (code)
    {
        error = "cannot list " + folder + ": " + code.message();
        return false;
    }
    // Directory order is unspecified, so sorting makes the build order repeatable. It also decides
    // which prefab roots are already in assets when another prefab is built.
    std::sort(files.begin(), files.end());
    // Must come before the first Build, as the scripts collected in this group are listed after
    // the loop.
    scripts.BeginScriptGroup();
    for (const std::string& file : files)
    {
        // Drops ".json", five characters: "Props/Rock.json" gives the path "Props/Rock" and the
        // stem "Rock", which the root object must be named.
        const std::string path = file.substr(0, file.size() - 5);
        const std::string stem = std::filesystem::path(path).filename().string();
        auto prefab = std::make_unique<SceneDescription>();
        const std::string descriptionPath = (std::filesystem::path(folder) / file).string();
        if (!prefab->ReadFile(descriptionPath, error) || !prefab->Build(scripts, assets, error) ||
            !CheckSceneContentRules(*prefab, scripts, error))
            return false;
        if (!prefab->IsPrefab() || prefab->GetRoots().front()->GetName() != stem)
        {
            error = descriptionPath + ": a prefab whose root is named " + stem + " (it is stored under " + path + ")";
            return false;
        }
        if (assets.count(path) != 0)
        {
            error = descriptionPath + ": a second asset under " + path;
            return false;
        }
        // Stored inactive, as every game object in an asset file.
        for (Tovak::GameObject* gameObject : prefab->GetGameObjects())
            gameObject->SetActiveFlag(false);
        bool root = true;
        // The first object alone carries the path, so GetObjects must start with the root game
        // object: a lookup by path has to find it. The rest are listed with an empty path.
        for (Object* object : prefab->GetObjects())
        {
            tables.AddObject(object, root ? path : std::string());
            root = false;
        }
        assets[path] = prefab->GetRoots().front();
        m_Prefabs.push_back(std::move(prefab));
    }
    for (MonoScript* script : scripts.GetGroupScripts())
        tables.AddObject(script);
    return true;
}
