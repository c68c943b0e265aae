// Static batching on the real ES 2.0 device: the combined mesh draws what the objects drew.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "TestSupport/FreshProcess.h"
#include "TestSupport/LogCapture.h"
#include "tests/Runtime/Mono/GLES20RenderWorld.h"

namespace
{
using GLES20RenderWorld::kHeight;
using GLES20RenderWorld::kWidth;
using GLES20RenderWorld::RenderWorld;

// A unit cube of 8 corners and 12 triangles.
Mesh* CubeMesh()
{
    // A mesh made in code, with no asset behind it. Both cubes share this one mesh, so what the
    // combined batch holds has to come from each cube's own transform.
    Mesh* mesh = CreateMeshFromCode(0);
    std::vector<Vector3f> corners;
    // Bit 0 of i picks the side on x, bit 1 on y and bit 2 on z, so corner 5 (binary 101) is (0.5,
    // -0.5, 0.5). The index table below relies on this numbering.
    for (int i = 0; i < 8; ++i)
        corners.emplace_back((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f);
    mesh->SetVertices(corners.data(), 8);
    // Six indices make one face, in the order -z, +z, -y, +y, -x, +x: the first six use corners 0
    // to 3, where bit 2 is clear. The triangles all wind the same way as seen from outside, so a
    // flipped winding after combining would show different faces and change the picture.
    const std::uint16_t faces[36] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                     2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    EXPECT_TRUE(mesh->SetTrianglesU16(faces, 36, 0, false));
    return mesh;
}

// Renders the camera once through its managed Render method and returns the picture as four bytes
// per pixel. The test calls it before and after the combine, so both pictures take the same path
// and can be compared byte by byte.
std::vector<std::uint8_t> Frame(RenderWorld& r, Camera* camera)
{
    // Has to come before Render, so that the changes made to transforms, meshes and materials
    // since the last frame have reached the renderers when the camera draws.
    Renderer::UpdateAllPendingRenderers();
    r.Call(camera, "Render()");
    std::vector<std::uint8_t> pixels(kWidth * kHeight * 4);
    // A failed read would leave the buffer at zero, and two zeroed frames would compare equal, so
    // the result is checked here.
    EXPECT_TRUE(r.device->ReadPixels(0, 0, kWidth, kHeight, pixels.data()));
    return pixels;
}

// The count of pure red pixels guards against a false pass: two frames of bare blue background
// would match as well. The check that the filters no longer point at the cube shows that the
// second frame really draws the batch.
TEST(StaticBatchingGLES20, TwoCubesDrawTheSameBeforeAndAfterCombining)
{
    EXPECT_IN_FRESH_PROCESS({
        RenderWorld r;
        ASSERT_TRUE(r.Start());
        Tovak::Scene* scene = NewTestObject<Tovak::Scene>();
        SetManagerInContext(kScene, scene);
        Tovak::Material* material = nullptr;
        {
            LogCapture quiet;
            material = Tovak::Material::CreateMaterialFromText(
                "Shader \"Flat\" { SubShader { Pass { SetTexture [_Dummy] { constantColor (1,0,0,1) combine constant "
                "} } } }",
                0);
        }
        ASSERT_NE(material, nullptr);
        Mesh* cube = CubeMesh();
        const Vector3f positions[2] = {{-1.2f, 0.0f, 5.0f}, {1.3f, 0.4f, 6.0f}};
        const Vector3f scales[2] = {{1.0f, 1.0f, 1.0f}, {0.8f, 1.6f, 1.0f}};
        std::vector<Tovak::GameObject*> cubes;
        for (int i = 0; i < 2; ++i)
        {
            // The component names form a variable argument list that ends at the nullptr.
            Tovak::GameObject* go = CreateGameObject("Cube", "Transform", "MeshFilter", "MeshRenderer", nullptr);
            Transform* transform = GetTransformOf(*go);
            transform->SetLocalPosition(positions[i]);
            // The y angle is 0.7 for the first cube and 1.4 for the second. With the uneven scale
            // of the second cube, a combine that skipped or misordered rotation and scale would
            // move pixels.
            transform->SetLocalRotation(EulerToQuaternion(Vector3f(0.4f, 0.7f * static_cast<float>(i + 1), 0.0f)));
            transform->SetLocalScale(scales[i]);
            go->QueryComponent<MeshFilter>()->SetSharedMeshFromMesh(cube);
            Renderer* renderer = go->QueryComponent<Renderer>();
            // The slot count is set first, so that slot 0 exists when the material is stored in
            // it.
            renderer->SetMaterialCount(1);
            renderer->SetMaterial(PPtr<Tovak::Material>(material), 0);
            // The order here is the order of the managed array passed to Combine later.
            cubes.push_back(go);
        }
        Camera* camera = CreateGameObject("Camera", "Transform", "Camera", nullptr)->QueryComponent<Camera>();
        camera->SetClearFlags(2);
        camera->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));

        const std::vector<std::uint8_t> before = Frame(r, camera);
        size_t red = 0;
        for (size_t i = 0; i < before.size(); i += 4)
            red += before[i] == 255 && before[i + 2] == 0;
        EXPECT_GT(red, 50u);

        MonoArray* gos = mono_array_new(r.world.Domain(), r.world.EngineClass("GameObject"), 2);
        for (int i = 0; i < 2; ++i)
            mono_array_setref(gos, i, r.world.Wrap(cubes[static_cast<size_t>(i)]));
        const auto combined = r.world.Call(
            "TovakEngine.StaticBatchingUtility:Combine(TovakEngine.GameObject[],TovakEngine.GameObject)", nullptr,
            {gos, nullptr});
        ASSERT_FALSE(combined.Raised()) << combined.message;
        Mesh* batch = PPtrToMesh(cubes[0]->QueryComponent<MeshFilter>()->GetSharedMesh());
        ASSERT_NE(batch, cube);
        EXPECT_EQ(batch, PPtrToMesh(cubes[1]->QueryComponent<MeshFilter>()->GetSharedMesh()));
        EXPECT_EQ(cubes[1]->QueryComponent<Renderer>()->GetStaticBatchIndex(), batch->GetInstanceID());

        const std::vector<std::uint8_t> after = Frame(r, camera);
        size_t differing = 0;
        for (size_t i = 0; i < before.size(); ++i)
            differing += before[i] != after[i];
        EXPECT_EQ(differing, 0u);
        SetManagerInContext(kScene, nullptr);
    });
}
} // namespace
