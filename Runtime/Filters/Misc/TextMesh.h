#pragma once

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"

#include <cstdint>
#include <string>
#include <string_view>

class Font;
class Mesh;

// 3D text: owns a mesh filled with the quads of its text; the renderer on the same game object
// draws it. Rebuilt only when a value changes, on load and when a font finishes loading.
class TextMesh : public Tovak::Component
{
    DECLARE_OBJECT_CLASS(TextMesh, Tovak::Component, 102)
    DECLARE_OBJECT_SERIALIZE()
public:
    static constexpr int kMeshRendererClassID = 23;

    TextMesh(MemoryLabel label, ObjectCreationMode mode);
    ~TextMesh() override;

    void AfterLoad(int mode) override;
    void ResetDefaults() override;

    void SetText(std::string_view text);
    void SetFont(int fontInstanceID);
    void SetFontSize(int size);
    void SetFontStyle(int style);
    void SetOffsetZ(float offset);
    void SetAlignment(int16_t alignment);
    void SetAnchor(int16_t anchor);
    void SetCharacterSize(float size);
    void SetLineSpacing(float spacing);
    void SetTabSize(float size);

    const std::string& GetText() const { return m_Text; }
    int GetFontInstanceID() const { return m_Font.GetInstanceID(); }
    int GetFontSize() const { return m_FontSize; }
    int GetFontStyle() const { return m_FontStyle; }
    float GetOffsetZ() const { return m_OffsetZ; }
    int16_t GetAlignment() const { return m_Alignment; }
    int16_t GetAnchor() const { return m_Anchor; }
    float GetCharacterSize() const { return m_CharacterSize; }
    float GetLineSpacing() const { return m_LineSpacing; }
    float GetTabSize() const { return m_TabSize; }

    // m_Font resolved, else the built-in font; null when neither resolves.
    Font* GetFont() const;
    // The owned mesh, created on first need.
    Mesh* GetMesh();
    // The owned mesh or null, without creating it.
    Mesh* PeekMesh() const;
    void ApplyToMesh();
    void HandMeshToRenderer();

private:
    std::string m_Text;
    float m_OffsetZ = 0.0f;
    float m_CharacterSize = 1.0f;
    float m_LineSpacing = 1.0f;
    int16_t m_Anchor = 0;
    int16_t m_Alignment = 0;
    float m_TabSize = 4.0f;
    int m_FontSize = 0;
    int m_FontStyle = 0;
    PPtr<Font> m_Font;

    PPtr<Mesh> m_Mesh;
};

// How the text mesh hands its mesh to the mesh renderer (class 23) of its game object; the mesh
// renderer installs the body. Without one, the mesh is built but not shown. Returns the hook it
// replaces, so a caller that stands in for a while can put it back.
using TextMeshRendererHook = void (*)(Tovak::Component& renderer, int meshInstanceID);
TextMeshRendererHook SetTextMeshRendererHook(TextMeshRendererHook hook);

// Rebuilds every live text mesh, whatever font it uses; the body of RefreshAllTextMeshes.
void RefreshEveryTextMesh();

void RegisterTextMeshClass();
void InitializeTextMeshClass();
void RegisterTextMeshCallbacks();
