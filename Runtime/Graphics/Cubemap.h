#pragma once

#include "Runtime/Graphics/Texture2D.h"

// A cube map (class 89): a Texture2D whose six images are the faces +X, -X, +Y, -Y, +Z, -Z of
// one square power-of-two size.
class Cubemap : public Texture2D
{
    DECLARE_OBJECT_CLASS(Cubemap, Texture2D, 89)
public:
    Cubemap(MemoryLabel label, ObjectCreationMode mode);

    int GetDimension() const override { return 4; }
    // Always six images of width x width; the image count is ignored.
    bool InitTexture(int width, int height, int format, int mipFlags = kMipmapMask, int imageCount = 6) override;
    void UploadTexture(bool reupload) override;
};

// A volume texture (class 117): one image with its own mip chain per slice, the depth being the
// image count. The devices of this system cannot upload them.
class Texture3D : public Texture2D
{
    DECLARE_OBJECT_CLASS(Texture3D, Texture2D, 117)
public:
    Texture3D(MemoryLabel label, ObjectCreationMode mode);

    int GetDimension() const override { return 3; }
    // depth: the image count.
    bool InitTexture(int width, int height, int format, int mipFlags = kMipmapMask, int depth = 1) override;
    int CountMipmaps() const override;
    void UploadTexture(bool reupload) override;
};

void RegisterCubemapClass();
void RegisterCubemapCallbacks();
void RegisterTexture3DClass();
void RegisterTexture3DCallbacks();
