// The text mesh component: rebuild on change, geometry, activity, the renderer hand-off and fonts.
#include "Runtime/Filters/Misc/FontTestSupport.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/Filters/Misc/TextMeshLayout.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>

namespace
{
// The meshes handed to each renderer (by instance ID), whatever class the process registered
// under the mesh renderer's ID.
std::map<int, std::vector<int>> s_HandedMeshes;

// Installed as the renderer hook by SetUp. Each hand-off appends one entry under the renderer's
// instance ID, so the tests read the length of a list as the number of hand-offs and its last
// entry as the latest mesh.
void RecordMesh(Tovak::Component& renderer, int meshInstanceID)
{
    s_HandedMeshes[renderer.GetInstanceID()].push_back(meshInstanceID);
}

void InitializeTextMeshTestClasses()
{
    // Lasts for the whole process, so the class registration below runs for the first test only,
    // however many tests call this from SetUp.
    static bool initialized = false;
    if (initialized)
        return;
    initialized = true;
    EnsureObjectModelInitialized();
    GetMessageHandler().InitializeMessageIdentifiers();
    CallClassInitFunctions();
    InitializeMessageHandlers();
}

class TextMeshTest : public FontTest
{
protected:
    void SetUp() override
    {
        InitializeTextMeshTestClasses();
        // The earlier hook is kept so that TearDown can put it back; otherwise RecordMesh would
        // stay installed for tests outside this fixture.
        m_PreviousRendererHook = SetTextMeshRendererHook(&RecordMesh);
        SetRefreshAllTextMeshesHook(&RefreshEveryTextMesh);
    }
    void TearDown() override
    {
        // The objects go while RecordMesh is still installed, and the map is cleared only
        // afterwards, so a hand-off made during destruction cannot leave an entry behind for the
        // next test.
        for (Tovak::GameObject* gameObject : m_GameObjects)
            DestroyObjectImmediate(gameObject);
        SetTextMeshRendererHook(m_PreviousRendererHook);
        s_HandedMeshes.clear();
        FontTest::TearDown();
    }

    // A grid-free bitmap font: 'A' 2 wide with a quad, space 1 and tab with none.
    Font* Sample()
    {
        // The advance of 2 and the quad width of 2 agree, so adjacent letters touch and the
        // expected widths in the tests are plain sums of advances.
        CharacterInfo a = Glyph('A', 2.0f);
        a.vert = Rectf(0.0f, 0.0f, 2.0f, -1.0f);
        CharacterInfo space = Glyph(' ', 1.0f);
        space.vert = Rectf();
        Font* font = Bitmap({a, space}, 1.0f, false);
        font->SetLineSpacing(1.0f);
        return font;
    }

    // Makes an object with a Transform and a TextMesh, and TearDown destroys it. With a renderer
    // the list of hand-offs starts empty, so a test counts only what it causes itself.
    // Deactivation comes last, after the components are in place.
    Tovak::GameObject* Object(bool withRenderer, bool active = true)
    {
        Tovak::GameObject* gameObject = CreateGameObject("T", "Transform", "TextMesh", nullptr);
        if (withRenderer)
        {
            std::string error;
            // The added class must be the one that Renderer() looks up by kMeshRendererClassID,
            // since the next line dereferences its result.
            EXPECT_NE(nullptr, AddComponent(*gameObject, 23, nullptr, &error)) << error;
            Renderer(gameObject)->meshes.clear();
        }
        if (!active)
            gameObject->Deactivate(0);
        m_GameObjects.push_back(gameObject);
        return gameObject;
    }
    static TextMesh& Text(Tovak::GameObject* gameObject)
    {
        // The cast is unchecked and the lookup result is dereferenced at once, so this is only for
        // objects that still have their TextMesh, as those from Object() do.
        return *static_cast<TextMesh*>(gameObject->QueryComponentByClassID(102));
    }
    // Wraps the reference because std::optional cannot hold one directly. The vector lives in
    // s_HandedMeshes, so it outlasts the temporary wrapper that Renderer() returns.
    struct HandedMeshes
    {
        std::vector<int>& meshes;
    };
    // Gives an empty optional when the object has no renderer; callers that use the arrow on the
    // result must have added one first.
    static std::optional<HandedMeshes> Renderer(Tovak::GameObject* gameObject)
    {
        Tovak::Component* renderer = gameObject->QueryComponentByClassID(TextMesh::kMeshRendererClassID);
        if (renderer == nullptr)
            return std::nullopt;
        // Indexing the map creates an empty list for a renderer that has received nothing, so a
        // count of zero needs no special case.
        return HandedMeshes{s_HandedMeshes[renderer->GetInstanceID()]};
    }

    std::vector<Tovak::GameObject*> m_GameObjects;
    TextMeshRendererHook m_PreviousRendererHook = nullptr;
};
} // namespace

TEST_F(TextMeshTest, ConstructedAndResetValues)
{
    // Built without a game object, so it is not in m_GameObjects and the test destroys it itself.
    // Text, font and mesh are checked straight after construction, the other values only once
    // ResetDefaults has set them.
    TextMesh* text = NewTestObject<TextMesh>();
    EXPECT_EQ("", text->GetText());
    EXPECT_EQ(0, text->GetFontInstanceID());
    EXPECT_EQ(nullptr, text->PeekMesh());
    text->ResetDefaults();
    EXPECT_EQ(0.0f, text->GetOffsetZ());
    EXPECT_EQ(1.0f, text->GetCharacterSize());
    EXPECT_EQ(1.0f, text->GetLineSpacing());
    EXPECT_EQ(4.0f, text->GetTabSize());
    EXPECT_EQ(0, text->GetAnchor());
    EXPECT_EQ(0, text->GetAlignment());
    EXPECT_EQ(0, text->GetFontSize());
    EXPECT_EQ(0, text->GetFontStyle());
    DestroySingleObject(text);
}

// Counts rebuilds by how much the renderer's list grows around each setter call. The cases share
// one component and run in order, so each starts from the values the earlier ones left.
TEST_F(TextMeshTest, SettersRebuildOnlyOnChange)
{
    Tovak::GameObject* gameObject = Object(true);
    TextMesh& text = Text(gameObject);
    Font* font = Sample();
    // Bound once for all cases: a std::map does not move its values when entries are added, so the
    // reference stays valid until TearDown clears the map.
    std::vector<int>& rebuilds = Renderer(gameObject)->meshes;
    // NaN never compares equal, not even to itself, so setting it twice counts as two changes, and
    // going back to 1 counts as a third.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        std::function<void()> set;
        size_t rebuildsAdded;
    };
    // The zero entries for line spacing, font size and font style pass the value already held,
    // which is the default that ConstructedAndResetValues checks.
    const Case cases[] = {
        {"new text", [&] { text.SetText("AA"); }, 1},
        {"same text", [&] { text.SetText("AA"); }, 0},
        {"font", [&] { text.SetFont(font->GetInstanceID()); }, 1},
        {"same font", [&] { text.SetFont(font->GetInstanceID()); }, 0},
        {"NaN size", [&] { text.SetCharacterSize(nan); }, 1},
        {"NaN size again", [&] { text.SetCharacterSize(nan); }, 1},
        {"size", [&] { text.SetCharacterSize(1.0f); }, 1},
        {"same size", [&] { text.SetCharacterSize(1.0f); }, 0},
        {"anchor", [&] { text.SetAnchor(4); }, 1},
        {"alignment", [&] { text.SetAlignment(-1); }, 1},
        {"offset", [&] { text.SetOffsetZ(2.0f); }, 1},
        {"line spacing", [&] { text.SetLineSpacing(1.0f); }, 0},
        {"tab size", [&] { text.SetTabSize(-3.0f); }, 1},
        {"font size", [&] { text.SetFontSize(0); }, 0},
        {"font style", [&] { text.SetFontStyle(0); }, 0},
    };
    for (const Case& c : cases)
    {
        const size_t before = rebuilds.size();
        c.set();
        EXPECT_EQ(c.rebuildsAdded, rebuilds.size() - before) << c.name;
    }
    ASSERT_NE(nullptr, text.PeekMesh());
    // The last hand-off must name the mesh the component still holds, not a temporary one.
    EXPECT_EQ(text.PeekMesh()->GetInstanceID(), rebuilds.back());
    // Out-of-range values are stored as given: neither the negative alignment nor the negative tab
    // size is clamped.
    EXPECT_EQ(-1, text.GetAlignment());
    EXPECT_EQ(-3.0f, text.GetTabSize());
}

TEST_F(TextMeshTest, Geometry)
{
    Tovak::GameObject* gameObject = Object(false);
    TextMesh& text = Text(gameObject);
    Font* font = Sample();
    text.SetFont(font->GetInstanceID());
    text.SetOffsetZ(3.0f);
    // Fetched once and read after every later change, which relies on rebuilds refilling this mesh
    // instead of replacing it.
    Mesh* mesh = text.GetMesh();

    text.SetText("");
    // The text was already empty, so SetText may see no change; the explicit call makes sure the
    // mesh is filled from the empty string.
    text.ApplyToMesh();
    EXPECT_EQ(0u, mesh->GetVertexCount());
    ASSERT_EQ(1u, mesh->GetSubMeshCount());
    EXPECT_EQ(0u, mesh->GetSubMesh(0).indexCount);
    // An empty text still has a box: a point without extent that sits at the Z offset.
    EXPECT_EQ(3.0f, mesh->GetBounds().m_Center.z);
    EXPECT_EQ(0.0f, mesh->GetBounds().m_Extent.x);

    // Whitespace gets its four vertices but no triangles.
    text.SetText("A A\tA\n");
    // Six characters, the tab and the newline included, give 6 x 4 = 24 vertices; the three
    // letters give 3 x 6 = 18 indices.
    EXPECT_EQ(24u, mesh->GetVertexCount());
    EXPECT_EQ(18u, mesh->GetSubMesh(0).indexCount);
    EXPECT_EQ(9u, mesh->GetAvailableChannels());
    EXPECT_EQ(20u, mesh->GetVertexData().GetVertexSize());

    // A bitmap font at character size 1 draws a tenth of its font units.
    text.SetText("A");
    // The extent is half the width, hence the doubling: 2 font units x 0.1 = 0.2.
    EXPECT_NEAR(0.2f, 2.0f * mesh->GetBounds().m_Extent.x, 1e-5f);
}

// The sub-mesh range and box the fill hands to the mesh are those the mesh finds itself from the
// indices and positions.
TEST_F(TextMeshTest, TheSubMeshBoundsFromTheFillAreThoseTheMeshFinds)
{
    Tovak::GameObject* gameObject = Object(false);
    TextMesh& text = Text(gameObject);
    Font* font = Sample();
    text.SetFont(font->GetInstanceID());
    text.SetOffsetZ(1.5f);
    Mesh* mesh = text.GetMesh();
    // none
    for (const char* value : {"A", "  A", "A  ", "A A\tA\nA", "\n\n A\nAA ", "   "})
        for (int anchor : {0, 5})
        {
            SCOPED_TRACE(std::string(value) + " anchor " + std::to_string(anchor));
            text.SetAnchor(static_cast<int16_t>(anchor));
            text.SetText(value);
            // Fills the mesh again even if neither setter saw a change, so the range read next
            // comes from the fill and not from the SetIndices call of the previous round.
            text.ApplyToMesh();
            // Taken by value, because SetIndices below recomputes the sub-mesh in place.
            const SubMesh fromFill = mesh->GetSubMesh(0);
            // Copied out first, so that SetIndices does not read from the buffer it is writing. A
            // text of spaces only has no indices and passes a count of zero.
            const std::vector<uint16_t> indices(mesh->GetSubMeshIndices(0),
                                                mesh->GetSubMeshIndices(0) + fromFill.indexCount);
            ASSERT_TRUE(mesh->SetIndices(indices.data(), fromFill.indexCount, 0,
                                         Mesh::k16BitIndices | Mesh::kRebuildCollision));
            const SubMesh found = mesh->GetSubMesh(0);
            // Spaces add vertices that no triangle uses: the two in "  A" bring eight. The fill
            // must leave these out of its range just as a scan of the indices does.
            EXPECT_EQ(found.firstVertex, fromFill.firstVertex);
            EXPECT_EQ(found.vertexCount, fromFill.vertexCount);
            EXPECT_TRUE(found.localAABB == fromFill.localAABB);
        }
}

TEST_F(TextMeshTest, GridFontsDrawAtFullCharacterSize)
{
    // A grid font's cell is one unit: at character size 1 the text is not scaled down.
    Font* grid = Make<Font>();
    grid->SetGridFont(true);
    grid->SetFontCount(16, 16);
    grid->SetKerning(1.0f);
    // Called after the grid, count and kerning are set, so that it works on the final values.
    grid->AfterLoad(1);
    Tovak::GameObject* gameObject = Object(false);
    TextMesh& text = Text(gameObject);
    text.SetFont(grid->GetInstanceID());
    text.SetText("AA");
    const AABB& box = text.GetMesh()->GetBounds();
    // Two cells of one unit give a width of 2; the tenth used for bitmap fonts would give 0.2.
    EXPECT_NEAR(2.0f, 2.0f * box.m_Extent.x, 1e-5f);
}

TEST_F(TextMeshTest, TabStopsFollowTheScaledCharacterSize)
{
    // The sample's space is 1 font unit: tab stops every tab size x 1 x (character size x 0.1).
    Tovak::GameObject* gameObject = Object(false);
    TextMesh& text = Text(gameObject);
    text.SetFont(Sample()->GetInstanceID());
    text.SetText("A\tA");
    // A reference to the mesh's own box, so each check below sees the bounds of the latest
    // rebuild. Centre plus extent is the right edge of the text.
    const AABB& box = text.GetMesh()->GetBounds();
    // 'A' is 0.2 wide; the second starts at the first stop, 0.4.
    EXPECT_NEAR(0.6f, box.m_Center.x + box.m_Extent.x, 1e-5f);
    text.SetTabSize(10.0f);
    // Stops are now 10 x 1 x 0.1 = 1.0 apart, so the second letter ends at 1.0 + 0.2.
    EXPECT_NEAR(1.2f, box.m_Center.x + box.m_Extent.x, 1e-5f);
    text.SetCharacterSize(2.0f);
    // Doubling the character size doubles both parts: the stop moves to 2.0 and the letter is 0.4
    // wide.
    EXPECT_NEAR(2.4f, box.m_Center.x + box.m_Extent.x, 1e-5f);
}

TEST_F(TextMeshTest, LongTextIsCappedWithinSixteenBitIndices)
{
    Tovak::GameObject* gameObject = Object(false);
    TextMesh& text = Text(gameObject);
    text.SetFont(Sample()->GetInstanceID());
    // At four vertices each, 20000 letters would need 80000 vertices, more than the 65536 that a
    // 16-bit index can tell apart. The cap applies to the mesh only; the stored text keeps its
    // full length.
    text.SetText(std::string(20000, 'A'));
    Mesh* mesh = text.GetMesh();
    EXPECT_EQ(20000u, text.GetText().size());
    EXPECT_EQ(4u * TextMeshLayout::kMaxCharacters, mesh->GetVertexCount());
    EXPECT_TRUE(mesh->CheckIndicesInRange(mesh->GetVertexCount(), nullptr, 0));
}

TEST_F(TextMeshTest, NoFontGivesAnEmptyMesh)
{
    Tovak::GameObject* gameObject = Object(false);
    TextMesh& text = Text(gameObject);
    // An ID that is not expected to belong to any font. GetFont may still return a built-in one,
    // and then the expectations below do not apply.
    text.SetFont(987654);
    text.SetOffsetZ(1.5f);
    text.SetText("AAA");
    Mesh* mesh = text.GetMesh();
    if (text.GetFont() != nullptr)
        GTEST_SKIP() << "a built-in font is present";
    EXPECT_EQ(0u, mesh->GetVertexCount());
    ASSERT_EQ(1u, mesh->GetSubMeshCount());
    EXPECT_EQ(1.5f, mesh->GetBounds().m_Center.z);
}

TEST_F(TextMeshTest, ActivityAndTheRenderer)
{
    // A setter on an inactive text mesh rebuilds and hands the mesh over.
    Tovak::GameObject* inactive = Object(true, false);
    // The list was emptied when the object was made, so the single entry comes from this call.
    Text(inactive).SetText("A");
    ASSERT_EQ(1u, Renderer(inactive)->meshes.size());
    // The after-load of an inactive one builds nothing.
    Tovak::GameObject* loaded = Object(true, false);
    Text(loaded).AfterLoad(0);
    EXPECT_TRUE(Renderer(loaded)->meshes.empty());

    // A renderer added later receives the existing mesh without a rebuild.
    Tovak::GameObject* later = Object(false);
    TextMesh& text = Text(later);
    text.SetText("A");
    const int meshID = text.PeekMesh()->GetInstanceID();
    std::string error;
    ASSERT_NE(nullptr, AddComponent(*later, 23, nullptr, &error)) << error;
    // Exactly one entry, with the ID noted before the renderer existed: the mesh was neither
    // replaced nor handed over twice.
    EXPECT_EQ(std::vector<int>{meshID}, Renderer(later)->meshes);

    // The mesh goes with the component; the renderer's reference no longer resolves.
    DestroyObjectImmediate(&text);
    // Looked up by the saved ID, since the text reference is dead by now. The game object itself
    // remains and is destroyed in TearDown.
    EXPECT_EQ(nullptr, PPtr<Mesh>::FromInstanceID(meshID).Resolve());
}

// The refresh goes through the hook installed in SetUp and does not depend on which font a text
// uses: the second object never had this font set, yet it is rebuilt as well.
TEST_F(TextMeshTest, FontLoadsRefreshEveryTextMesh)
{
    Tovak::GameObject* a = Object(true);
    Tovak::GameObject* b = Object(true);
    Font* font = Sample();
    Text(a).SetFont(font->GetInstanceID());
    const size_t beforeA = Renderer(a)->meshes.size();
    const size_t beforeB = Renderer(b)->meshes.size();
    // Mode 1 must leave the text meshes alone, while mode 4 below refreshes each of them once.
    font->AfterLoad(1);
    EXPECT_EQ(beforeA, Renderer(a)->meshes.size());
    font->AfterLoad(4);
    EXPECT_EQ(beforeA + 1, Renderer(a)->meshes.size());
    EXPECT_EQ(beforeB + 1, Renderer(b)->meshes.size());
}
