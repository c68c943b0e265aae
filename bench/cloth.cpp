// The cloth step on our own solver and the render-side sync of the cloth component.
#include "Platform/PhysicsKit/NxCloth.h"
#include "Platform/PhysicsKit/NxScene.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/RegisterAllClasses.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/InteractiveCloth.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
constexpr float kStep = 1.0f / 60.0f;

void InitializeOnce()
{
    static bool initialized = false;
    if (initialized)
        return;
    initialized = true;
    RegisterAllClasses();
    Object::InitializeAllClasses();
    GetMessageHandler().InitializeMessageIdentifiers();
    Collider::InitializeClass();
    MeshCollider::InitializeClass();
    Rigidbody::InitializeClass();
    InitializeMessageHandlers();
    InitializePhysics();
    auto* manager = static_cast<PhysicsManager*>(
        CreateObjectOfClass(PhysicsManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerInContext(kPhysicsManager, manager);
}

template <class T>
T* Add(GameObject& gameObject)
{
    auto* component = static_cast<T*>(CreateObjectOfClass(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    component->ResetDefaults();
    gameObject.AddComponentInternal(*component);
    return component;
}

GameObject* NewGameObject(const Vector3f& position, const Vector3f& scale)
{
    auto* gameObject = static_cast<GameObject*>(
        CreateObjectOfClass(GameObject::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->ResetDefaults();
    Add<Transform>(*gameObject)->SetLocalTRS(position, Quaternionf(0, 0, 0, 1), scale);
    return gameObject;
}

// A horizontal n x n grid 5 cm apart; with a seam, the middle column is repeated with other
// texture coordinates, so the render layout has n more vertices than the simulation.
Mesh* NewGridMesh(int n, bool seam)
{
    auto* mesh = static_cast<Mesh*>(CreateObjectOfClass(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->ResetDefaults();
    std::vector<Vector3f> points;
    std::vector<Vector2f> uvs;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
        {
            points.emplace_back(0.05f * c, 0.0f, 0.05f * r);
            uvs.emplace_back(float(c) / float(n - 1), float(r) / float(n - 1));
        }
    const int middle = n / 2;
    std::vector<uint16_t> copyOf(n * n);
    for (int i = 0; i < n * n; ++i)
        copyOf[i] = static_cast<uint16_t>(i);
    if (seam)
        for (int r = 0; r < n; ++r)
        {
            copyOf[r * n + middle] = static_cast<uint16_t>(points.size());
            points.push_back(points[r * n + middle]);
            uvs.emplace_back(0.0f, uvs[r * n + middle].y);
        }
    std::vector<uint16_t> triangles;
    for (int r = 0; r + 1 < n; ++r)
        for (int c = 0; c + 1 < n; ++c)
        {
            // The quads right of the seam draw its copies.
            auto at = [&](int row, int column) {
                const int i = row * n + column;
                return column == middle && c >= middle ? copyOf[i] : static_cast<uint16_t>(i);
            };
            triangles.insert(triangles.end(), {at(r, c), at(r + 1, c), at(r, c + 1), at(r, c + 1), at(r + 1, c),
                                               at(r + 1, c + 1)});
        }
    const std::vector<Vector3f> up(points.size(), Vector3f(0, 1, 0));
    mesh->SetVertices(points.data(), static_cast<uint32_t>(points.size()));
    mesh->SetNormals(up.data(), static_cast<uint32_t>(up.size()));
    mesh->SetUV(0, uvs.data(), static_cast<uint32_t>(uvs.size()));
    mesh->SetTrianglesU16(triangles.data(), static_cast<uint32_t>(triangles.size()), 0, false);
    return mesh;
}

// A 32 x 32 cloth 1 cm above a static box (its 1.6 m side covers the cloth), let settle so that it
// rests on the box.
struct RestingCloth
{
    GameObject* box = nullptr;
    GameObject* object = nullptr;
    Mesh* mesh = nullptr;
    Tovak::InteractiveCloth* cloth = nullptr;

    RestingCloth(const Vector3f& at, bool seam)
    {
        InitializeOnce();
        box = NewGameObject(at + Vector3f(0.8f, -0.5f, 0.8f), Vector3f(2, 1, 2));
        Add<BoxCollider>(*box);
        box->Activate();
        mesh = NewGridMesh(32, seam);
        object = NewGameObject(at + Vector3f(0, 0.01f, 0), Vector3f(1, 1, 1));
        cloth = Add<Tovak::InteractiveCloth>(*object);
        cloth->m_Mesh = mesh;
        cloth->m_Thickness = 0.02f;
        object->Activate();
        for (int i = 0; i < 30; ++i)
            Step();
    }
    ~RestingCloth()
    {
        DestroyObjectImmediate(object, true);
        DestroyObjectImmediate(box, true);
        DestroyObjectImmediate(mesh, true);
    }
    // One step of the physics scene; the cloth is kept awake so every step solves it.
    void Step() const
    {
        if (NxCloth* kit = cloth->GetKitCloth())
            kit->wakeUp(0.4f);
        NxScene* scene = GetPhysicsScene();
        scene->simulate(kStep);
        scene->flushStream();
        scene->fetchResults(NX_RIGID_BODY_FINISHED, true);
    }
};

double Seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

// Target: self_collision_ratio at most 3 (one step of the resting cloth with self collision on
// against off, both timed in every iteration).
void BM_ClothStepSelfCollision(benchmark::State& state)
{
    RestingCloth resting(Vector3f(0, 0, 0), false);
    Clock::duration off{}, on{};
    for (auto _ : state)
    {
        resting.cloth->SetSelfCollision(false);
        Clock::time_point start = Clock::now();
        resting.Step();
        off += Clock::now() - start;
        resting.cloth->SetSelfCollision(true);
        start = Clock::now();
        resting.Step();
        on += Clock::now() - start;
    }
    const double perStep = Seconds(off) / static_cast<double>(state.iterations());
    state.counters["plain_step_ms"] = perStep * 1e3;
    state.counters["self_collision_ratio"] = Seconds(off) > 0.0 ? Seconds(on) / Seconds(off) : 0.0;
}
BENCHMARK(BM_ClothStepSelfCollision)->Unit(benchmark::kMillisecond);

// Target: seamed_sync_over_step at most 0.2 (the sync of the seamed cloth, which copies into its
// render layout, against one step of that cloth); seamed_over_plain_sync shows the copy's cost
// against the cloth without seams, which copies nothing.
void BM_ClothSyncSeamedAgainstPlain(benchmark::State& state)
{
    RestingCloth seamed(Vector3f(0, 0, 0), true);
    RestingCloth plain(Vector3f(10, 0, 0), false);
    // Only the seamed cloth is stepped.
    plain.cloth->AdjustActiveCount(true);
    Clock::duration step{}, seamedSync{}, plainSync{};
    for (auto _ : state)
    {
        Clock::time_point start = Clock::now();
        seamed.Step();
        step += Clock::now() - start;
        start = Clock::now();
        seamed.cloth->SyncMeshBuffers();
        seamedSync += Clock::now() - start;
        start = Clock::now();
        plain.cloth->SyncMeshBuffers();
        plainSync += Clock::now() - start;
        benchmark::DoNotOptimize(seamed.cloth->m_RenderVertices.data());
        benchmark::DoNotOptimize(plain.cloth->m_SimVertices.data());
    }
    state.counters["render_vertices"] = seamed.cloth->m_NumRenderVertices;
    state.counters["seamed_sync_over_step"] = Seconds(step) > 0.0 ? Seconds(seamedSync) / Seconds(step) : 0.0;
    state.counters["seamed_over_plain_sync"] =
        Seconds(plainSync) > 0.0 ? Seconds(seamedSync) / Seconds(plainSync) : 0.0;
}
BENCHMARK(BM_ClothSyncSeamedAgainstPlain)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
