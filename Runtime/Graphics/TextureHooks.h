#pragma once

#include <vector>

// What the quality settings and the screen capture need of the texture code: the process-wide
// anisotropic filtering mode and limits, the master texture limit, and each loaded texture's mip
// bias. Textures are named by instance ID (every loaded object derived from Texture, class 27).
// The texture code installs its implementation; without one these services are absent and
// their callers skip them.
class TextureHooks
{
public:
    virtual ~TextureHooks() = default;

    // Texture::SetAnisoLimit: 0 off, 1 per texture, 2 forced; re-applies every texture's sampler
    // settings when the mode changes.
    virtual void SetAnisoLimit(int mode) = 0;
    // Texture::SetMasterTextureLimit: top mip levels dropped; reloads every texture when asked.
    virtual void SetMasterTextureLimit(int limit, bool reloadNow) = 0;
    // gUserMinAniso and gUserMaxAniso.
    virtual void GetAnisoLimits(int& minimum, int& maximum) = 0;
    virtual void SetAnisoLimits(int minimum, int maximum) = 0;

    virtual void FindAllTextures(std::vector<int>& instanceIDs) = 0;
    // False when no texture has the ID any more.
    virtual bool GetMipBias(int texture, float& bias, bool& hasMipMap) = 0;
    // Stores the bias, then Texture::ApplySettings pushes the settings to the device; nothing
    // for a texture that no longer exists.
    virtual void SetMipBiasAndApply(int texture, float bias) = 0;
};

// Null when no implementation is installed.
TextureHooks* GetTextureHooks();
void SetTextureHooks(TextureHooks* hooks);
