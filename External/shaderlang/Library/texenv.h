#pragma once

#include "Runtime/GfxDevice/TextureID.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>

class Texture;

namespace ShaderLang
{
class PropertySheet;
struct ParserTextureDefault;

// Display names of texture dimensions 0 to 5 ("NONE" ... "any"); "NONE" outside that range.
const char* GetTextureDimensionName(int dimension);

// What a device receives to bind one texture unit.
struct TexEnvBinding
{
    TextureID textureID = 0;
    std::uint32_t unit = 0;
    float mipBias = 0.0f;
    std::uint8_t dimensionAndTexGen = 0; // dimension in the low nibble, texgen mode in the high
    std::uint8_t flags = 0;              // bit 0: the matrix is the identity
    std::uint8_t padding[2] = {};
    Matrix4x4f matrix = ZeroMatrix();

    int GetDimension() const { return dimensionAndTexGen & 0x0F; }
    int GetTexGenMode() const { return dimensionAndTexGen >> 4; }
    bool IsIdentity() const { return (flags & 1) != 0; }

private:
    static Matrix4x4f ZeroMatrix()
    {
        Matrix4x4f m;
        m.SetZero();
        return m;
    }
};

// The runtime state of one texture property: the texture bound to it (or the default texture
// its name stands for), its placement (scale, offset, pivot, rotation) and the texture matrix
// derived from it, and the texgen mode handed to the device.
class TexEnv
{
public:
    enum Component
    {
        kScaleX = 0,
        kScaleY,
        kOffsetX,
        kOffsetY,
        kPivotX,
        kPivotY,
        kRotation,
        kComponentCount
    };

    TexEnv();
    // From a Properties-block default: its names are registered, both dimensions and the
    // texgen mode taken over.
    explicit TexEnv(const ParserTextureDefault& parsed);
    // Everything but the owner and the "_ST" pointer; the copy shows the same texture as the
    // source and sits next to it in that texture's user list.
    TexEnv(const TexEnv& other);
    TexEnv& operator=(const TexEnv&) = delete;
    ~TexEnv() = default;

    // texture may be null; then the environment leaves its texture's user list, so that
    // texture no longer rewrites this property's UV scale.
    void SetTexture(TextureID textureID, int dimension, Texture* texture, Vector4f* scaleOffset);

    void SetScale(float x, float y);
    void SetOffset(float x, float y);
    void SetPivot(float x, float y);
    void SetRotation(float degrees);
    // One of the seven placement floats by index (0..6); other indices are ignored.
    void SetComponent(int index, float value);
    // A matrix of its own: no matrix property, not the identity.
    void SetMatrix(const float matrix[16]);
    // Identity matrix, scale (1, 1), offset 0.
    void ResetTransform();
    void SetTexGenMode(int mode) { m_TexGenMode = mode; }
    // Called by the texture when these change.
    void SetUVScale(float x, float y);
    void SetMipBias(float bias) { m_MipBias = bias; }

    // 3D needs 3D-texture support and cube maps cube-map support; every other value is fine.
    static bool IsDimensionSupported(int dimension);

    // Fills record for the unit (a texture ID in use of 0 takes the engine's default texture
    // of the declared dimension).
    void PrepareBinding(int unit, const PropertySheet* sheet, TexEnvBinding& record);
    static void ApplyBinding(int unit, const TexEnvBinding& record);

    int GetBoundDimension() const { return m_BoundDimension; }
    int GetDeclaredDimension() const { return m_DeclaredDimension; }
    void SetDeclaredDimension(int dimension) { m_DeclaredDimension = dimension; }
    TextureID GetBoundTextureID() const { return m_BoundTextureID; }
    TextureID GetTextureID() const { return m_TextureID; }
    bool IsInTextureList() const { return m_TextureLink.IsInList(); }
    PropertySheet* GetOwner() const { return m_Owner; }
    void SetOwner(PropertySheet* owner) { m_Owner = owner; }
    Vector4f* GetScaleOffsetValue() const { return m_ScaleOffset; }
    void SetScaleOffsetValue(Vector4f* scaleOffset) { m_ScaleOffset = scaleOffset; }
    float GetUVScaleX() const { return m_UVScaleX; }
    float GetUVScaleY() const { return m_UVScaleY; }
    float GetMipBias() const { return m_MipBias; }
    const Matrix4x4f& GetMatrix() const { return m_Matrix; }
    int GetMatrixName() const { return m_MatrixName; }
    void SetMatrixName(int name) { m_MatrixName = name; }
    float GetComponent(int index) const { return index >= 0 && index < kComponentCount ? m_Placement[index] : 0.0f; }
    bool IsIdentityMatrix() const { return m_IdentityMatrix != 0; }
    void SetIdentityMatrix(bool identity) { m_IdentityMatrix = identity ? 1 : 0; }
    int GetTexGenMode() const { return m_TexGenMode; }
    int GetDefaultTextureName() const { return m_DefaultTextureName; }

private:
    void RecomputeMatrix();

    int m_BoundDimension = 0;
    int m_DeclaredDimension = 5;
    TextureID m_BoundTextureID = 0;
    TextureID m_TextureID = 0; // in use: the bound one, else the default texture's
    // Mutable: a copy joins the list next to its (const) source.
    mutable LinkedListElement<TexEnv> m_TextureLink{this};
    PropertySheet* m_Owner = nullptr;
    Vector4f* m_ScaleOffset = nullptr; // the owner's "_ST" companion
    float m_UVScaleX = 1.0f;
    float m_UVScaleY = 1.0f;
    float m_MipBias = 0.0f;
    Matrix4x4f m_Matrix;
    int m_MatrixName = -1;
    float m_Placement[kComponentCount] = {1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    std::uint8_t m_IdentityMatrix = 1;
    int m_TexGenMode = 0;
    int m_DefaultTextureName = -1;
};
} // namespace ShaderLang
