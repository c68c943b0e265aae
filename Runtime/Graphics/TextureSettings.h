#pragma once

#include "Runtime/GfxDevice/TextureID.h"

// A texture's sampling settings as asset files store them ("GLTextureSettings").
struct TextureSettings
{
    int m_FilterMode = 1; // 0 point, 1 bilinear, 2 trilinear
    int m_Aniso = 1;      // 0: none
    float m_MipBias = 0.0f;
    int m_WrapMode = 0; // 0 repeat, 1 clamp to edge

    void Reset() { *this = TextureSettings(); }
    // Clamps the filter and wrap modes into their ranges; anisotropy and bias stay as read.
    void CheckConsistency();
    // The effective anisotropy: 1 without anisotropy or with point filtering, else the level
    // held within gUserMinAniso..gUserMaxAniso.
    int GetEffectiveAniso() const;
    // Hands the settings to the device. The device interface takes no colour space for sampler
    // settings, so the one passed here only documents the caller's rule.
    void Apply(TextureID texture, int dimension, bool hasMipMap, int colorSpace) const;

    // gUserMinAniso and gUserMaxAniso; out-of-range values are stored and reported.
    static void SetAnisoLimits(int minimum, int maximum);
    static void GetAnisoLimits(int& minimum, int& maximum);

    static const char* GetTypeString() { return "GLTextureSettings"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_FilterMode, "m_FilterMode");
        transfer.Transfer(m_Aniso, "m_Aniso");
        transfer.Transfer(m_MipBias, "m_MipBias");
        transfer.Transfer(m_WrapMode, "m_WrapMode");
    }
};
