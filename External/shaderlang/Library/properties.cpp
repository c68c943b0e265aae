/*
 * Stores shader values in maps keyed by name and keeps each texture entry in step with its two
 * companion vectors. A texture setter finds or creates the entry, changes its TexEnv first, then
 * copies the result into the "_ST" and "_TexelSize" vectors, so code that reads plain vectors sees
 * the same placement. The companions are pointers into this sheet's own vector map, or an index
 * into the current device's built-in values, so copying a sheet has to rebuild them instead of
 * copying the pointers.
 */
#include "External/shaderlang/Library/properties.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Shaders/BuiltinShaderParamNames.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <string>

namespace ShaderLang
{
namespace
{
const char* const kPropertiesSourceFile = "properties";

const Vector4f kDefaultScaleOffset(1.0f, 1.0f, 0.0f, 0.0f);
const Vector4f kDefaultTexelSize(1.0f, 1.0f, 1.0f, 1.0f);

// Gives null outside 0..3, so a caller that dereferences the result has to check the range first.
float* VectorComponent(Vector4f& v, int component)
{
    switch (component)
    {
    case 0:
        return &v.x;
    case 1:
        return &v.y;
    case 2:
        return &v.z;
    case 3:
        return &v.w;
    default:
        return nullptr;
    }
}
} // namespace

PropertySheet::PropertySheet(const PropertySheet& other)
    : ThreadSharedObject(other)
    , m_Floats(other.m_Floats)
    , m_Vectors(other.m_Vectors)
    , m_Matrices(other.m_Matrices)
    , m_ColorNames(other.m_ColorNames)
{
    // m_Vectors is already copied here, so SetupCompanions finds the copied "_ST" and "_TexelSize"
    // vectors and points at them rather than inserting defaults.
    for (const auto& [name, source] : other.m_TexEnvs)
    {
        TexEntry& entry = m_TexEnvs[name];
        // The TexEnv copy constructor does not carry over the owner or the scale-and-offset
        // pointer, so both are set again for this sheet. An entry without an environment gets a
        // fresh one, which keeps texEnv non-null for the setters.
        entry.texEnv = source.texEnv ? std::make_unique<TexEnv>(*source.texEnv) : std::make_unique<TexEnv>();
        entry.texEnv->SetOwner(this);
        // The companions of the copy live in this sheet; the source's are only read.
        SetupCompanions(entry, name);
        if (entry.scaleOffset != nullptr && source.scaleOffset != nullptr)
            *entry.scaleOffset = *source.scaleOffset;
        if (entry.texelSize != nullptr && source.texelSize != nullptr)
            *entry.texelSize = *source.texelSize;
        // A built-in slot is the device's, the same for both.
        // The copied environment stays in its texture's user list; when the source kept its
        // "_ST" up to date with the texture's UV scale, the copy keeps its own up to date.
        if (source.texEnv && source.texEnv->GetScaleOffsetValue() != nullptr)
            entry.texEnv->SetScaleOffsetValue(entry.scaleOffset);
    }
}

PropertySheet::~PropertySheet()
{
    // Deleting an environment unlinks it from its texture's list.
    for (auto& [name, entry] : m_TexEnvs)
        entry.texEnv.reset();
}

bool PropertySheet::SetVector(FastPropertyName name, const Vector4f& value)
{
    // An existing value is overwritten in its node, so a companion pointer to this vector stays
    // valid and sees the new value.
    const auto [it, inserted] = m_Vectors.insert_or_assign(name, value);
    return inserted;
}

void PropertySheet::SetVectorComponent(FastPropertyName name, int component, float value)
{
    if (component < 0 || component > 3)
        return;
    // Looked up only after the range check, because the lookup inserts a missing vector and a bad
    // component must not leave one behind.
    Vector4f& vector = m_Vectors[name];
    *VectorComponent(vector, component) = value;
}

bool PropertySheet::SetMatrix(FastPropertyName name, const float matrix[16])
{
    const auto [it, inserted] = m_Matrices.try_emplace(name);
    for (int i = 0; i < 16; ++i)
        it->second.m_Data[i] = matrix[i];
    return inserted;
}

bool PropertySheet::HasProperty(FastPropertyName name) const
{
    // Companions are ordinary vectors, so once a texture entry "_A" exists "_A_ST" is found too. A
    // name that was only marked as a colour is not.
    return m_Floats.count(name) != 0 || m_Vectors.count(name) != 0 || m_Matrices.count(name) != 0 ||
           m_TexEnvs.count(name) != 0;
}

PropertySheet::TexEntry& PropertySheet::GetOrCreateTexEntry(FastPropertyName name)
{
    // One lookup serves both cases: an existing entry comes back untouched, and only a new one
    // gets its environment, owner and companions.
    const auto [it, inserted] = m_TexEnvs.try_emplace(name);
    TexEntry& entry = it->second;
    if (inserted)
    {
        entry.texEnv = std::make_unique<TexEnv>();
        entry.texEnv->SetOwner(this);
        SetupCompanions(entry, name);
    }
    return entry;
}

// The built-in slot is looked up again on each call, so the pointer should be used at once and not
// stored. Entries of different sheets with the same index share that slot, and the last write
// wins.
Vector4f* PropertySheet::TexelSizeSlot(const TexEntry& entry)
{
    if (entry.texelSize != nullptr)
        return entry.texelSize;
    if (entry.texelSizeBuiltin < 0 || !IsGfxDevice())
        return nullptr;
    return &GetGfxDevice().GetBuiltinParamValues().vectors[entry.texelSizeBuiltin];
}

Vector4f* PropertySheet::CompanionSlot(FastPropertyName name, const char* suffix, const Vector4f& initial,
                                       int* builtin)
{
    // For example, "_MainTex" with "_ST" gives "_MainTex_ST". A vector already stored under that
    // name keeps its value here, though binding a texture later overwrites it.
    const std::string text = std::string(name.GetName()) + suffix;
    if (builtin != nullptr && BuiltinShaderParamNames::FindVector(text.c_str(), *builtin))
        return nullptr;
    FastPropertyName companion;
    companion.Init(text.c_str());
    return &m_Vectors.try_emplace(companion, initial).first->second;
}

void PropertySheet::SetupCompanions(TexEntry& entry, FastPropertyName name)
{
    if (entry.scaleOffset == nullptr)
        entry.scaleOffset = CompanionSlot(name, "_ST", kDefaultScaleOffset, nullptr);
    // With a built-in index already recorded there is nothing to look up. CompanionSlot gives null
    // only when it found a built-in, so the index stored below is a real one.
    if (entry.texelSize == nullptr && entry.texelSizeBuiltin < 0)
    {
        int builtin = -1;
        entry.texelSize = CompanionSlot(name, "_TexelSize", kDefaultTexelSize, &builtin);
        if (entry.texelSize == nullptr)
            entry.texelSizeBuiltin = builtin;
    }
}

// Only the companions go back to their defaults. The environment keeps its own scale and offset,
// so binding a texture again brings them back into "_ST".
void PropertySheet::ResetCompanions(TexEntry& entry)
{
    if (entry.scaleOffset != nullptr)
        *entry.scaleOffset = kDefaultScaleOffset;
    if (Vector4f* texelSize = TexelSizeSlot(entry))
        *texelSize = kDefaultTexelSize;
}

void PropertySheet::UpdateCompanionsForTexture(FastPropertyName name, TexEntry& entry, Texture& texture)
{
    const TexEnv& texEnv = *entry.texEnv;
    if (entry.scaleOffset != nullptr)
        *entry.scaleOffset = Vector4f(texEnv.GetComponent(TexEnv::kScaleX) * texEnv.GetUVScaleX(),
                                      texEnv.GetComponent(TexEnv::kScaleY) * texEnv.GetUVScaleY(),
                                      texEnv.GetComponent(TexEnv::kOffsetX), texEnv.GetComponent(TexEnv::kOffsetY));
    if (Vector4f* texelSize = TexelSizeSlot(entry))
        *texelSize = Vector4f(texture.GetTexelWidth(), texture.GetTexelHeight(),
                              static_cast<float>(texture.GetGLWidth()), static_cast<float>(texture.GetGLHeight()));

    const int declared = texEnv.GetDeclaredDimension();
    const int dimension = texture.GetDimension();
    // 5 is "any" and accepts every texture. A mismatch is only logged and the texture stays bound;
    // this message adds the property name, which the environment does not know.
    if (declared != 5 && declared != dimension)
    {
        const std::string message =
            FormatString("Error assigning %s texture to %s texture property '%s': Dimensions must match",
                         GetTextureDimensionName(dimension), GetTextureDimensionName(declared), name.GetName());
        LogMessage(message.c_str(), 0, kPropertiesSourceFile, __LINE__, kLogModeError);
    }
}

void PropertySheet::SetTexture(FastPropertyName name, Texture* texture)
{
    TexEntry& entry = GetOrCreateTexEntry(name);
    if (texture == nullptr)
    {
        // ID 0 makes the environment fall back to its default texture. The null scale-and-offset
        // pointer stops a later SetUVScale from writing over the companions reset below.
        entry.texEnv->SetTexture(0, 0, nullptr, nullptr);
        ResetCompanions(entry);
        return;
    }
    SetupCompanions(entry, name);
    entry.texEnv->SetTexture(texture->GetTextureID(), texture->GetDimension(), texture, entry.scaleOffset);
    UpdateCompanionsForTexture(name, entry, *texture);
}

void PropertySheet::SetTextureWithPlacement(FastPropertyName name, Texture* texture, float scaleX, float scaleY,
                                            float offsetX, float offsetY, float pivotX, float pivotY,
                                            float rotation)
{
    // Without a texture the placement arguments are dropped, and the environment keeps the
    // placement it had.
    if (texture == nullptr)
    {
        SetTexture(name, nullptr);
        return;
    }
    TexEntry& entry = GetOrCreateTexEntry(name);
    SetupCompanions(entry, name);
    TexEnv& texEnv = *entry.texEnv;
    // The texture goes first because it brings the UV scale. The companions are written once,
    // after the whole placement is in, so "_ST" holds the final scale and offset.
    texEnv.SetTexture(texture->GetTextureID(), texture->GetDimension(), texture, entry.scaleOffset);
    texEnv.SetOffset(offsetX, offsetY);
    texEnv.SetScale(scaleX, scaleY);
    texEnv.SetPivot(pivotX, pivotY);
    texEnv.SetRotation(rotation);
    UpdateCompanionsForTexture(name, entry, *texture);
}

void PropertySheet::SetTextureScale(FastPropertyName name, float x, float y)
{
    TexEntry& entry = GetOrCreateTexEntry(name);
    entry.texEnv->SetScale(x, y);
    if (entry.scaleOffset != nullptr)
    {
        // "_ST" holds the scale times the texture's UV scale: 3 on a texture with UV scale 0.5 is
        // stored as 1.5, while the environment keeps 3.
        entry.scaleOffset->x = x * entry.texEnv->GetUVScaleX();
        entry.scaleOffset->y = y * entry.texEnv->GetUVScaleY();
    }
}

void PropertySheet::SetTextureOffset(FastPropertyName name, float x, float y)
{
    TexEntry& entry = GetOrCreateTexEntry(name);
    entry.texEnv->SetOffset(x, y);
    if (entry.scaleOffset != nullptr)
    {
        entry.scaleOffset->z = x;
        entry.scaleOffset->w = y;
    }
}

void PropertySheet::SetTextureRotation(FastPropertyName name, float degrees)
{
    // Rotation reaches drawing through the environment's matrix only; "_ST" has room for just
    // scale and offset, so no companion changes.
    GetOrCreateTexEntry(name).texEnv->SetRotation(degrees);
}

void PropertySheet::SetTexEnvComponent(FastPropertyName name, int index, float value)
{
    TexEntry& entry = GetOrCreateTexEntry(name);
    entry.texEnv->SetComponent(index, value);
    if (entry.scaleOffset == nullptr)
        return;
    // Mirrors just the four components that "_ST" holds. Pivot, rotation and out-of-range indexes
    // reach the default case, and SetComponent has already ignored the out-of-range ones.
    switch (index)
    {
    case TexEnv::kScaleX:
        entry.scaleOffset->x = value * entry.texEnv->GetUVScaleX();
        break;
    case TexEnv::kScaleY:
        entry.scaleOffset->y = value * entry.texEnv->GetUVScaleY();
        break;
    case TexEnv::kOffsetX:
        entry.scaleOffset->z = value;
        break;
    case TexEnv::kOffsetY:
        entry.scaleOffset->w = value;
        break;
    default:
        break;
    }
}

// Names found only in b are skipped, and t is not clamped. When destination is a, each write hits
// an existing key, so the loop's iterators stay valid. With a = 2, no value in b and t = 0.25 the
// result is 0.25 * 0 + 0.75 * 2 = 1.5.
void PropertySheet::Lerp(PropertySheet& destination, const PropertySheet& a, const PropertySheet& b, float t)
{
    for (const auto& [name, value] : a.m_Floats)
    {
        const float* other = b.FindFloat(name);
        const float bValue = other ? *other : 0.0f;
        destination.SetFloat(name, t * bValue + (1.0f - t) * value);
    }
    for (const auto& [name, value] : a.m_Vectors)
    {
        const Vector4f* other = b.FindVector(name);
        // Copied before SetVector runs, because other may point into destination.
        const Vector4f bValue = other ? *other : Vector4f();
        destination.SetVector(name, Vector4f(t * bValue.x + (1.0f - t) * value.x, t * bValue.y + (1.0f - t) * value.y,
                                             t * bValue.z + (1.0f - t) * value.z,
                                             t * bValue.w + (1.0f - t) * value.w));
    }
}

// Companions held here count as vectors: a sheet with one texture entry and both its companions
// gives 132 + 2 * 20 + 16 = 188.
int PropertySheet::GetMemorySize() const
{
    return 132 + 8 * static_cast<int>(m_Floats.size()) + 20 * static_cast<int>(m_Vectors.size()) +
           68 * static_cast<int>(m_Matrices.size()) + 16 * static_cast<int>(m_TexEnvs.size()) +
           8 * static_cast<int>(m_ColorNames.size());
}
} // namespace ShaderLang
