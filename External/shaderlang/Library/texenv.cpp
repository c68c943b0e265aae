/*
 * Keeps the state of one texture slot and turns it into a record the device can apply. Setters
 * store scale, offset, pivot and rotation and rebuild the texture matrix at once, while the
 * texture's UV scale is kept apart and multiplied in only when a binding is prepared.
 * PrepareBinding settles the final texture, matrix and flags in a TexEnvBinding, and ApplyBinding
 * then needs only that record. While a texture is bound the environment sits in its user list, and
 * m_ScaleOffset may point at the sheet's "_ST" vector, which SetUVScale updates.
 */
#include "External/shaderlang/Library/texenv.h"

#include "External/shaderlang/Library/PropertyValues.h"
#include "External/shaderlang/Library/ShaderLibrary.h"
#include "External/shaderlang/Library/properties.h"
#include "External/shaderlang/ParserShader.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace ShaderLang
{
namespace
{
const char* const kTexEnvSourceFile = "texenv";

constexpr float kPlacementEpsilon = 1e-6f;

// Turns empty text into -1, which the rest of the code reads as "no name".
int RegisterName(const std::string& text)
{
    if (text.empty())
        return -1;
    FastPropertyName name;
    name.Init(text.c_str());
    return name.index;
}

// The texture ID in use that a default texture name stands for: a built-in texture
// environment of the device, else the global sheet's environment of that name.
TextureID DefaultTextureIDForName(int name)
{
    // Has to come before the category test: -1 has all bits set and would pass for an ID with
    // category bits.
    if (name == -1)
        return 0;
    const std::uint32_t bits = static_cast<std::uint32_t>(name);
    if ((bits & FastPropertyName::kCategoryMask) != 0)
    {
        // The low bits index the device's built-in table. Another category, an index past the
        // table or a missing device all give 0, meaning no texture.
        const std::uint32_t index = bits & ~FastPropertyName::kCategoryMask;
        if ((bits & FastPropertyName::kCategoryMask) != FastPropertyName::kBuiltinTexEnv ||
            index >= static_cast<std::uint32_t>(kBuiltinTexEnvParamCount) || !IsGfxDevice())
            return 0;
        return GetGfxDevice().GetBuiltinParamValues().texEnvs[index].GetTextureID();
    }
    if (GlobalShaderProperties == nullptr)
        return 0;
    const TexEnv* global = GlobalShaderProperties->FindTexEnv(FastPropertyName{name});
    return global ? global->GetTextureID() : 0;
}
} // namespace

const char* GetTextureDimensionName(int dimension)
{
    static const char* const kNames[] = {"NONE", "1D", "2D", "3D", "cubemap", "any"};
    // Numbers outside the table are reported as "NONE", so the result can always go into a
    // message.
    if (dimension < 0 || dimension > 5)
        return kNames[0];
    return kNames[dimension];
}

TexEnv::TexEnv() = default;

TexEnv::TexEnv(const ParserTextureDefault& parsed)
{
    m_DefaultTextureName = RegisterName(parsed.defaultTextureName);
    m_MatrixName = RegisterName(parsed.matrixName);
    // A named matrix gets its value only when a binding is prepared, so it can't be marked as
    // identity here. The default texture name is likewise only registered now and resolved in
    // SetTexture.
    m_IdentityMatrix = m_MatrixName == -1 ? 1 : 0;
    m_TexGenMode = parsed.texGenMode;
    m_BoundDimension = parsed.dimension;
    m_DeclaredDimension = parsed.dimension;
}

// The scale-and-offset pointer is left out because it points into the source's sheet; the copying
// sheet sets its own.
TexEnv::TexEnv(const TexEnv& other)
    : m_BoundDimension(other.m_BoundDimension)
    , m_DeclaredDimension(other.m_DeclaredDimension)
    , m_BoundTextureID(other.m_BoundTextureID)
    , m_TextureID(other.m_TextureID)
    , m_UVScaleX(other.m_UVScaleX)
    , m_UVScaleY(other.m_UVScaleY)
    , m_MipBias(other.m_MipBias)
    , m_Matrix(other.m_Matrix)
    , m_MatrixName(other.m_MatrixName)
    , m_IdentityMatrix(other.m_IdentityMatrix)
    , m_TexGenMode(other.m_TexGenMode)
    , m_DefaultTextureName(other.m_DefaultTextureName)
{
    for (int i = 0; i < kComponentCount; ++i)
        m_Placement[i] = other.m_Placement[i];
    // The copy joins the list its source is in, so the texture knows both as users. A source
    // without a texture leaves the copy unlinked.
    if (other.m_TextureLink.IsInList())
        LinkedList<TexEnv>::InsertBefore(other.m_TextureLink, m_TextureLink);
}

void TexEnv::SetTexture(TextureID textureID, int dimension, Texture* texture, Vector4f* scaleOffset)
{
    m_BoundTextureID = textureID;
    m_ScaleOffset = scaleOffset;
    // m_BoundTextureID keeps what the caller asked for, while m_TextureID is what gets drawn: for
    // ID 0, the default texture as it is at this moment, or 0 if there is none.
    m_TextureID = textureID != 0 ? textureID : DefaultTextureIDForName(m_DefaultTextureName);
    m_BoundDimension = dimension;
    // Neutral values first, so a null texture doesn't leave the previous one's UV scale and mip
    // bias behind.
    m_UVScaleX = 1.0f;
    m_UVScaleY = 1.0f;
    m_MipBias = 0.0f;

    if (texture == nullptr)
    {
        m_TextureLink.RemoveFromList();
        return;
    }
    m_UVScaleX = texture->GetUVScaleX();
    m_UVScaleY = texture->GetUVScaleY();
    m_MipBias = texture->GetMipBias();
    texture->AddTexEnvUser(m_TextureLink);
    const int textureDimension = texture->GetDimension();
    if (m_DeclaredDimension != 5 && m_DeclaredDimension != textureDimension)
    {
        const std::string message =
            FormatString("Error assigning %s texture to %s texture property: Dimensions must match",
                         GetTextureDimensionName(textureDimension), GetTextureDimensionName(m_DeclaredDimension));
        LogMessage(message.c_str(), 0, kTexEnvSourceFile, __LINE__, kLogModeError);
    }
}

void TexEnv::SetScale(float x, float y)
{
    // Both values must be near 1 to be snapped; (1, 2) is stored as given. The identity flag is
    // only ever cleared here, so going back to scale 1 leaves it at 0, which is still correct
    // because the matrix itself is then used.
    if (std::fabs(x - 1.0f) < kPlacementEpsilon && std::fabs(y - 1.0f) < kPlacementEpsilon)
    {
        m_Placement[kScaleX] = 1.0f;
        m_Placement[kScaleY] = 1.0f;
    }
    else
    {
        m_Placement[kScaleX] = x;
        m_Placement[kScaleY] = y;
        m_IdentityMatrix = 0;
    }
    RecomputeMatrix();
}

void TexEnv::SetOffset(float x, float y)
{
    if (std::fabs(x) < kPlacementEpsilon && std::fabs(y) < kPlacementEpsilon)
    {
        m_Placement[kOffsetX] = 0.0f;
        m_Placement[kOffsetY] = 0.0f;
    }
    else
    {
        m_Placement[kOffsetX] = x;
        m_Placement[kOffsetY] = y;
        m_IdentityMatrix = 0;
    }
    RecomputeMatrix();
}

void TexEnv::SetPivot(float x, float y)
{
    // The identity flag can stay as it is: with scale 1 and no rotation the pivot cancels out of
    // the matrix, since px + ox - px leaves just the offset.
    m_Placement[kPivotX] = x;
    m_Placement[kPivotY] = y;
    RecomputeMatrix();
}

void TexEnv::SetRotation(float degrees)
{
    m_Placement[kRotation] = degrees;
    if (std::fabs(degrees) >= kPlacementEpsilon)
        m_IdentityMatrix = 0;
    RecomputeMatrix();
}

void TexEnv::SetComponent(int index, float value)
{
    if (index < 0 || index >= kComponentCount)
        return;
    // Stored without the snapping of SetScale and SetOffset, and the identity flag is cleared even
    // for a default value.
    m_Placement[index] = value;
    m_IdentityMatrix = 0;
    RecomputeMatrix();
}

void TexEnv::SetMatrix(const float matrix[16])
{
    // Replaces the matrix built from the placement and drops a named one. The placement values
    // stay, so the next placement setter rebuilds the matrix from them and this one is lost.
    for (int i = 0; i < 16; ++i)
        m_Matrix.m_Data[i] = matrix[i];
    m_MatrixName = -1;
    m_IdentityMatrix = 0;
}

void TexEnv::ResetTransform()
{
    m_Placement[kScaleX] = 1.0f;
    m_Placement[kScaleY] = 1.0f;
    m_Placement[kOffsetX] = 0.0f;
    m_Placement[kOffsetY] = 0.0f;
    m_Matrix.SetIdentity();
    m_MatrixName = -1;
    // The placement setters can only clear this flag; here the matrix is known to be identity and
    // has no name, so it may be set again.
    m_IdentityMatrix = 1;
}

// Scale 2 with a new UV scale of 0.5 puts 1 into the sheet's vector. The matrix needs no rebuild,
// because PrepareBinding applies the UV scale itself.
void TexEnv::SetUVScale(float x, float y)
{
    m_UVScaleX = x;
    m_UVScaleY = y;
    if (m_ScaleOffset != nullptr)
    {
        m_ScaleOffset->x = m_Placement[kScaleX] * x;
        m_ScaleOffset->y = m_Placement[kScaleY] * y;
        m_ScaleOffset->z = m_Placement[kOffsetX];
        m_ScaleOffset->w = m_Placement[kOffsetY];
    }
}

// Scales and rotates about the pivot, then adds the offset. Elements 12 and 13 are the
// translation: with scale 2, pivot 0.5 and no rotation, m[12] = 0.5 - 0.5 * 2 = -0.5, so
// coordinate 0.5 maps to 2 * 0.5 - 0.5 = 0.5 and the pivot stays put.
void TexEnv::RecomputeMatrix()
{
    const float sx = m_Placement[kScaleX];
    const float sy = m_Placement[kScaleY];
    const float ox = m_Placement[kOffsetX];
    const float oy = m_Placement[kOffsetY];
    const float px = m_Placement[kPivotX];
    const float py = m_Placement[kPivotY];
    const float rotation = m_Placement[kRotation];
    float c = 1.0f;
    float s = 0.0f;
    if (rotation != 0.0f)
    {
        // Degrees to radians: 90 gives 0.25 * 2 * 3.1415927, about 1.5708.
        const float angle = rotation / 360.0f * 2.0f * 3.1415927f;
        c = std::cos(angle);
        s = std::sin(angle);
    }
    float* m = m_Matrix.m_Data;
    m[0] = sx * c;
    m[1] = -sx * s;
    m[2] = 0.0f;
    m[3] = 0.0f;
    m[4] = sy * s;
    m[5] = sy * c;
    m[6] = 0.0f;
    m[7] = 0.0f;
    m[8] = 0.0f;
    m[9] = 0.0f;
    m[10] = 1.0f;
    m[11] = 0.0f;
    m[12] = px + ox - px * sx * c - py * sy * s;
    m[13] = py + oy + px * sx * s - py * sy * c;
    m[14] = 0.0f;
    m[15] = 1.0f;
}

bool TexEnv::IsDimensionSupported(int dimension)
{
    // The capability record has no 3D-texture support: both GL devices refuse 3D uploads.
    if (dimension == 3)
        return false;
    // Cubemaps depend on the device's size limit. Other numbers, including unknown ones, count as
    // supported.
    if (dimension == 4)
        return GetGraphicsCaps().maxCubeMapSize > 0;
    return true;
}

void TexEnv::PrepareBinding(int unit, const PropertySheet* sheet, TexEnvBinding& record)
{
    record = TexEnvBinding();
    if (m_TextureID == 0)
    {
        // The fallback is stored in the environment, so later calls reuse it until SetTexture
        // chooses again.
        m_TextureID = Texture::GetDefaultTextureID(m_DeclaredDimension);
        if (m_BoundDimension == 0 || m_BoundDimension == 5)
            m_BoundDimension = 2;
    }
    record.textureID = m_TextureID;
    record.unit = static_cast<std::uint32_t>(unit);
    record.mipBias = m_MipBias;
    // The dimension goes in the low four bits and the texgen mode in the high four: values 2 and 1
    // pack to 0x12.
    record.dimensionAndTexGen = static_cast<std::uint8_t>(TextureDimensionFromNumber(m_BoundDimension) |
                                                          (TexGenModeFromNumber(m_TexGenMode) << 4));

    bool identity;
    if (m_MatrixName != -1)
    {
        // Fetched anew for each record, so a change of the property reaches the next one. Its
        // content is not inspected, hence never flagged as identity.
        record.matrix = GetMatrixProperty(sheet, FastPropertyName{m_MatrixName});
        identity = false;
    }
    else
    {
        record.matrix = m_Matrix;
        identity = m_IdentityMatrix != 0;
    }
    if (m_UVScaleX != 1.0f || m_UVScaleY != 1.0f)
    {
        // Works on the record's copy; scaling m_Matrix itself would compound with each call. The
        // first two elements of every column are scaled, translation included: 0.25 in m[12] with
        // UV scale 0.5 becomes 0.125.
        float* m = record.matrix.m_Data;
        for (int column = 0; column < 4; ++column)
        {
            m[4 * column] *= m_UVScaleX;
            m[4 * column + 1] *= m_UVScaleY;
        }
        identity = false;
    }
    record.flags = identity ? 1 : 0;
}

void TexEnv::ApplyBinding(int unit, const TexEnvBinding& record)
{
    GfxDevice& device = GetGfxDevice();
    // The record's nibbles can hold numbers the enumerations cannot.
    const TextureDimension dimension = TextureDimensionFromNumber(record.GetDimension());
    device.SetTexture(unit, record.textureID, dimension);
    // Only units 0 to 7 get a texture transform; others get just the texture and its bias.
    if (unit >= 0 && unit < 8)
        device.SetTextureTransform(unit, dimension, TexGenModeFromNumber(record.GetTexGenMode()),
                                   record.IsIdentity(), record.matrix);
    device.SetTextureBias(unit, record.mipBias);
}
} // namespace ShaderLang
