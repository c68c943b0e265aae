#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GameCode/Behaviour.h"

class Camera;
namespace Tovak
{
class Material;
}

// Four vertices per cube face, each position (x, y, z) then texture coordinate (u, v).
extern const float SkyboxFaceTable[24][5];

// Gives one camera a skybox material of its own (class 45).
class Skybox : public Behaviour
{
    DECLARE_OBJECT_CLASS(Skybox, Behaviour, 45)
    DECLARE_OBJECT_SERIALIZE()
public:
    Skybox(MemoryLabel label, ObjectCreationMode mode);

    void AddToUpdateLists() override {}
    void RemoveFromUpdateLists() override {}

    Tovak::Material* GetMaterial() const;
    void SetMaterial(Tovak::Material* material);

    // Draws the material's sky around the camera, beyond anything its far plane clips.
    static void RenderSkyboxMaterial(Tovak::Material* material, Camera& camera);

private:
    PPtr<Tovak::Material> m_CustomSkybox;
};

// The material of the game object's enabled Skybox, or null.
Tovak::Material* GetSkyboxComponentMaterial(Tovak::GameObject& gameObject);

void RegisterSkyboxClass();
void RegisterSkyboxCallbacks();
