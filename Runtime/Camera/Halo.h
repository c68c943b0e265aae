#pragma once

#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/ColorRGBA.h"

// A glow of a colour and size at its game object's position, kept by the scene's halo manager
// while the component is enabled on an active object.
class Halo : public Behaviour
{
    DECLARE_OBJECT_CLASS(Halo, Behaviour, 122)
    DECLARE_OBJECT_SERIALIZE()
public:
    Halo(MemoryLabel label, ObjectCreationMode mode);
    ~Halo() override;

    void AfterLoad(int mode) override;
    void ResetDefaults() override;
    void AddToUpdateLists() override;
    void RemoveFromUpdateLists() override;

    // Colour and size reach the manager at the next transform change, activation or reload.
    const ColorRGBA32& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBA32& color) { m_Color = color; }
    float GetSize() const { return m_Size; }
    void SetSize(float size) { m_Size = size; }
    // 0 while unregistered (also in a level without a halo manager).
    int GetHandle() const { return m_Handle; }

    void UpdateHalo();

private:
    ColorRGBA32 m_Color = ColorRGBA32(128, 128, 128, 255);
    float m_Size = 5.0f;
    int m_Handle = 0;
};

// A camera-side marker with no behaviour of its own: halos draw for every camera whose culling
// mask includes their layer.
class HaloLayer : public Behaviour
{
    DECLARE_OBJECT_CLASS(HaloLayer, Behaviour, 125)
public:
    HaloLayer(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    void AddToUpdateLists() override {}
    void RemoveFromUpdateLists() override {}
};

void RegisterHaloClass();
void RegisterHaloCallbacks();
void RegisterHaloLayerClass();
void RegisterHaloLayerCallbacks();
