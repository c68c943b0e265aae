#pragma once

#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Utilities/LinkedList.h"

#include <string>
#include <string_view>

namespace ShaderLang
{
class IntShader;
class Pass;
class PropertySheet;
}
namespace Tovak
{
class Material;
}
class ChannelAssigns;

// A shader source text and, once parsed, its runtime shader. Text that cannot be used draws
// with the shared built-in default shader (magenta), which no asset owns.
class Shader : public TextAsset
{
    DECLARE_OBJECT_CLASS(Shader, TextAsset, 48)
    DECLARE_OBJECT_SERIALIZE()
public:
    Shader(MemoryLabel label, ObjectCreationMode mode);
    ~Shader() override;

    // Drops the shared default so the main thread parses the loaded text.
    void AfterLoadOnLoadingThread() override;
    void AfterLoad(int mode) override;
    // The name written in the shader text.
    const char* GetName() const override { return m_ShaderName.c_str(); }
    const LabelledString& GetScriptClassName() const override { return m_ShaderName; }

    using TextAsset::SetScript;
    // Stores and parses the text; true when it gave a shader of its own.
    bool SetScript(std::string_view script);
    bool SetScriptText(std::string_view script) override { return SetScript(script); }

    // Parses the text, replacing the current runtime shader; falls back to the shared default.
    void Parse(std::string_view text);
    // Render-path choice, queue and the shadow passes of the parsed shader.
    void PostParse();
    bool IsParsePending() const { return m_ParsePending; }

    bool IsSupported() const;
    // The runtime shader: its own, the shared default, or null while a parse is pending.
    ShaderLang::IntShader* GetShaderLangShader() const { return m_Shader; }
    // The passes of the first subshader that have valid state; 0 without a parsed shader.
    int GetFirstSubShaderPassCount() const;
    ShaderLang::Pass* GetShadowCasterPass() const { return m_ShadowCasterPass; }
    ShaderLang::Pass* GetShadowCollectorPass() const { return m_ShadowCollectorPass; }

    void AddUser(LinkedListElement<Tovak::Material>& user) { m_Users.PushBack(user); }
    LinkedList<Tovak::Material>& GetUsers() { return m_Users; }

    // Null while a parse is pending; the caller owns the reference.
    ShaderLang::PropertySheet* CreatePropertySheet() const;
    // Null for indexes outside the shader's lists.
    const ChannelAssigns* ApplyPass(int subShaderIndex, int passIndex, const ShaderLang::PropertySheet* sheet);
    int FindSubShaderWithTag(int tagID, int valueID) const;
    // The render queue of the parsed shader (2000 while a parse is pending).
    int GetQueue() const;

    int GetMaximumLOD() const;
    void SetMaximumLOD(int lod);
    static int GetGlobalMaximumLOD();
    static void SetGlobalMaximumLOD(int lod);

    // The default shader object: created on first use, hide flags 13, kept for the run.
    static Shader* GetDefault();
    // The shared default runtime shader, built on first need (InitShaderLang first).
    static ShaderLang::IntShader* GetSharedDefaultShader();
    // Start-up: builds the shared default on the main thread before any loading thread runs.
    static void InitializeSharedDefault();
    // Device reload: every shader with a shader of its own parses its text again.
    static void ReloadAll();
    // Shutdown: the shared default, then the shader library.
    static void Cleanup();
    // The device's renderer type, or the ES 2.0 type when there is no device.
    static int GetRendererType();

private:
    void RefreshUsersQueue();
    void DestroyOwnShader();

    ShaderLang::IntShader* m_Shader = nullptr;
    ShaderLang::Pass* m_ShadowCasterPass = nullptr;
    ShaderLang::Pass* m_ShadowCollectorPass = nullptr;
    LinkedList<Tovak::Material> m_Users;
    LabelledString m_ShaderName;
    bool m_ParsePending = false;
};

// Program source text, only stored.
class CGProgram : public TextAsset
{
    DECLARE_OBJECT_CLASS(CGProgram, TextAsset, 109)
    DECLARE_OBJECT_SERIALIZE()
public:
    CGProgram(MemoryLabel label, ObjectCreationMode mode);

    const LabelledString& GetScriptClassName() const override { return m_ClassName; }

private:
    LabelledString m_Source;
    LabelledString m_ClassName;
};

// The shader of a persistent pointer, or null (loading it on demand).
Shader* DereferenceShaderPPtr(int instanceID);

void RegisterShaderClass();
void RegisterShaderCallbacks();
void RegisterCGProgramClass();
void RegisterCGProgramCallbacks();
