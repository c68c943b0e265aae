/*
 * Turns a string and its layout settings into a mesh of glyph quads and passes that mesh's
 * instance ID to the renderer on the same game object. A setter stores its value and, if it
 * differs from the old one, runs ApplyToMesh, which copies the fields into a TextMeshLayout on the
 * stack, fills the mesh from it and updates its bounds and indices. The mesh is created on first
 * need and held through m_Mesh, a reference that may stop resolving. Delivery goes through
 * s_RendererHook, shared by all text meshes, so the hook must be installed before a mesh can reach
 * a renderer.
 */
#include "Runtime/Filters/Misc/TextMesh.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMeshLayout.h"
#include "Runtime/Serialize/ObjectTransfer.h"

#include <utility>
#include <vector>

namespace
{
TextMeshRendererHook s_RendererHook = nullptr;

// Channels the text writes: position and first texture coordinate.
constexpr std::uint32_t kTextChannels = 9;
constexpr int kMeshHideFlags = 13;

template <class T>
bool StoreIfChanged(T& field, const T& value)
{
    // Tested with != so that NaN, which is unequal to itself, counts as a change each time it is
    // set.
    if (!(field != value))
        return false;
    field = value;
    return true;
}

// Compared by content; the stored string keeps its room, so a text of the same length or
// shorter is stored without an allocation.
bool StoreIfChanged(std::string& field, std::string_view value)
{
    if (field == value)
        return false;
    field.assign(value.data(), value.size());
    return true;
}

// Texts up to this many units build their index array on the stack.
constexpr int kStackIndexCharacters = 64;

// Does nothing without a game object, an installed hook or a component of class 23; an ID of 0
// tells the hook there is no mesh.
void HandToRenderer(Tovak::GameObject* gameObject, int meshInstanceID)
{
    if (gameObject == nullptr || s_RendererHook == nullptr)
        return;
    if (Tovak::Component* renderer = gameObject->QueryComponentByClassID(TextMesh::kMeshRendererClassID))
        s_RendererHook(*renderer, meshInstanceID);
}

void OnDidAddComponentMessage(Tovak::Component* receiver, int, MessageData&)
{
    // The cast holds because InitializeTextMeshClass registers this callback under TextMesh's own
    // class ID.
    static_cast<TextMesh*>(receiver)->HandMeshToRenderer();
}

} // namespace

TextMesh::TextMesh(MemoryLabel label, ObjectCreationMode mode) : Tovak::Component(label, mode) {}

TextMesh::~TextMesh()
{
    // Resolving first covers a mesh that was already destroyed elsewhere: the reference then gives
    // null and nothing is destroyed twice.
    if (Mesh* mesh = m_Mesh.Resolve())
        DestroySingleObject(mesh);
}

// Text, font, font size and font style keep their values, and the mesh is not rebuilt here.
void TextMesh::ResetDefaults()
{
    Super::ResetDefaults();
    m_OffsetZ = 0.0f;
    m_CharacterSize = 1.0f;
    m_LineSpacing = 1.0f;
    m_Anchor = 0;
    m_Alignment = 0;
    m_TabSize = 4.0f;
}

template <class TransferFunction>
void TextMesh::Transfer(TransferFunction& transfer)
{
    // The order of the transfers is the order of the stored data. m_Mesh is not among them, so the
    // generated mesh is rebuilt by AfterLoad instead of being read back.
    transfer.SetVersion(3);
    Super::Transfer(transfer);
    transfer.Transfer(m_Text, "m_Text");
    transfer.Align();
    transfer.Transfer(m_OffsetZ, "m_OffsetZ");
    transfer.Transfer(m_CharacterSize, "m_CharacterSize");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_Alignment, "m_Alignment");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_Font, "m_Font");
}

IMPLEMENT_OBJECT_SERIALIZE(TextMesh)

void TextMesh::AfterLoad(int mode)
{
    // On a first load the renderer is handed 0, because no mesh exists yet; ApplyToMesh then
    // creates one and hands over its real ID.
    Super::AfterLoad(mode);
    if (!IsActive())
        return;
    HandMeshToRenderer();
    ApplyToMesh();
}

void TextMesh::SetText(std::string_view text)
{
    if (StoreIfChanged(m_Text, text))
        ApplyToMesh();
}

void TextMesh::SetFont(int fontInstanceID)
{
    // Compares IDs without resolving them, so an ID whose font cannot be found is still stored and
    // the text is rebuilt with the built-in font.
    if (m_Font.GetInstanceID() == fontInstanceID)
        return;
    m_Font.SetInstanceID(fontInstanceID);
    ApplyToMesh();
}

// Each generated setter rebuilds at once, so changing three values one after another lays the text
// out three times.
#define TEXT_MESH_SETTER(Name, Type, field)                                                                       \
    void TextMesh::Name(Type value)                                                                                \
    {                                                                                                              \
        if (StoreIfChanged(field, value))                                                                          \
            ApplyToMesh();                                                                                         \
    }
TEXT_MESH_SETTER(SetFontSize, int, m_FontSize)
TEXT_MESH_SETTER(SetFontStyle, int, m_FontStyle)
TEXT_MESH_SETTER(SetOffsetZ, float, m_OffsetZ)
TEXT_MESH_SETTER(SetAlignment, int16_t, m_Alignment)
TEXT_MESH_SETTER(SetAnchor, int16_t, m_Anchor)
TEXT_MESH_SETTER(SetCharacterSize, float, m_CharacterSize)
TEXT_MESH_SETTER(SetLineSpacing, float, m_LineSpacing)
TEXT_MESH_SETTER(SetTabSize, float, m_TabSize)
#undef TEXT_MESH_SETTER

Font* TextMesh::GetFont() const
{
    if (Font* font = m_Font.Resolve())
        return font;
    return GetCachedBuiltinFont();
}

// Also makes a new mesh when the old one has been destroyed and m_Mesh no longer resolves. Returns
// null if creation fails, which ApplyToMesh checks.
Mesh* TextMesh::GetMesh()
{
    if (Mesh* mesh = m_Mesh.Resolve())
        return mesh;
    Mesh* mesh = static_cast<Mesh*>(ProduceObject<Mesh>(kMemGeometry, kCreateObjectDefault));
    if (mesh == nullptr)
        return nullptr;
    // The ID must exist before m_Mesh is assigned, since the reference finds the mesh again by
    // that ID.
    Object::AllocateInstanceID(*mesh);
    mesh->ResetDefaults();
    mesh->AfterLoad(4);
    mesh->SetHideFlags(kMeshHideFlags);
    m_Mesh = mesh;
    return mesh;
}

Mesh* TextMesh::PeekMesh() const
{
    return m_Mesh.Resolve();
}

void TextMesh::HandMeshToRenderer()
{
    if (!IsActive())
        return;
    // Checks that the mesh still resolves so that a stale ID is never handed over; 0 goes out in
    // its place.
    HandToRenderer(GetGameObject(), m_Mesh.Resolve() != nullptr ? m_Mesh.GetInstanceID() : 0);
}

void TextMesh::ApplyToMesh()
{
    Mesh* mesh = GetMesh();
    if (mesh == nullptr)
        return;

    // The layout lives for this one rebuild. Text, font, size and style must all be set before
    // CacheFontForText, which passes them to the font.
    TextMeshLayout layout;
    layout.SetFont(GetFont());
    layout.SetText(m_Text);
    layout.m_OffsetZ = m_OffsetZ;
    layout.m_Alignment = m_Alignment;
    layout.m_Anchor = m_Anchor;
    layout.m_LineSpacing = m_LineSpacing;
    Font* font = layout.GetFont();
    // Fonts that are not grid fonts are laid out at a tenth of the size: an m_CharacterSize of 1
    // becomes 0.1 here, while the field itself stays 1. The tab width below uses the scaled value
    // too.
    float characterSize = m_CharacterSize;
    if (font != nullptr && !font->GetGridFont())
        characterSize *= 0.1f;
    layout.m_CharacterSize = characterSize;
    layout.m_FontSize = m_FontSize;
    layout.m_FontStyle = m_FontStyle;
    layout.m_TabWidth = font != nullptr ? m_TabSize * font->GetTabWidth() * characterSize : 0.0f;
    layout.m_PixelCorrect = false;
    if (font != nullptr)
        layout.CacheFontForText();

    HandToRenderer(GetGameObject(), mesh->GetInstanceID());

    mesh->Clear(true);
    // The layout keeps at most kMaxCharacters units, so every index stays within 16 bits.
    const int characters = font != nullptr ? layout.GetCharacterCount() : 0;
    // Room for four vertices per unit; the longest text of 16383 units needs 65532, so its highest
    // index is 65531.
    mesh->ResizeVertices(static_cast<std::uint32_t>(4 * characters), kTextChannels);
    // Holds 384 indices, enough for 64 units; a text of 65 units needs 390 and uses the vector.
    std::uint16_t stackIndices[6 * kStackIndexCharacters];
    std::vector<std::uint16_t> heapIndices;
    if (characters > kStackIndexCharacters)
        heapIndices.resize(static_cast<size_t>(6 * characters));
    std::uint16_t* indices = characters > kStackIndexCharacters ? heapIndices.data() : stackIndices;

    int vertexCount = 0;
    int indexCount = 0;
    // A box without size at the text's depth, kept as the bounds when the fill below is skipped.
    AABB box(Vector3f(0.0f, 0.0f, m_OffsetZ), Vector3f(0.0f, 0.0f, 0.0f));
    TextMeshLayout::GlyphBounds glyphs;
    // The fill writes through a TextVertex pointer, so the mesh's vertex must have exactly that
    // size; otherwise the counts stay 0 and the mesh ends up empty.
    if (characters > 0 && mesh->GetVertexData().GetVertexSize() == sizeof(TextVertex))
        layout.FillWithGlyphBounds(reinterpret_cast<TextVertex*>(mesh->GetVertexData().GetDataPtr()), indices,
                                   vertexCount, indexCount, box, glyphs);

    // Every unit writes four vertices, spaces and line breaks included, so a completed fill keeps
    // the size and a skipped one shrinks the mesh to zero.
    mesh->ResizeVertices(static_cast<std::uint32_t>(vertexCount), kTextChannels);
    mesh->SetBounds(box);
    mesh->SetSubMeshCount(1);
    // The sub-mesh's range and box come from the fill, which wrote every index and position.
    const Mesh::KnownIndexBounds known{glyphs.lowest, glyphs.highest, glyphs.box};
    // A text of only spaces has vertices but no indices, so there are no known bounds to pass and
    // null is given.
    mesh->SetIndices(indices, static_cast<std::uint32_t>(indexCount), 0, Mesh::k16BitIndices | Mesh::kRebuildCollision,
                     glyphs.any && indexCount > 0 ? &known : nullptr);
    mesh->SetChannelsDirty(mesh->GetAvailableChannels(), true);
}

void RefreshEveryTextMesh()
{
    // The pointers are gathered before any rebuild, so meshes created by ApplyToMesh cannot
    // disturb the walk.
    std::vector<Object*> textMeshes;
    Object::FindAllDerivedObjectPointers(TextMesh::GetClassIDStatic(), &textMeshes, false);
    for (Object* object : textMeshes)
        static_cast<TextMesh*>(object)->ApplyToMesh();
}

TextMeshRendererHook SetTextMeshRendererHook(TextMeshRendererHook hook)
{
    return std::exchange(s_RendererHook, hook);
}

void RegisterTextMeshClass()
{
    RegisterClassAfterBase<TextMesh>(&RegisterComponentClass, false);
}

void InitializeTextMeshClass()
{
    // From here on, a component added to the game object makes its text mesh hand over its mesh
    // again, so a renderer added later still gets it.
    RegisterMessageCallback(TextMesh::GetClassIDStatic(), kOnDidAddComponent, &OnDidAddComponentMessage);
    SetRefreshAllTextMeshesHook(&RefreshEveryTextMesh);
}

void RegisterTextMeshCallbacks()
{
    RegisterClassCallbacks(TextMesh::GetClassIDStatic(), &RegisterTextMeshClass, &InitializeTextMeshClass, nullptr);
}
