// A LOD group of a red and a blue level and a cube behind a closed occlusion portal, drawn on the
// real ES 2.0 device by a camera through the forward loop, then read back.
#include "Runtime/Camera/CameraGLES20Fixture.h"

#include "Platform/Occlusion/OcclusionDataWriter.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/OcclusionPortal.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/Material.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#if !defined(TOVAK_NULL_OCCLUSION_KIT)
namespace
{
constexpr int kSize = 128;

// Supplies flat quads in plain colours, all sharing one mesh, and a way to read the colour at a
// world point from the finished frame.
class LODOcclusionGLES20 : public CameraGLES20Fixture<kSize>
{
protected:
    void SetUp() override
    {
        CameraGLES20Fixture::SetUp();
        m_Quad = MakeQuad();
    }

    // A unit square facing the camera.
    static Mesh* MakeQuad()
    {
        // One unit wide and high and centred on its origin, so a quad's position is also the
        // middle of its image.
        const Vector3f positions[4] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
        const std::uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        Mesh* mesh = NewTestObject<Mesh>();
        mesh->ResetDefaults();
        mesh->SetVertices(positions, 4);
        mesh->SetSubMeshCount(1);
        mesh->SetTrianglesU16(indices, 6, 0, false);
        mesh->AfterLoad(0);
        return mesh;
    }

    // The colour is text of the form "r,g,b,a" with components from 0 to 1, pasted into the shader
    // source.
    MeshRenderer* NewQuad(const char* name, const Vector3f& position, const char* colour)
    {
        // The pass outputs its constant colour and ignores the texture and any light, so pixels
        // can be compared exactly. Cull Off makes the winding of the quad irrelevant.
        const std::string shader = std::string("Shader \"Flat\" { SubShader { Pass { Cull Off SetTexture [_Dummy] { "
                                               "constantColor (") +
                                   colour + ") combine constant } } } }";
        Tovak::Material* material = Tovak::Material::CreateMaterialFromText(shader.c_str(), 0);
        EXPECT_NE(material, nullptr);
        Tovak::GameObject* gameObject = CreateGameObject(name, "Transform", "MeshFilter", "MeshRenderer", nullptr);
        m_Objects.push_back(gameObject->GetInstanceID());
        gameObject->QueryComponent<Transform>()->SetPosition(position);
        gameObject->QueryComponent<MeshFilter>()->SetSharedMeshFromMesh(m_Quad);
        MeshRenderer* renderer = gameObject->QueryComponent<MeshRenderer>();
        // The slot has to exist before a material can be put into index 0.
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Tovak::Material>(material), 0);
        return renderer;
    }

    // Mean colour of the 5 x 5 patch around where the camera shows the world point.
    static ColorRGBA32 ColourAt(const std::vector<std::uint8_t>& pixels, const Vector3f& point)
    {
        // Pixels per world unit at the point's depth, for a vertical view of 60 degrees. At 4
        // units this is 64 / (4 * 0.577) = 27.7, so x = -1 lands in column 36. The point must be
        // in front of the camera and at least two pixels inside the image, as the patch is read
        // without bounds checks.
        const float scale = (kSize / 2) / ((point.z - kCameraZ) * std::tan(30.0f * 3.14159265f / 180.0f));
        const int px = static_cast<int>(kSize / 2 + point.x * scale);
        const int py = static_cast<int>(kSize / 2 + point.y * scale);
        // Up to 25 * 255 = 6375 is summed per channel, more than a byte holds. Alpha is not read
        // and is returned as 255.
        int sum[3] = {0, 0, 0};
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                for (int c = 0; c < 3; ++c)
                    sum[c] += pixels[static_cast<size_t>(((py + dy) * kSize + px + dx) * 4 + c)];
        return ColorRGBA32(static_cast<std::uint8_t>(sum[0] / 25), static_cast<std::uint8_t>(sum[1] / 25),
                           static_cast<std::uint8_t>(sum[2] / 25), 255);
    }

    Mesh* m_Quad = nullptr;
};

TEST_F(LODOcclusionGLES20, CoarseLevelShowsAndTheClosedPortalHidesTheCubeUntilItOpens)
{
    // Listens from the start, so a message logged while building the scene also fails the test at
    // the end.
    LogCapture log;
    // The group and the cube stand on opposite sides of the centre, so neither covers the patch
    // sampled for the other.
    const Vector3f groupPosition(-1.0f, 0.0f, 0.0f);
    const Vector3f cubePosition(1.0f, 0.0f, 2.0f);
    // Red and blue share one position; only the choice of level decides which of them is seen.
    MeshRenderer* red = NewQuad("LOD 0", groupPosition, "1,0,0,1");
    MeshRenderer* blue = NewQuad("LOD 1", groupPosition, "0,0,1,1");
    MeshRenderer* cube = NewQuad("Hidden", cubePosition, "0,1,0,1");
    // Puts the three quads into the scene before the group binds two of them and the occlusion
    // data refers to the third.
    Renderer::UpdateAllPendingRenderers();

    // At 4 units the unit group stands about a fifth of the screen high: below level 0's half,
    // above level 1's hundredth.
    Tovak::GameObject* groupObject = CreateGameObject("Group", "Transform", "LODGroup", nullptr);
    m_Objects.push_back(groupObject->GetInstanceID());
    groupObject->QueryComponent<Transform>()->SetPosition(groupPosition);
    LODGroup* group = groupObject->QueryComponent<LODGroup>();
    LOD fine, coarse;
    fine.screenRelativeHeight = 0.5f;
    fine.renderers.push_back(LODRenderer{PPtr<Renderer>(red)});
    coarse.screenRelativeHeight = 0.01f;
    coarse.renderers.push_back(LODRenderer{PPtr<Renderer>(blue)});
    group->SetLODs({fine, coarse});
    group->Reregister();

    Tovak::GameObject* doorway = CreateGameObject("Doorway", "Transform", "OcclusionPortal", nullptr);
    m_Objects.push_back(doorway->GetInstanceID());
    OcclusionPortal* portal = doorway->QueryComponent<OcclusionPortal>();
    portal->SetOpen(false);

    // One cell around everything that sees the cube; one gate hiding it while closed.
    using Box = OcclusionDataDescription::Box;
    OcclusionDataDescription description;
    OcclusionDataDescription::Cell cell;
    cell.box = Box{Vector3f(-50, -50, -50), Vector3f(50, 50, 50)};
    // Indices in the description refer to positions in the arrays given to the scene below: static
    // 0 is the cube.
    cell.visibleStatics = {0};
    cell.visibleCells = {0};
    description.cells.push_back(cell);
    // The quad is flat, so its box is given a depth of 0.1 to either side.
    description.statics.push_back({0, Box{cubePosition - Vector3f(0.5f, 0.5f, 0.1f), cubePosition + Vector3f(0.5f, 0.5f, 0.1f)}});
    // The gate stands around z = 1, between the camera and the cube at z = 2. The line from the
    // camera at z = -4 to the cube's centre crosses z = 1 at x = 5 / 6, inside the box.
    description.gates.push_back({1, Box{Vector3f(0.5f, -0.5f, 0.9f), Vector3f(1.5f, 0.5f, 1.1f)}, {0}});
    const std::vector<std::uint8_t> blob = WriteOcclusionData(description);
    m_Scene->SetPVSObjectsArray({PPtr<Renderer>(cube)});
    m_Scene->SetPVSPortalsArray({PPtr<OcclusionPortal>(portal)});
    m_Scene->LoadOcclusionData(blob.data(), blob.size());
    // Comes after the arrays and the data are in place, as it ties the two together.
    m_Scene->RebuildOcclusion();
    // Without gate states the portal could not hide anything, and the frames below would prove
    // nothing.
    ASSERT_TRUE(m_Scene->HasGateStates());
    EXPECT_EQ(0, portal->GetPortalIndex());

    const std::vector<std::uint8_t> closed = Frame();
    const ColorRGBA32 lod = ColourAt(closed, groupPosition);
    EXPECT_EQ(lod, ColorRGBA32(0, 0, 255, 255)) << "the blue level, never the red one";
    EXPECT_EQ(ColourAt(closed, cubePosition), ColorRGBA32(0, 0, 0, 255)) << "the background where the cube stands";
    size_t redPixels = 0;
    // Looks at the red byte of each four-byte pixel in the whole frame, as the patch would miss
    // red elsewhere. Blue and black have no red, so the count must be 0.
    for (size_t i = 0; i < closed.size(); i += 4)
        redPixels += closed[i] > 0;
    EXPECT_EQ(redPixels, 0u);

    // Only the portal's state changes between the two frames; the occlusion data is neither
    // reloaded nor rebuilt.
    portal->SetOpen(true);
    const std::vector<std::uint8_t> open = Frame();
    EXPECT_EQ(ColourAt(open, cubePosition), ColorRGBA32(0, 255, 0, 255)) << "the open gate shows the cube";
    // Opening the portal must leave the choice of level as it was.
    EXPECT_EQ(ColourAt(open, groupPosition), ColorRGBA32(0, 0, 255, 255));
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), GL().GetError());
    for (const LogCapture::Entry& entry : log.Entries())
        ADD_FAILURE() << entry.message;
}
} // namespace
#endif
