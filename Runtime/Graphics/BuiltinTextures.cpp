/*
 * Generates small textures in code and makes them reachable to shaders, by name or as the default
 * of a dimension. InitializeBuiltinTextures drives the work: a creation helper makes the object
 * and records its instance ID, the pixels are filled in and uploaded, then Bind or
 * SetDefaultTextureID publishes the result. The shared state keeps IDs rather than pointers, so
 * the getters look the object up on each call and give null once it is gone.
 * CleanupBuiltinTextures walks the same record and resets the state, which lets a later
 * initialization run again.
 */
#include "Runtime/Graphics/BuiltinTextures.h"

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/RandomGenerator.h"
#include "Runtime/Shaders/BuiltinShaderParamNames.h"
#include "Runtime/Shaders/BuiltinShaderParamWrites.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <functional>
#include <vector>

namespace
{
constexpr int kBuiltinAfterLoadMode = 4;
constexpr int kBuiltinHideFlags = 13;

// What the process keeps of the built-in textures: instance IDs, so a texture destroyed behind
// our back resolves to none instead of dangling.
struct BuiltinTextureState
{
    bool initialized = false;
    int white = 0;
    int black = 0;
    int haloFalloff = 0;
    int attenuation = 0;
    // IDs of everything CreateBuiltin made, including textures whose later setup failed, so
    // cleanup reaches those as well.
    std::vector<int> created;
};

BuiltinTextureState& State()
{
    static BuiltinTextureState state;
    return state;
}

// Records the texture before the caller sizes it. A caller whose InitTexture fails can then return
// null without losing track of the object, which stays alive until cleanup. Null if the creation
// itself fails.
template <class T>
T* CreateBuiltin()
{
    T* texture = CreateTextureFromCode<T>(kBuiltinAfterLoadMode, kMemTexture);
    if (texture == nullptr)
        return nullptr;
    texture->SetHideFlags(kBuiltinHideFlags);
    texture->GetSettings().m_Aniso = 0;
    State().created.push_back(texture->GetInstanceID());
    return texture;
}

// The pixels go to the device once they are complete; they stay in memory for a device reload.
void Upload(Texture2D& texture)
{
    // Just the top level has been written at this point, so a texture with mip maps must not take
    // the call that keeps its mips as they are.
    if (texture.HasMipMap())
        texture.UpdateImageData();
    else
        texture.UpdateImageDataKeepMips();
}

// Rows from y = 0, pixels from x = 0 of image 0's top level, stepping by the format's pixel size
// (two bytes for the 16-bit single-channel format).
template <class Generator>
void FillTexture2D(Texture2D& texture, Generator&& generator)
{
    // The pointer runs on from row to row without an offset, so the rows must lie directly behind
    // one another.
    std::uint8_t* pixel = texture.GetRawImageData(0);
    const int width = texture.GetDataWidth();
    const int height = texture.GetDataHeight();
    const int step = GetBytesPerPixel(texture.GetTextureFormat());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, pixel += step)
            generator(texture, pixel, x, y, width, height);
}

// The generator runs to completion before this returns and is not stored, so a lambda passed in
// may capture the caller's locals by reference. Null when the object or its pixels cannot be had.
template <class Generator>
Texture2D* CreateBuiltinTexture2D(int width, int height, int format, Generator&& generator, bool mipMaps)
{
    Texture2D* texture = CreateBuiltin<Texture2D>();
    if (texture == nullptr || !texture->InitTexture(width, height, format, mipMaps ? Texture2D::kMipmapMask : 0, 1))
        return nullptr;
    FillTexture2D(*texture, generator);
    Upload(*texture);
    return texture;
}

template <class Generator>
Texture3D* CreateBuiltinTexture3D(int width, int height, int depth, int format, Generator&& generator)
{
    Texture3D* texture = CreateBuiltin<Texture3D>();
    if (texture == nullptr || !texture->InitTexture(width, height, format, 0, depth))
        return nullptr;
    const int step = GetBytesPerPixel(format);
    for (int z = 0; z < depth; ++z)
    {
        // A slice is an image of its own, so the pointer is fetched again for each z instead of
        // running on.
        std::uint8_t* pixel = texture->GetRawImageData(z);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x, pixel += step)
                generator(pixel, x, y, z, width, height, depth);
    }
    texture->UpdateImageDataKeepMips();
    return texture;
}

// Each texel gets the direction from the cube's centre through it.
template <class Generator>
Cubemap* CreateBuiltinCubemap(int size, int format, Generator&& generator)
{
    Cubemap* texture = CreateBuiltin<Cubemap>();
    if (texture == nullptr || !texture->InitTexture(size, size, format, 0, 6))
        return nullptr;
    const int step = GetBytesPerPixel(format);
    for (int face = 0; face < 6; ++face)
    {
        std::uint8_t* pixel = texture->GetRawImageData(face);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x, pixel += step)
            {
                // Taken at the texel's lower corner: for size 4, u runs through -1, -0.5, 0 and
                // 0.5 and does not reach 1. The resulting directions are not of unit length.
                const float u = 2.0f * static_cast<float>(x) / static_cast<float>(size) - 1.0f;
                const float v = 2.0f * static_cast<float>(y) / static_cast<float>(size) - 1.0f;
                // One row per face, in the order of the images: the face's axis is fixed at 1 or
                // -1 and u and v fill the other two. With size 1, u = v = -1, so face 0 gets (1,
                // 1, 1).
                const float directions[6][3] = {{1.0f, -v, -u}, {-1.0f, -v, u}, {u, 1.0f, v},
                                                {u, -1.0f, -v}, {u, -v, 1.0f},  {-u, -v, -1.0f}};
                generator(pixel, directions[face][0], directions[face][1], directions[face][2]);
            }
    }
    texture->UpdateImageDataKeepMips();
    texture->GetSettings().m_WrapMode = 1;
    texture->ApplySettings();
    return texture;
}

// For textures read as a lookup along their width: clamping keeps filtering at one edge from
// blending in the opposite edge, such as the black and white ends of the ramp.
void ClampAndApply(Texture2D& texture)
{
    texture.GetSettings().m_WrapMode = 1;
    texture.ApplySettings();
}

// The colour is captured by value because the returned lambda outlives the parameters.
auto SolidRGBA(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
    return [=](Texture2D&, std::uint8_t* pixel, int, int, int, int) {
        pixel[0] = r;
        pixel[1] = g;
        pixel[2] = b;
        pixel[3] = a;
    };
}

// The texture goes to the environment, its size into "<name>_TexelSize".
void Bind(Texture2D& texture, const char* name)
{
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    int index = -1;
    // A name without a texture environment is skipped here, yet its texel size is still set below.
    if (BuiltinShaderParamNames::FindTexEnv(name, index))
        values.texEnvs[index].SetTexture(texture.GetTextureID(), texture.GetDimension(), &texture, nullptr);
    const float width = static_cast<float>(texture.GetGLWidth());
    const float height = static_cast<float>(texture.GetGLHeight());
    // Reciprocal size first, then the size itself: a 4 x 4 texture gives (0.25, 0.25, 4, 4).
    SetBuiltinVector(values, (std::string(name) + "_TexelSize").c_str(),
                     Vector4f(1.0f / width, 1.0f / height, width, height));
}

// Maps -1..1 to a byte with rounding: -1 gives 0, 0 gives 128 and 1 gives 255. Values outside are
// clamped first, since they would not fit the byte.
std::uint8_t UnitToByte(float s)
{
    return static_cast<std::uint8_t>(std::clamp(s * 0.5f + 0.5f, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// Builds sixteen 4 x 4 masks of rising coverage. Slice i of the lower half has i texels set, and
// slice 15 - i is its exact inverse with 16 - i set: slice 0 is empty, slice 7 has 7 texels, slice
// 8 has 9 and slice 15 is full. It fills two slices at a time and therefore does not use the
// per-pixel helper.
void CreateDitherMaskTexture()
{
    // The texel with threshold t is set in the lower slices above t. The eight entries of 9 exceed
    // the largest i of 7, so those texels stay clear in the lower half and set in the upper one.
    static const int kThresholds[16] = {0, 9, 3, 9, 9, 4, 9, 7, 2, 9, 1, 9, 9, 6, 9, 5};
    Texture3D* texture = CreateBuiltin<Texture3D>();
    if (texture == nullptr || !texture->InitTexture(4, 4, kTexFormatAlpha8, 0, 16))
        return;
    for (int i = 0; i < 8; ++i)
    {
        std::uint8_t* low = texture->GetRawImageData(i);
        std::uint8_t* high = texture->GetRawImageData(15 - i);
        for (int j = 0; j < 16; ++j)
        {
            low[j] = kThresholds[j] < i ? 255 : 0;
            high[j] = kThresholds[j] >= i ? 255 : 0;
        }
    }
    // Filter mode 0 keeps the mask values at 0 or 255; blending between texels would blur the
    // pattern.
    texture->GetSettings().m_FilterMode = 0;
    texture->GetSettings().m_Aniso = 0;
    texture->UpdateImageDataKeepMips();
    texture->ApplySettings();
    Bind(*texture, "_DitherMaskLOD");
}

int IDOf(const Texture2D* texture)
{
    return texture != nullptr ? texture->GetInstanceID() : 0;
}
} // namespace

void InitializeBuiltinTextures()
{
    BuiltinTextureState& state = State();
    // Processes without a device (the data builder, device-less tests) have nothing to upload to.
    if (state.initialized || !IsGfxDevice())
        return;
    // Set before anything is created, so a texture that fails here is not tried again until
    // CleanupBuiltinTextures resets the state.
    state.initialized = true;
    const GfxCapabilities& caps = GetGraphicsCaps();

    if (Texture2D* bump = CreateBuiltinTexture2D(4, 4, kTexFormatRGBA32, SolidRGBA(127, 127, 255, 127), false))
        Bind(*bump, "bump");

    Texture2D* white = CreateBuiltinTexture2D(4, 4, kTexFormatRGBA32, SolidRGBA(255, 255, 255, 255), false);
    state.white = IDOf(white);
    if (white != nullptr)
        Bind(*white, "white");

    // One texture serves all these names, so a shader sampling a lightmap name reads zeros as long
    // as nothing else is bound there.
    Texture2D* black = CreateBuiltinTexture2D(4, 4, kTexFormatRGBA32, SolidRGBA(0, 0, 0, 0), false);
    state.black = IDOf(black);
    if (black != nullptr)
        for (const char* name : {"black", "lightmap", "tovak_Lightmap", "tovak_LightmapInd", "tovak_LightmapThird"})
            Bind(*black, name);

    // The seed is fixed and the generator draws one number per pixel in row order, so a change of
    // the fill order changes the pattern.
    RandomGenerator random(0);
    // The low 23 bits times about 2^-23 give a fraction from 0 to 1, and that times 2 pi an angle.
    // The four channels hold the rotation matrix c, -s, s, c, packed into bytes: angle 0 gives
    // 255, 128, 128, 255.
    auto rotation = [&random](Texture2D&, std::uint8_t* pixel, int, int, int, int) {
        const float angle = static_cast<float>(random.Next() & 0x7FFFFF) * 1.192093e-7f * 6.2831855f;
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        pixel[0] = UnitToByte(c);
        pixel[1] = UnitToByte(-s);
        pixel[2] = UnitToByte(s);
        pixel[3] = UnitToByte(c);
    };
    if (Texture2D* rotations = CreateBuiltinTexture2D(16, 16, kTexFormatRGBA32, rotation, false))
        Bind(*rotations, "tovak_RandomRotation16");

    // The one texture in this function with mip maps, so its upload goes through the other branch
    // of Upload.
    if (Texture2D* red = CreateBuiltinTexture2D(4, 4, kTexFormatRGBA32, SolidRGBA(255, 0, 0, 0), true))
        Bind(*red, "red");

    if (Texture2D* gray = CreateBuiltinTexture2D(4, 4, kTexFormatRGBA32, SolidRGBA(127, 127, 127, 127), false))
    {
        Bind(*gray, "gray");
        Bind(*gray, "grey");
    }

    // Relies on the width of 256: x then covers 0..255 and fits a byte. All four channels, alpha
    // included, get the same value.
    auto ramp = [](Texture2D&, std::uint8_t* pixel, int x, int, int, int) {
        std::memset(pixel, x, 4);
    };
    if (Texture2D* grayRamp = CreateBuiltinTexture2D(256, 2, kTexFormatRGBA32, ramp, false))
    {
        ClampAndApply(*grayRamp);
        Bind(*grayRamp, "grayscaleRamp");
        Bind(*grayRamp, "greyscaleRamp");
    }

    // Falls off with the squared distance from the centre texel, which needs no square root. At
    // (48, 32) dx is 0.5 and d is 0.25, giving 191; at the centre it is 255, and from radius 1
    // outwards 0.
    auto halo = [](Texture2D&, std::uint8_t* pixel, int x, int y, int width, int) {
        const float center = static_cast<float>(width / 2);
        const float dx = (static_cast<float>(x) - center) / center;
        const float dy = (static_cast<float>(y) - center) / center;
        const float d = dx * dx + dy * dy;
        *pixel = d > 1.0f ? 0 : static_cast<std::uint8_t>((1.0f - d) * 255.0f + 0.5f);
    };
    Texture2D* haloFalloff = CreateBuiltinTexture2D(64, 64, kTexFormatAlpha8, halo, false);
    if (haloFalloff != nullptr)
        ClampAndApply(*haloFalloff);
    state.haloFalloff = IDOf(haloFalloff);

    Texture2D* attenuation = nullptr;
    // Sixteen bits give the curve 65536 steps instead of 256, so they are preferred where the
    // device can sample them.
    if (caps.supportsTextureFormat[kTexFormat2BytesPerPixel])
    {
        // t runs from 0 to 1023/1024, so the curve's value at exactly 1 is not stored.
        auto wide = [](Texture2D&, std::uint8_t* pixel, int x, int, int width, int) {
            const float t = static_cast<float>(x) / static_cast<float>(width);
            const auto value = static_cast<std::uint16_t>(std::floor(LightAttenuateNormalized(t) * 65535.0f + 0.5f));
            // Copied as bytes because the pixel pointer is a byte pointer with no promise of
            // 16-bit alignment.
            std::memcpy(pixel, &value, sizeof value);
        };
        attenuation = CreateBuiltinTexture2D(1024, 1, kTexFormat2BytesPerPixel, wide, false);
    }
    else
    {
        auto narrow = [](Texture2D&, std::uint8_t* pixel, int x, int, int width, int) {
            const float t = static_cast<float>(x) / static_cast<float>(width);
            *pixel = static_cast<std::uint8_t>(std::floor(LightAttenuateNormalized(t) * 255.0f + 0.5f));
        };
        attenuation = CreateBuiltinTexture2D(1024, 1, kTexFormatAlpha8, narrow, false);
    }
    if (attenuation != nullptr)
        ClampAndApply(*attenuation);
    state.attenuation = IDOf(attenuation);

    if (Texture2D* default2D = CreateBuiltinTexture2D(16, 16, kTexFormatRGBA32, SolidRGBA(128, 128, 128, 128), false))
    {
        Texture::SetDefaultTextureID(2, default2D->GetTextureID());
        Texture::SetDefaultTextureID(5, default2D->GetTextureID());
    }

    // The trailing pack takes whatever coordinates follow the pixel, so one lambda fits both the
    // volume and the cube map helper.
    auto mid = [](std::uint8_t* pixel, auto...) { std::memset(pixel, 128, 4); };
    if (caps.has3DTexture)
        if (Texture3D* volume = CreateBuiltinTexture3D(1, 1, 1, kTexFormatRGBA32, mid))
            Texture::SetDefaultTextureID(3, volume->GetTextureID());
    if (caps.maxCubeMapSize > 0)
        if (Cubemap* cube = CreateBuiltinCubemap(1, kTexFormatRGBA32, mid))
            Texture::SetDefaultTextureID(4, cube->GetTextureID());
    if (caps.has3DTexture)
        CreateDitherMaskTexture();
}

void CleanupBuiltinTextures()
{
    BuiltinTextureState& state = State();
    // An ID whose object has already been destroyed finds nothing and is passed over, so no
    // texture is destroyed twice.
    for (int instanceID : state.created)
        if (Object* texture = FindObjectByInstanceId(instanceID))
            DestroySingleObject(texture);
    // Cleared for all dimensions, or the defaults would go on naming textures that were just
    // destroyed.
    for (int dimension = 1; dimension <= 5; ++dimension)
        Texture::SetDefaultTextureID(dimension, kNoTextureID);
    state = BuiltinTextureState();
}

Texture2D* GetWhiteTexture()
{
    return PPtrToObject<Texture2D>(State().white);
}

Texture2D* GetAttenuationTexture()
{
    return PPtrToObject<Texture2D>(State().attenuation);
}

Texture2D* GetHaloFalloffTexture()
{
    return PPtrToObject<Texture2D>(State().haloFalloff);
}

TextureID GetBlackTextureID()
{
    const Texture2D* black = PPtrToObject<Texture2D>(State().black);
    return black != nullptr ? black->GetTextureID() : kNoTextureID;
}

TextureID GetBuiltinDefaultTextureID(int dimension)
{
    if (dimension < 2 || dimension > 5)
        return kNoTextureID;
    return Texture::GetDefaultTextureID(dimension == 5 ? 2 : dimension);
}

// Wraps the shorter callback in the generator signature used here. The texture joins the same
// created list, so the caller must not hold the pointer across CleanupBuiltinTextures.
Texture2D* CreateBuiltinTexture(int width, int height, int format,
                                const std::function<void(std::uint8_t* pixel, int x, int y)>& fill)
{
    return CreateBuiltinTexture2D(
        width, height, format, [&fill](Texture2D&, std::uint8_t* pixel, int x, int y, int, int) { fill(pixel, x, y); },
        false);
}
