#pragma once

#include "Runtime/GfxDevice/TextureID.h"
#include "Runtime/Utilities/LinkedList.h"

namespace ShaderLang
{
class TexEnv;
}

// What the shader library needs of a texture: its device name, dimension and sizes, the UV
// scale and mip bias that texture environments copy, and the list of environments that show
// it, which hear about changes of those two. The concrete texture classes fill the sizes.
class Texture
{
public:
    using TexEnvList = LinkedList<ShaderLang::TexEnv>;

    Texture() = default;
    // Unlinks every environment still showing the texture, so none keeps a dangling link.
    virtual ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // 2 for 2D and render textures, 3 for 3D textures, 4 for cube maps.
    virtual int GetDimension() const = 0;
    virtual int GetGLWidth() const = 0;
    virtual int GetGLHeight() const = 0;

    TextureID GetTextureID() const { return m_TexID; }
    float GetTexelWidth() const { return m_TexelWidth; }
    float GetTexelHeight() const { return m_TexelHeight; }
    float GetUVScaleX() const { return m_UVScaleX; }
    float GetUVScaleY() const { return m_UVScaleY; }
    float GetMipBias() const { return m_MipBias; }
    int GetFilterMode() const { return m_FilterMode; }

    // Both pass the new values on to every environment in the user list.
    void SetUVScale(float x, float y);
    void SetMipBias(float bias);

    // 0 point, 1 bilinear, 2 trilinear. Handing the mode to the device joins with the texture
    // settings record.
    void SetFilterMode(int mode) { m_FilterMode = mode; }
    // Negative texel height for a flipped image, unless the device samples render textures
    // without a vertical flip (then the sign never changes).
    void SetTexelSizeYFlipped(bool flipped);

    // Appends an environment's link, taking it out of any other texture's list.
    void AddTexEnvUser(TexEnvList::Element& link) { m_TexEnvUsers.PushBack(link); }
    TexEnvList& GetTexEnvUsers() { return m_TexEnvUsers; }

    // The engine's built-in texture of a dimension (1 to 5), bound where an environment has
    // none; 0 until the texture code registers them.
    static TextureID GetDefaultTextureID(int dimension);
    static void SetDefaultTextureID(int dimension, TextureID texture);

protected:
    void SetTextureID(TextureID texture) { m_TexID = texture; }
    // 1 / width and 1 / height of the image.
    void SetTexelSize(float width, float height)
    {
        m_TexelWidth = width;
        m_TexelHeight = height;
    }

private:
    TextureID m_TexID = kNoTextureID;
    float m_TexelWidth = 1.0f;
    float m_TexelHeight = 1.0f;
    float m_UVScaleX = 1.0f;
    float m_UVScaleY = 1.0f;
    float m_MipBias = 0.0f;
    int m_FilterMode = 1;
    TexEnvList m_TexEnvUsers;
};
