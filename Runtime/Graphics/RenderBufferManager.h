#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Matrix4x4f.h"

#include <list>
#include <set>
#include <utility>

class RenderTexture;

// The pool of temporary render textures for cameras, image filters, grab passes and scripts. A
// released buffer of the same description is handed out again; one left free for 16 frames is
// destroyed. Virtual so tests can stand in their own.
class RenderBufferManager
{
public:
    RenderBufferManager() = default;
    RenderBufferManager(const RenderBufferManager&) = delete;
    RenderBufferManager& operator=(const RenderBufferManager&) = delete;
    virtual ~RenderBufferManager();

    // width/height -1: the current camera's pixel size. depthFormat: 0 none, 1 16-bit, 2 24-bit;
    // format: a render-texture format (7 and 9 resolved by the device); readWrite: 0 by colour
    // space, 1 linear, 2 sRGB. Null without a size to take.
    virtual RenderTexture* GetTempBuffer(int width, int height, int depthFormat, int format, int cubeFlag, int hint,
                                         int readWrite);
    virtual void ReleaseTempBuffer(RenderTexture* texture);
    // Once per frame: ages the free list and destroys buffers left free too long.
    void GarbageCollect();
    // Destroys every buffer, taken or free.
    void Cleanup();

    int GetCreatedCount() const { return m_CreatedCount; }
    int GetFrameCounter() const { return m_FrameCounter; }

private:
    std::list<std::pair<int, PPtr<RenderTexture>>> m_FreeTextures;
    std::set<int> m_TakenTextures;
    int m_CreatedCount = 0;
    int m_FrameCounter = 0;
};

RenderBufferManager& GetRenderBufferManager();
// Null puts the process-wide pool back.
void SetRenderBufferManager(RenderBufferManager* manager);
// The process-wide pool's per-frame collection (the player loop's hook) and its shutdown.
void GarbageCollectRenderBuffers();
void CleanupRenderBufferManager();

// The small save/restore stack behind the scripts' matrix push and pop.
class MatrixStack
{
public:
    static constexpr int kSlots = 16;
    MatrixStack() { Reset(); }
    void Reset();
    void Push(const Matrix4x4f& matrix);
    void Pop();
    const Matrix4x4f& GetMatrix() const { return m_Matrices[m_Depth - 1]; }
    int GetDepth() const { return m_Depth; }

private:
    Matrix4x4f m_Matrices[kSlots];
    int m_Depth = 1;
};

// The world, view and projection stacks of the scripts' matrix push and pop.
MatrixStack& GetWorldMatrixStack();
MatrixStack& GetViewMatrixStack();
MatrixStack& GetProjectionMatrixStack();

