#pragma once

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"

class Mesh;

// Says which mesh its game object shows and hands it to the object's mesh renderer and mesh
// particle emitter; makes the filter's own copy of the mesh on request.
class MeshFilter : public Tovak::Component
{
    DECLARE_OBJECT_CLASS(MeshFilter, Tovak::Component, 33)
    DECLARE_OBJECT_SERIALIZE()
public:
    static constexpr int kMeshRendererClassID = 23;
    static constexpr int kMeshParticleEmitterClassID = 87;

    MeshFilter(MemoryLabel label, ObjectCreationMode mode);
    ~MeshFilter() override;

    void AfterLoad(int mode) override;

    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    void SetSharedMesh(PPtr<Mesh> mesh);
    void SetSharedMeshFromMesh(Mesh* mesh);
    // The filter's own instance of its mesh, made on first use; it becomes the shared mesh.
    Mesh* GetInstantiatedMesh();
    // Tells the renderer and the emitter whose reference differs from m_Mesh.
    void AssignMeshToRenderer();

private:
    PPtr<Mesh> m_Mesh;
};

// A mesh owned by owner: the mesh itself when it already is, else a copy of it (or a new empty
// mesh named after the owner's game object without one). Outside play mode it logs that the
// copy leaks, and copies anyway.
Mesh* InstantiateMeshForOwner(Mesh* mesh, Tovak::Component& owner);

// The first component of the game object whose class derives from the class, or null.
Tovak::Component* GetComponentOfClassID(Tovak::GameObject& gameObject, int classID);

// What the filter needs of the mesh particle emitter (class 87), which belongs to the particle
// code; without hooks the emitter is not told.
struct MeshParticleEmitterHooks
{
    PPtr<Mesh> (*getMesh)(Tovak::Component& emitter) = nullptr;
    void (*setMesh)(Tovak::Component& emitter, PPtr<Mesh> mesh) = nullptr; // MeshParticleEmitter::SetMesh
};
void SetMeshParticleEmitterHooks(const MeshParticleEmitterHooks& hooks);

Object* ProduceMeshFilter(MemoryLabel label, ObjectCreationMode mode);
void RegisterMeshFilterClass();
void InitMeshFilterStatics();
void RegisterMeshFilterCallbacks();
