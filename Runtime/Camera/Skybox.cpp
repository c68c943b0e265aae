/*
 * Draws a sky cube around a camera and provides the component that stores a per-camera sky
 * material. The component only holds and serializes the material; the drawing is a static function
 * that takes any material, so it needs no component. That function swaps in its own world and
 * projection matrices, picks one of two drawing paths by the shader's pass count, and puts the
 * saved matrices back at the end. Both paths read the same vertex table.
 */
#include "Runtime/Camera/Skybox.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "External/shaderlang/Library/intshader.h"

#include <cstring>

// The faces come in the order +Z, -Z, +X, -X, +Y, -Y. In a six-pass shader pass n draws face n, so
// reordering the rows would put textures on the wrong sides.
const float SkyboxFaceTable[24][5] = {
    {-1, 1, 1, 0, 1},   {1, 1, 1, 1, 1},   {1, -1, 1, 1, 0},   {-1, -1, 1, 0, 0},
    {1, 1, -1, 0, 1},   {-1, 1, -1, 1, 1}, {-1, -1, -1, 1, 0}, {1, -1, -1, 0, 0},
    {1, 1, 1, 0, 1},    {1, 1, -1, 1, 1},  {1, -1, -1, 1, 0},  {1, -1, 1, 0, 0},
    {-1, 1, -1, 0, 1},  {-1, 1, 1, 1, 1},  {-1, -1, 1, 1, 0},  {-1, -1, -1, 0, 0},
    {-1, 1, -1, 0, 1},  {1, 1, -1, 1, 1},  {1, 1, 1, 1, 0},    {-1, 1, 1, 0, 0},
    {-1, -1, 1, 0, 1},  {1, -1, 1, 1, 1},  {1, -1, -1, 1, 0},  {-1, -1, -1, 0, 0},
};

namespace
{
// Position and first texture coordinate.
constexpr std::uint32_t kSkyboxChannelMask = 9;
} // namespace

Skybox::Skybox(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
}

template <class TransferFunction>
void Skybox::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_CustomSkybox, "m_CustomSkybox", kMetaFlagSetting);
}

IMPLEMENT_OBJECT_SERIALIZE(Skybox)

Tovak::Material* Skybox::GetMaterial() const
{
    return m_CustomSkybox.Resolve();
}

void Skybox::SetMaterial(Tovak::Material* material)
{
    m_CustomSkybox = material;
}

void Skybox::RenderSkyboxMaterial(Tovak::Material* material, Camera& camera)
{
    GfxDevice* device = GetGfxDevicePtr();
    // Leaving here is harmless to the device because no matrix has been saved or changed yet.
    if (material == nullptr || device == nullptr)
        return;
    Shader* shader = material->GetShader();
    DeviceMatrixState saved;
    saved.Save();

    // The near plane is pulled in a hundredfold for the sky alone; the camera's own setting is not
    // touched.
    const float nearPlane = camera.GetNear() * 0.01f;
    Matrix4x4f projection;
    if (camera.GetOrthographic())
        projection.SetIdentity();
    else
        camera.CalculateProjectionMatrix(nearPlane, camera.GetFar(), projection);
    // The far plane at infinity: nothing of the sky is ever clipped.
    projection.Get(2, 2) = -0.999999f;
    // For a perspective camera, depth at distance D becomes 0.999999 - 1.999999 * nearPlane / D:
    // -1 at the near plane and just under 1 however far away the sky is. An orthographic camera
    // starts from identity and gets a perspective divide from this entry too.
    projection.Get(3, 2) = -1.0f;
    projection.Get(2, 3) = -1.999999f * nearPlane;
    Matrix4x4f world;
    world.SetTranslate(camera.GetPosition());
    // Table positions are +-1, so with a far distance of 1000 each face lies 10000 from the
    // camera, which stays at the cube's centre.
    const float scale = 10.0f * camera.GetFar();
    world.Scale(Vector3f(scale, scale, scale));
    device->SetWorldMatrix(world);
    device->SetProjectionMatrix(projection);

    const ShaderLang::IntShader* intShader = shader != nullptr ? shader->GetShaderLangShader() : nullptr;
    const ShaderLang::SubShader* subShader = intShader != nullptr ? intShader->GetSubShader(0) : nullptr;
    // A missing shader or subshader counts as zero passes: neither path draws, and control still
    // reaches the restore below.
    const int passCount = subShader != nullptr ? subShader->GetValidPassCount() : 0;
    // Six passes mean one texture per face, drawn with the table's u and v.
    if (passCount == 6)
    {
        DynamicVBO* vbo = device->GetDynamicVBO();
        for (int face = 0; face < 6 && vbo != nullptr; ++face)
        {
            void* vertices = nullptr;
            if (!vbo->GetChunk(kSkyboxChannelMask, 4, 0, DynamicVBO::kDrawQuads, &vertices, nullptr))
                continue;
            // Copies the face's four rows as they are, 20 bytes each, so the table's layout has to
            // agree with kSkyboxChannelMask. Face 2 starts at row 8.
            std::memcpy(vertices, SkyboxFaceTable[face * 4], sizeof(float) * 5 * 4);
            vbo->ReleaseChunk(4, 0);
            // A pass that draws nothing leaves the previous pass state: skip the face.
            if (const ChannelAssigns* channels = material->SetPassWithShader(face, shader, 0))
                vbo->DrawChunk(*channels, 2);
        }
    }
    else
    {
        // With any other count each pass draws the whole cube.
        for (int pass = 0; pass < passCount; ++pass)
        {
            if (material->SetPassWithShader(pass, shader, 0) == nullptr)
                continue;
            device->ImmediateBegin(DynamicVBO::kDrawQuads);
            for (const float* vertex : SkyboxFaceTable)
            {
                // The corner position doubles as a three-component texture coordinate, giving the
                // direction from the cube's centre that a cube map lookup needs; u and v are
                // unused here.
                device->ImmediateTexCoordAll(vertex[0], vertex[1], vertex[2]);
                device->ImmediateVertex(vertex[0], vertex[1], vertex[2]);
            }
            device->ImmediateEnd();
        }
    }
    saved.Restore();
}

Tovak::Material* GetSkyboxComponentMaterial(Tovak::GameObject& gameObject)
{
    Skybox* skybox = gameObject.QueryComponent<Skybox>();
    return skybox != nullptr && skybox->GetEnabled() ? skybox->GetMaterial() : nullptr;
}

void RegisterSkyboxClass()
{
    RegisterClassAfterBase<Skybox>(&RegisterBehaviourClass, false);
}

void RegisterSkyboxCallbacks()
{
    RegisterClassCallbacks(Skybox::GetClassIDStatic(), &RegisterSkyboxClass, nullptr, nullptr);
}
