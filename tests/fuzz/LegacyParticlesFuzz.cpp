// One component of a full legacy particle set read from outside bytes, then ten frames and a
// render on the recording device. The first byte picks the class: the ellipsoid emitter, the
// mesh emitter, the animator, the world collider or the renderer. For the mesh emitter the next
// bytes give its four-vertex mesh's indices (a count, the indices, a strip flag) before the read.
// The particle count stays within 16250, no placement hangs, nothing reads past an array or a
// vertex chunk.
#include "tests/fuzz/FuzzTarget.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/MeshParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/Filters/Particles/WorldParticleCollider.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Shaders/ChannelAssigns.h"
#include "tests/TestSupport/RecordingDynamicVBO.h"
#include "tests/TestSupport/RecordingGfxDevice.h"
#include "tests/TestSupport/TestObjects.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// Builds a camera and a particle object for each input, overwrites one component with a binary
// read, then steps and renders the whole object. The input is consumed front to back through one
// offset: the class choice, then the mesh description if there is one, and the rest goes to the
// reader. The emitter and the renderer run whichever component was read, so outside values in one
// meet the others' own state. The device, vertex buffer and time manager are statics that outlive
// a run, so the end of the function unhooks and clears what the next input must not inherit.
TOVAK_FUZZ_TARGET(legacy_particles)
{
    static const bool quiet = (TovakFuzz::QuietEngineOutput(), true);
    (void)quiet;
    EnsureObjectModelInitialized();
    // The comma expression runs its steps left to right and, as the initialiser of a static, only
    // for the first input.
    static const bool messages = (GetMessageHandler().InitializeMessageIdentifiers(), CallClassInitFunctions(),
                                  InitializeMessageHandlers(), true);
    (void)messages;
    static TimeManager* const time = [] {
        TimeManager* manager = NewTestObject<TimeManager>();
        SetManagerInContext(kTimeManager, manager);
        return manager;
    }();
    (void)time;
    if (size < 1)
        return 0;
    // A first byte of 7 gives 7 % 5 = 2, the animator; 0 and 1 pick an emitter, 3 the collider and
    // 4 the renderer.
    const int kind = data[0] % 5;
    std::size_t at = 1;

    static RecordingGfxDevice device;
    static RecordingDynamicVBO vbo;
    // Remembered so that the end of the run removes the device only if this run installed it.
    const bool ownDevice = !IsGfxDevice();
    if (ownDevice)
        SetGfxDevice(&device);
    vbo.exact = true;
    vbo.countsOnly = true;
    device.dynamicVBOAnswer = &vbo;
    Tovak::GameObject* cameraObject = CreateGameObject("fuzz camera", "Transform", "Camera", nullptr);
    GetRenderManager().SetCurrentCamera(cameraObject->QueryComponent<Camera>());

    Mesh* mesh = nullptr;
    Tovak::GameObject* gameObject = nullptr;
    if (kind == 1)
    {
        mesh = NewTestObject<Mesh>();
        const Vector3f points[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0)};
        mesh->SetVertices(points, 4);
        // At most 15 indices. A count larger than the bytes left is cut short by the loop: a count
        // of 3 with two bytes left gives two indices, and the strip flag is then false.
        const std::size_t count = at < size ? data[at++] % 16 : 0;
        std::vector<std::uint16_t> indices;
        for (std::size_t i = 0; i < count && at < size; ++i)
            indices.push_back(static_cast<std::uint16_t>(data[at++] % 6)); // 4 and 5 lie past the vertices
        const bool strip = at < size && (data[at++] & 1) != 0;
        mesh->SetTrianglesU16(indices.data(), static_cast<std::uint32_t>(indices.size()), 0, strip);
        gameObject = CreateGameObject("fuzz", "Transform", "MeshParticleEmitter", "ParticleAnimator",
                                      "WorldParticleCollider", "ParticleRenderer", nullptr);
        gameObject->QueryComponent<MeshParticleEmitter>()->SetMesh(PPtr<Mesh>(mesh));
    }
    else
    {
        gameObject = CreateGameObject("fuzz", "Transform", "EllipsoidParticleEmitter", "ParticleAnimator",
                                      "WorldParticleCollider", "ParticleRenderer", nullptr);
    }
    // Looked up by the base class ID, so the code below drives either emitter class without
    // branching.
    auto* emitter = static_cast<ParticleEmitter*>(gameObject->QueryComponentByClassID(ParticleEmitter::GetClassIDStatic()));
    auto* renderer = gameObject->QueryComponent<ParticleRenderer>();
    TOVAK_FUZZ_CHECK(emitter != nullptr && renderer != nullptr);
    // The casts give the branches one common pointer type. Kinds 0 and 1 share the emitter branch
    // because its class was settled when the object was built.
    Object* target = kind <= 1 ? static_cast<Object*>(emitter)
                     : kind == 2 ? static_cast<Object*>(gameObject->QueryComponent<ParticleAnimator>())
                     : kind == 3 ? static_cast<Object*>(gameObject->QueryComponent<WorldParticleCollider>())
                                 : static_cast<Object*>(renderer);

    at = std::min(at, size);
    std::vector<std::uint8_t> bytes(data + at, data + size);
    // The extra byte keeps the vector non-empty, so its data pointer is usable even when no input
    // is left. It is not part of the length: a one-byte input gives length 0 and a block of one
    // byte.
    bytes.push_back(0);
    std::uint8_t* block = bytes.data();
    const std::size_t length = size - at;
    MemoryCacherReadBlocks reader(&block, length, length + 1);
    BinaryReadTransfer transfer(kIgnoreOwnershipLinks);
    transfer.Init(&reader, 0, length);
    target->TransferBinaryRead(transfer);
    (void)transfer.End();
    // Set again after the read, so the emitter runs on the mesh built above whatever reference the
    // read left behind.
    if (kind == 1)
        static_cast<MeshParticleEmitter*>(emitter)->SetMesh(PPtr<Mesh>(mesh));
    // The read fills the component from outside bytes, so both calls come before the first frame
    // uses it.
    target->CheckConsistency();
    target->AfterLoad(0);

    const ChannelAssigns channels;
    for (int frame = 0; frame < 10; ++frame)
    {
        emitter->UpdateParticleSystem(1.0f / 30.0f);
        // Checked in each frame, so an overshoot that later frames would undo is still caught.
        TOVAK_FUZZ_CHECK(emitter->GetParticleCount() <= kMaxLegacyParticles);
    }
    // Leaves only the calls of the render below for the loop to judge.
    vbo.calls.clear();
    renderer->Render(0, channels);
    TOVAK_FUZZ_CHECK(vbo.GuardsIntact());
    // Each release must carry four vertices for every live particle, so 10 particles need 40. A
    // render that releases nothing passes.
    for (const RecordingDynamicVBO::Call& call : vbo.calls)
        if (call.kind == RecordingDynamicVBO::kRelease)
            TOVAK_FUZZ_CHECK(call.vertices == 4u * static_cast<unsigned>(emitter->GetParticleCount()));
    device.ClearCalls();

    // The object goes before the mesh its emitter refers to; the mesh is no component, so it needs
    // its own destruction.
    DestroyObjectImmediate(gameObject);
    if (mesh != nullptr)
        DestroySingleObject(mesh);
    // Cleared first, so the render manager does not keep a pointer to a destroyed camera.
    GetRenderManager().SetCurrentCamera(nullptr);
    DestroyObjectImmediate(cameraObject);
    device.dynamicVBOAnswer = nullptr;
    if (ownDevice)
        SetGfxDevice(nullptr);
    return 0;
}
