#pragma once

#include "Runtime/Graphics/Texture2D.h"

// A cube map (class 89): a Texture2D whose six images are the faces +X, -X, +Y, -Y, +Z, -Z of
// one square size. What cameras need of it so far: its faces as images and their upload.
class Cubemap : public Texture2D
{
    DECLARE_OBJECT_CLASS(Cubemap, Texture2D, 89)
public:
    Cubemap(MemoryLabel label, ObjectCreationMode mode);
};

void RegisterCubemapClass();
void RegisterCubemapCallbacks();
