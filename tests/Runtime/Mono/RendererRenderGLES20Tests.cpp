// Renderer.Render after Material.SetPass, from managed code, on the real ES 2.0 device.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "TestSupport/FreshProcess.h"
#include "TestSupport/LogCapture.h"
#include "tests/Runtime/Mono/GLES20RenderWorld.h"

namespace
{
using GLES20RenderWorld::Outcome;
using GLES20RenderWorld::RenderWorld;

// A flat red pass; with `ztest` its depth test too.
std::string FlatShader(const char* ztest)
{
    // The argument is pasted into the pass as a render state. An empty string leaves the depth
    // test at its default, which the quad passes: it lies at z 0, in front of the cleared depth of
    // 1.
    return std::string("Shader \"Flat\" { SubShader { Pass { Cull Off ") + ztest +
           " SetTexture [_Dummy] { constantColor (1,0,0,1) combine constant } } } }";
}

// With identity matrices the corners at -1 and 1 are already clip coordinates, so the quad covers
// the whole target and the centre pixel decides each case. Red means the quad was drawn; blue, the
// clear colour, means nothing was drawn over it.
TEST(RendererRenderGLES20, RenderDrawsTheSubsetWithTheLastPassSet)
{
    EXPECT_IN_FRESH_PROCESS({
        RenderWorld r;
        ASSERT_TRUE(r.Start());
        // One quad over the whole clip space, drawn with identity matrices.
        Mesh* mesh = NewTestObject<Mesh>();
        mesh->ResetDefaults();
        const Vector3f positions[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
        mesh->SetVertices(positions, 4);
        const std::uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
        ASSERT_TRUE(mesh->SetTrianglesU16(quad, 6, 0, false));
        mesh->AfterLoad(0);
        Tovak::GameObject* gameObject = CreateGameObject("Quad", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        ASSERT_NE(gameObject, nullptr);
        gameObject->QueryComponent<MeshFilter>()->SetSharedMeshFromMesh(mesh);
        MonoObject* renderer = r.world.Wrap(gameObject->QueryComponent<Renderer>());
        r.device->SetProjectionMatrix(Matrix4x4f::identity);
        r.device->SetViewMatrix(Matrix4x4f::identity);

        auto material = [&](const std::string& text) {
            // mono_object_new only allocates the object, so the constructor has to be called
            // explicitly below before the material can be used.
            MonoObject* object = mono_object_new(r.world.Domain(), r.world.EngineClass("Material"));
            MonoString* contents = r.world.String(text.c_str());
            LogCapture quiet;
            EXPECT_FALSE(r.world.Call("TovakEngine.Material:.ctor(string)", object, {contents}).Raised());
            return object;
        };
        auto drawWith = [&](MonoObject* m, int index) {
            const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
            // A scissor rectangle would also limit the clear, and red from an earlier draw could
            // then remain at the centre.
            r.device->DisableScissor();
            r.device->Clear(7, blue, 1.0f, 0);
            int pass = 0;
            // Must come before Render, which is given no material, only an index; the pass set
            // here is what it draws with. It succeeds for the ZTest Never pass too, so blue there
            // comes from the depth test.
            EXPECT_TRUE(r.world.Call("TovakEngine.Material:SetPass(int)", m, {&pass}).Bool());
            const Outcome drawn = r.world.Call("TovakEngine.Renderer:Render(int)", renderer, {&index});
            // Also holds for index 1, which the mesh does not have: that case is logged and
            // skipped without an exception.
            EXPECT_FALSE(drawn.Raised()) << drawn.message;
            return r.Centre();
        };
        const std::vector<std::uint8_t> red{255, 0, 0};
        const std::vector<std::uint8_t> blue{0, 0, 255};
        MonoObject* flat = material(FlatShader(""));
        EXPECT_EQ(drawWith(flat, 0), red);

        // A pass that never passes its depth test is set, and draws nothing.
        MonoObject* never = material(FlatShader("ZTest Never"));
        EXPECT_EQ(drawWith(never, 0), blue);

        // The mesh has one sub-mesh: slot 1 has nothing to draw.
        LogCapture log;
        EXPECT_EQ(drawWith(flat, 1), blue);
        EXPECT_EQ(log.Count("Renderer.Render: material index 1 is out of range."), 1u);
    });
}
} // namespace
