#pragma once

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>
#include <map>
#include <string>

class ChannelAssigns;
class Shader;
class Texture;

namespace ShaderLang
{
class PropertySheet;
}

namespace Tovak
{
// A material's stored texture environment; only texture, scale and offset are saved in files.
struct SavedTexEnv
{
    Vector2f scale{1.0f, 1.0f};
    Vector2f offset{0.0f, 0.0f};
    Vector2f pivot{0.0f, 0.0f};
    float rotation = 0.0f;
    // Resolved (loading on demand) whenever the sheet is built or the texture is asked for.
    PPtr<Texture> texture;
};

// The property values a material file stores.
struct SavedProperties
{
    std::map<FastPropertyName, SavedTexEnv> texEnvs;
    std::map<FastPropertyName, float> floats;
    // Vectors are saved here too.
    std::map<FastPropertyName, ColorRGBAf> colors;

    static const char* GetTypeString() { return "TovakPropertySheet"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A shader plus saved property values. Drawing uses a property sheet built on first need from
// the shader's defaults overwritten with the saved values.
class Material : public NamedObject
{
    DECLARE_OBJECT_CLASS(Material, NamedObject, 21)
    DECLARE_OBJECT_SERIALIZE()
public:
    static constexpr uint32_t kCustomQueueBit = 0x80000000u;
    static constexpr int kDefaultQueue = 2000;
    static constexpr int kBaseRuntimeMemorySize = 172;

    Material(MemoryLabel label, ObjectCreationMode mode);
    ~Material() override;

    void AfterLoad(int mode) override;
    void ResetDefaults() override;
    int GetRuntimeMemorySize() const override;

    // The shader, or the default shader when m_Shader does not resolve.
    Shader* GetShader();
    int GetShaderInstanceID() const { return m_Shader.GetInstanceID(); }
    void SetShader(Shader* shader);

    bool HasProperty(FastPropertyName name);
    float GetFloat(FastPropertyName name);
    ColorRGBAf GetColor(FastPropertyName name);
    Matrix4x4f GetMatrix(FastPropertyName name);
    // The texture of the saved environment; none when the name is not saved.
    Texture* GetTexture(FastPropertyName name);
    Vector2f GetTextureScale(FastPropertyName name);
    Vector2f GetTextureOffset(FastPropertyName name);
    Vector2f GetTexturePivot(FastPropertyName name);
    std::string GetTag(const std::string& tag, bool currentSubShaderOnly, const std::string& defaultValue);
    int GetPassCount();

    // Saved values change only for names the material already saves.
    void SetFloat(FastPropertyName name, float value);
    void SetColor(FastPropertyName name, const ColorRGBAf& color);
    void SetColorComponent(FastPropertyName name, int component, float value);
    void SetTexture(FastPropertyName name, Texture* texture);
    void SetTextureScale(FastPropertyName name, float x, float y);
    void SetTextureOffset(FastPropertyName name, float x, float y);
    void SetTextureRotation(FastPropertyName name, float degrees);
    void SetTexEnvComponent(FastPropertyName name, int index, float value);
    // Sheet only: matrices are never saved.
    void SetMatrix(FastPropertyName name, const Matrix4x4f& matrix);

    // Applies a pass of the shader to the device; null, with nothing applied, for indexes
    // outside the shader or a shader whose parse is pending.
    const ChannelAssigns* SetPass(int passIndex, int subShaderIndex = 0);
    const ChannelAssigns* SetPassWithShader(int passIndex, Shader* shader, int subShaderIndex);

    // Bit 31 marks a custom queue.
    uint32_t GetRenderQueue() const { return m_RenderQueue; }
    void SetRenderQueue(uint32_t queue) { m_RenderQueue = queue; }
    void SetCustomRenderQueue(int queue) { m_RenderQueue = static_cast<uint32_t>(queue) | kCustomQueueBit; }
    bool HasCustomRenderQueue() const { return (m_RenderQueue & kCustomQueueBit) != 0; }
    // A loaded material learns its shader's queue when its runtime values are built: asked
    // before its first pass, it would report the default queue and draw in the wrong pass.
    int GetActualRenderQueue()
    {
        EnsurePropertiesExist();
        return static_cast<int>(m_RenderQueue & ~kCustomQueueBit);
    }
    // The shader's queue, unless the queue is custom.
    void SetQueueFromShader(int queue);

    int GetOwner() const { return m_Owner; }
    bool HasPropertySheet() const { return m_Properties != nullptr; }
    // Builds it first when needed.
    ShaderLang::PropertySheet& GetProperties();
    SavedProperties& GetSavedProperties() { return m_SavedProperties; }
    const SavedProperties& GetSavedProperties() const { return m_SavedProperties; }
    bool IsShaderUser() const { return m_ShaderUserLink.IsInList(); }

    void BuildProperties();
    void ApplySavedProperties();
    // Adds the names of the default sheet the saved maps lack; never overwrites.
    void AddNewShaderProperties(const ShaderLang::PropertySheet& defaults);
    void CopyPropertiesFromMaterial(Material& other);

    static Material* CreateMaterialFromShader(Shader* shader, int hideFlags);
    static Material* CreateMaterialFromText(const char* text, int hideFlags);
    static Material* CreateCopy(Material& source, int hideFlags);
    // The renderer's own instance of a material (Default-Diffuse when none); itself when it
    // already belongs to the renderer.
    static Material* GetInstantiated(Material* material, Object* owner, bool allowInEditMode);
    // Reset with the default shader's defaults, hide flags 13, kept for the run.
    static Material* GetDefaultMaterial();

private:
    void ReleaseProperties();
    void EnsurePropertiesExist()
    {
        if (m_Properties == nullptr)
            BuildProperties();
    }
    static Material* NewMaterial(int hideFlags);
    // The saved texture entry of the property; null when the material saves none under it.
    SavedTexEnv* FindSavedTexEnv(FastPropertyName name);

    PPtr<Shader> m_Shader;
    ShaderLang::PropertySheet* m_Properties = nullptr;
    int m_Owner = 0;
    uint32_t m_RenderQueue = kDefaultQueue;
    SavedProperties m_SavedProperties;
    LinkedListElement<Material> m_ShaderUserLink{this};
};
} // namespace Tovak

// The built-in material of that name from the default resources; null until the resource
// manager installs its lookup.
using BuiltinMaterialLookup = Tovak::Material* (*)(const char* name);
void SetBuiltinMaterialLookup(BuiltinMaterialLookup lookup);
Tovak::Material* GetBuiltinMaterial(const char* name);

void RegisterMaterialClass();
void RegisterMaterialCallbacks();
