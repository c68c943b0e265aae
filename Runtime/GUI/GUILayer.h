#pragma once

#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Vector2f.h"

#include <cstdint>
#include <set>
#include <vector>

class Camera;
class GUIElement;
class Transform;
namespace Tovak
{
class GameObject;
}

// Every screen-space element that is active and enabled, by instance ID, shared by all
// cameras' layers. Changes queue up and apply at the next layer render, so hit tests see the
// set the last render drew.
class GUIElementRegistry
{
public:
    struct Change
    {
        uint8_t add;
        int instanceID;
    };

    GUIElementRegistry();

    void QueueChange(bool add, int instanceID) { m_Pending.push_back(Change{add ? uint8_t(1) : uint8_t(0), instanceID}); }
    void ApplyPendingChanges();

    const std::set<int>& GetElements() const { return m_Elements; }
    const std::vector<Change>& GetPending() const { return m_Pending; }
    // Differs after every applied change, and between any two registries of the process.
    std::uint64_t GetVersion() const { return m_Version; }

private:
    std::set<int> m_Elements;
    std::vector<Change> m_Pending;
    std::uint64_t m_Version;
};

// Null before the GUILayer class is initialised and after its cleanup.
GUIElementRegistry* GetGUIElementRegistry();

// Draws the registered elements for the camera on its game object and finds the one under a
// screen point.
class GUILayer : public Behaviour
{
    DECLARE_OBJECT_CLASS(GUILayer, Behaviour, 92)
public:
    GUILayer(MemoryLabel label, ObjectCreationMode mode);

    void AddToUpdateLists() override {}
    void RemoveFromUpdateLists() override {}

    void RenderGUILayer();
    // The topmost hittable element under the screen point in pixels, or null.
    GUIElement* HitTest(const Vector2f& screenPoint);

    // An element with its game object and transform as the last render resolved them.
    struct DrawEntry
    {
        float z;
        int instanceID;
        GUIElement* element;
        Tovak::GameObject* gameObject;
        Transform* transform;
    };

private:
    // Rebuilds m_DrawOrder from the registry unless it still holds: the same registry version and
    // no object destroyed since it was built. Then sorts it by the current z values.
    void UpdateDrawOrder(GUIElementRegistry& registry);

    // The registry's elements in last frame's draw order. Pointers stay good while no object was
    // destroyed, which the instance-ID map's removal count tells.
    std::vector<DrawEntry> m_DrawOrder;
    std::uint64_t m_DrawOrderVersion = 0;
    std::uint64_t m_DrawOrderRemovals = 0;
    const GUIElementRegistry* m_DrawOrderRegistry = nullptr;
    // The storage the render draws from, reused so that a frame allocates nothing.
    std::vector<DrawEntry> m_DrawCopy;
};

// The camera's GUI step: the enabled GUILayer on the camera's game object draws, if any.
void RenderCameraGUILayer(Camera& camera);

// Bit L of the mask, for layers 0..31 only: larger layers never match.
inline bool IsLayerInMask(uint32_t layer, uint32_t mask)
{
    return layer <= 31u && (mask & (1u << layer)) != 0;
}

void RegisterGUILayerClass();
void InitializeGUILayerClass();
void CleanupGUILayerClass();
void RegisterGUILayerCallbacks();
