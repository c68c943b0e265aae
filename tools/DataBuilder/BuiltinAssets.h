#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/DataBuilder/BuiltinSkin.h"

class BuilderObjectStore;
class Font;
class Mesh;
class Texture2D;
class Object;
class Shader;
namespace Tovak
{
class Material;
}

// The engine's built-in shaders, materials, primitive meshes, font and GUI skin, made with its own classes for the
// default-resources file. Every "*.shader" text of the shader folder must be a shader row of the
// engine's built-in resource table, under its file name; each is parsed for both GL renderer
// types before anything is made.
class BuiltinAssets
{
public:
    BuiltinAssets() = default;
    ~BuiltinAssets();
    BuiltinAssets(const BuiltinAssets&) = delete;
    BuiltinAssets& operator=(const BuiltinAssets&) = delete;

    // Requires InitializeDataBuilderEngine. False, with the reason, on an unreadable folder, a
    // text that does not parse, a file the table lacks or a material whose shader is missing.
    bool Create(const std::string& shaderFolder, BuilderObjectStore& store, std::string& error);

    // The default-resources file; references to other files are written as its externals.
    std::vector<uint8_t> BuildDefaultResources(BuilderObjectStore& store) const;

    const std::vector<Shader*>& GetShaders() const { return m_Shaders; }
    // The built-in shader of that name, or null.
    Shader* FindShader(const char* name) const;
    const std::vector<Tovak::Material*>& GetMaterials() const { return m_Materials; }
    Font* GetBuiltinFont() const { return m_Font; }
    // Drops the built-in skin and the script manager it was made with, once the default
    // resources are written: the main data makes a script manager of its own.
    void ReleaseSkin() { m_Skin.Release(); }
    // The path readers know the default-resources file by.
    const std::string& GetResourcePath() const { return m_ResourcePath; }

private:
    std::vector<Shader*> m_Shaders;
    std::vector<Tovak::Material*> m_Materials;
    std::vector<Mesh*> m_Meshes;
    Font* m_Font = nullptr;
    Texture2D* m_FontAtlas = nullptr;
    Texture2D* m_ParticleTexture = nullptr;
    // (local ID, object) as the file holds them.
    std::vector<std::pair<int, Object*>> m_Objects;
    BuiltinSkin m_Skin;
    std::string m_ResourcePath;
};

// The game's own shaders lie beside the built-in ones as "Game-*.shader"; they go into the
// bundles that run game scripts, never into the default resources.
bool IsGameShaderFile(const std::string& fileName);

// The texts of one shader file, checked as the builder checks them: "" when it parses for
// renderer types 7 and 8 without an error, else the first error with its renderer and line.
std::string CheckBuiltinShaderText(const std::string& fileName, const std::string& text);

// tools/shaders of the source tree this builder was compiled from; relative compile paths are
// taken from buildFolder (the folder the build ran in).
std::string DefaultBuiltinShaderFolder(const std::string& buildFolder);
