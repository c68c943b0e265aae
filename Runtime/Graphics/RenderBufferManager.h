#pragma once

class RenderTexture;

// The pool of temporary render textures. The built-in manager hands out none; the render
// texture code installs the pool (tests install their own).
class RenderBufferManager
{
public:
    RenderBufferManager() = default;
    RenderBufferManager(const RenderBufferManager&) = delete;
    RenderBufferManager& operator=(const RenderBufferManager&) = delete;
    virtual ~RenderBufferManager() = default;

    // depthFormat: 0 none, 1 16-bit, 2 24-bit; format: a render-texture format.
    virtual RenderTexture* GetTempBuffer(int width, int height, int depthFormat, int format, int cubeFlag,
                                         int furtherFlag, int readWrite);
    virtual void ReleaseTempBuffer(RenderTexture* texture);
};

RenderBufferManager& GetRenderBufferManager();
// Null puts the built-in manager back.
void SetRenderBufferManager(RenderBufferManager* manager);
