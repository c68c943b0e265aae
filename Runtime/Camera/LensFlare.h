#pragma once

#include "Runtime/BaseClasses/BitField.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/ColorRGBA.h"

class Flare;

// A flare source at its game object's position (or, when directional, at infinity along its
// forward axis). Holds a flare-manager slot while it is enabled on an active object.
class LensFlare : public Behaviour
{
    DECLARE_OBJECT_CLASS(LensFlare, Behaviour, 123)
    DECLARE_OBJECT_SERIALIZE()
public:
    LensFlare(MemoryLabel label, ObjectCreationMode mode);
    ~LensFlare() override;

    void AfterLoad(int mode) override;
    void ResetDefaults() override;
    void AddToUpdateLists() override;
    void RemoveFromUpdateLists() override;

    Flare* GetFlare() const;
    void SetFlare(Flare* flare);
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBAf& color);
    float GetBrightness() const { return m_Brightness; }
    void SetBrightness(float brightness);
    std::uint32_t GetIgnoreLayers() const { return m_IgnoreLayers.m_Bits; }
    void SetIgnoreLayers(std::uint32_t layers) { m_IgnoreLayers.m_Bits = layers; }
    bool GetDirectional() const { return m_Directional; }
    void SetDirectional(bool directional) { m_Directional = directional; }
    int GetFlareHandle() const { return m_FlareHandle; }

    void TransformChanged();
    void UpdateFlare();

private:
    PPtr<Flare> m_Flare;
    ColorRGBAf m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 0.0f);
    float m_Brightness = 1.0f;
    BitField m_IgnoreLayers;
    int m_FlareHandle = -1;
    bool m_Directional = false;
};

// Gives its camera a fade list in the flare manager while enabled: that camera draws flares.
class FlareLayer : public Behaviour
{
    DECLARE_OBJECT_CLASS(FlareLayer, Behaviour, 124)
public:
    FlareLayer(MemoryLabel label, ObjectCreationMode mode);

    void AddToUpdateLists() override;
    void RemoveFromUpdateLists() override;
};

void RegisterLensFlareClass();
void RegisterLensFlareCallbacks();
void RegisterFlareLayerClass();
void RegisterFlareLayerCallbacks();
