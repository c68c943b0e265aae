#pragma once

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Shaders/Material.h"

#include "TestSupport/TestObjects.h"
#include "tests/TestSupport/TestPaths.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// One vertex of a chunk of channel mask 13 (position, colour, first texture coordinate), as
// flares and halos write them.
struct SpriteVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};
static_assert(sizeof(SpriteVertex) == 24);

// The text of a shader of tools/shaders.
inline std::string ReadBuiltinShaderText(const char* name)
{
    std::ifstream file(std::string(TOVAK_TEST_BUILTIN_SHADERS_DIR) + "/" + name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A flare of one white element of the given size, without zoom or fade, in layout 0 on an
// uploaded 8 x 8 texture whose top half (image 0) is white and bottom half black. Both objects
// go to owned, for the caller to destroy.
inline Flare* NewHalfWhiteFlare(float size, std::vector<Object*>& owned)
{
    constexpr int n = 8;
    Texture2D* texture = NewTestObject<Texture2D>();
    owned.push_back(texture);
    if (!texture->InitTexture(n, n, kTexFormatRGBA32, 0, 1))
        return nullptr;
    // Row 0 is the bottom of the texture.
    std::uint8_t* pixels = texture->GetRawImageData();
    std::fill_n(pixels, n * n * 4, std::uint8_t{0});
    std::fill_n(pixels + n * n * 2, n * n * 2, std::uint8_t{255});
    texture->UpdateImageDataKeepMips();
    Flare* flare = NewTestObject<Flare>();
    owned.push_back(flare);
    flare->ResetDefaults();
    flare->SetTexture(texture);
    flare->AfterLoad(0);
    FlareElement& element = flare->GetElements().front();
    element.m_Size = size;
    element.m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    element.m_UseLightColor = false;
    element.m_Zoom = false;
    element.m_Fade = false;
    return flare;
}

// What a pixel test of halos and flares needs besides its device and camera: the built-in
// textures, render settings that publish the halo falloff, a halo manager when asked for, and
// the assets it made. Begin once the device exists; End before the device goes, and
// CleanupBuiltinTextures after.
class SpritePixelScene
{
public:
    std::vector<Object*> assets;

    void Begin()
    {
        InitializeBuiltinTextures();
        m_Settings = NewTestObject<RenderSettings>();
        SetManagerInContext(kRenderSettings, m_Settings);
        m_Settings->AfterLoad(0);
    }
    static Tovak::Material* BuiltinMaterial(const char* name)
    {
        return Tovak::Material::CreateMaterialFromText(ReadBuiltinShaderText(name).c_str(), 13);
    }
    // The level's halo manager in its slot, drawing with the built-in halo shader.
    HaloManager& UseHaloManager()
    {
        m_Halos = NewTestObject<HaloManager>();
        m_Halos->SetMaterial(BuiltinMaterial("Internal-Halo.shader"));
        SetManagerInContext(kHaloManager, m_Halos);
        return *m_Halos;
    }
    void End()
    {
        GetFlareManager().SetMaterial(nullptr);
        if (m_Halos != nullptr)
        {
            SetManagerInContext(kHaloManager, nullptr);
            DestroySingleObject(m_Halos);
            m_Halos = nullptr;
        }
        for (Object* object : assets)
            DestroySingleObject(object);
        assets.clear();
        SetManagerInContext(kRenderSettings, nullptr);
        DestroySingleObject(m_Settings);
        m_Settings = nullptr;
    }

private:
    RenderSettings* m_Settings = nullptr;
    HaloManager* m_Halos = nullptr;
};
