#pragma once

#include "External/shaderlang/Library/ThreadSharedObject.h"
#include "External/shaderlang/Library/texenv.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <map>
#include <memory>
#include <set>

class Texture;

namespace Tovak
{
class Material;
}

namespace ShaderLang
{
// Shader property values by name: floats, vectors (colours among them), matrices and texture
// environments. Every map is ordered by the signed name ID. Map nodes never move, which the
// texture entries rely on: their companion pointers point at vectors stored here, and entries
// are never erased while the sheet lives.
class PropertySheet : public ThreadSharedObject
{
public:
    struct TexEntry
    {
        std::unique_ptr<TexEnv> texEnv;
        Vector4f* scaleOffset = nullptr; // the "_ST" companion
        Vector4f* texelSize = nullptr;   // the "_TexelSize" companion, when this sheet holds it
        // Otherwise the index of the device's built-in slot it is. An index, not a pointer: the
        // global sheet outlives a device replaced under it.
        int texelSizeBuiltin = -1;
    };
    // The entry's texel-size vector: this sheet's, or the current device's built-in slot (null
    // without a device).
    static Vector4f* TexelSizeSlot(const TexEntry& entry);

    using Floats = std::map<FastPropertyName, float>;
    using Vectors = std::map<FastPropertyName, Vector4f>;
    using Matrices = std::map<FastPropertyName, Matrix4x4f>;
    using TexEnvs = std::map<FastPropertyName, TexEntry>;
    using ColorNames = std::set<FastPropertyName>;

    PropertySheet() = default;
    // Every texture entry of the copy gets its own environment and companions in this sheet,
    // holding the source companions' values. The owner is none.
    PropertySheet(const PropertySheet& other);
    PropertySheet& operator=(const PropertySheet&) = delete;
    // Takes every environment out of its texture's user list before deleting it.
    ~PropertySheet() override;

    void SetFloat(FastPropertyName name, float value) { m_Floats[name] = value; }
    // True when a new entry was inserted.
    bool SetVector(FastPropertyName name, const Vector4f& value);
    bool SetVector(FastPropertyName name, float x, float y, float z, float w)
    {
        return SetVector(name, Vector4f(x, y, z, w));
    }
    // A missing vector is inserted as zeros except for that component; components outside
    // 0..3 are ignored.
    void SetVectorComponent(FastPropertyName name, int component, float value);
    bool SetMatrix(FastPropertyName name, const float matrix[16]);

    void MarkAsColor(FastPropertyName name) { m_ColorNames.insert(name); }
    bool IsColor(FastPropertyName name) const { return m_ColorNames.count(name) != 0; }
    // This sheet only, not the global one.
    bool HasProperty(FastPropertyName name) const;

    // Inline: the drawing lookups run these for every property of every draw.
    const float* FindFloat(FastPropertyName name) const
    {
        const Floats::const_iterator it = m_Floats.find(name);
        return it != m_Floats.end() ? &it->second : nullptr;
    }
    const Vector4f* FindVector(FastPropertyName name) const
    {
        const Vectors::const_iterator it = m_Vectors.find(name);
        return it != m_Vectors.end() ? &it->second : nullptr;
    }
    const Matrix4x4f* FindMatrix(FastPropertyName name) const
    {
        const Matrices::const_iterator it = m_Matrices.find(name);
        return it != m_Matrices.end() ? &it->second : nullptr;
    }
    TexEnv* FindTexEnv(FastPropertyName name) const
    {
        const TexEnvs::const_iterator it = m_TexEnvs.find(name);
        return it != m_TexEnvs.end() ? it->second.texEnv.get() : nullptr;
    }
    const TexEntry* FindTexEntry(FastPropertyName name) const
    {
        const TexEnvs::const_iterator it = m_TexEnvs.find(name);
        return it != m_TexEnvs.end() ? &it->second : nullptr;
    }

    // Creates a reset environment owned by this sheet, with its companions, when missing.
    TexEntry& GetOrCreateTexEntry(FastPropertyName name);
    // Points the entry's still-empty companions at sheet vectors of the name followed by "_ST"
    // / "_TexelSize", (1, 1, 0, 0) / (1, 1, 1, 1) inserted unless present; a "_TexelSize" that is
    // a device built-in names that slot instead (no built-in is a texture's "_ST").
    void SetupCompanions(TexEntry& entry, FastPropertyName name);

    // texture may be null (unbinds).
    void SetTexture(FastPropertyName name, Texture* texture);
    void SetTextureWithPlacement(FastPropertyName name, Texture* texture, float scaleX, float scaleY,
                                 float offsetX, float offsetY, float pivotX, float pivotY, float rotation);
    void SetTextureScale(FastPropertyName name, float x, float y);
    void SetTextureOffset(FastPropertyName name, float x, float y);
    void SetTextureRotation(FastPropertyName name, float degrees);
    void SetTexEnvComponent(FastPropertyName name, int index, float value);

    // For every float and vector of a: t * b's value (zeros when b lacks it) + (1 - t) * a's.
    // Matrices and textures are left alone. destination may be a or b.
    static void Lerp(PropertySheet& destination, const PropertySheet& a, const PropertySheet& b, float t);

    // An estimate for the memory statistics.
    int GetMemorySize() const;

    Tovak::Material* GetOwner() const { return m_Owner; }
    void SetOwner(Tovak::Material* owner) { m_Owner = owner; }

    const Floats& GetFloats() const { return m_Floats; }
    const Vectors& GetVectors() const { return m_Vectors; }
    const Matrices& GetMatrices() const { return m_Matrices; }
    const TexEnvs& GetTexEnvs() const { return m_TexEnvs; }
    const ColorNames& GetColorNames() const { return m_ColorNames; }

private:
    // Writes the texture's scale-and-offset and texel size into the companions and reports a
    // dimension mismatch (steps after the environment took the texture).
    void UpdateCompanionsForTexture(FastPropertyName name, TexEntry& entry, Texture& texture);
    void ResetCompanions(TexEntry& entry);
    // The sheet vector of name + suffix, inserted as initial unless present; when builtin is
    // given and name + suffix is a device built-in, null with the built-in's index there.
    Vector4f* CompanionSlot(FastPropertyName name, const char* suffix, const Vector4f& initial, int* builtin);

    Floats m_Floats;
    Vectors m_Vectors;
    Matrices m_Matrices;
    TexEnvs m_TexEnvs;
    ColorNames m_ColorNames;
    Tovak::Material* m_Owner = nullptr;
};
} // namespace ShaderLang
