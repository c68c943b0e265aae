#pragma once

#include "Runtime/GfxDevice/GLRenderStateCache.h"
#include "Runtime/GfxDevice/GLRenderTargets.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GfxStateCache.h"
#include "Runtime/GfxDevice/ImmediateModeBatch.h"
#include "Runtime/GfxDevice/opengles20/TexturesGLES20.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// The present step of the GL devices: keeps the frame's statistics for the profiler, then has
// the platform layer present (and capture) the screen.
void PresentSurfaceWithStats(const GfxDeviceStats& stats);
const GfxDeviceStats& GetPresentedFrameStats();

// glDrawElements of 16-bit indices as a triangle list or strip, counted in the frame statistics:
// the mesh draw of both devices once their vertex state is set up.
void DrawIndexedTrianglesGL(GfxDeviceStats& stats, bool strip, std::uint32_t indexCount, const void* indices,
                            int triangleCount, std::uint32_t vertexCount);
// The ticks a draw just made adds to the statistics: one clock read while they collect (the time
// since the collection's previous draw, or its start), none and 0 while they do not.
std::uint64_t TakeDrawTicksGL(const GfxDeviceStats& stats);

// What the two GL devices do alike, kept once: the state objects and the cache of the render
// state both apply the same way, the transform matrices, viewport and scissor, the bound render
// targets, presenting a frame and the collecting half of immediate mode. DeviceState is the
// device's record of what it last sent GL (a GLRenderStateCache plus its API's own state), Vertex
// its immediate-mode vertex. A device adds only what its API level does differently.
template <class DeviceState, class Vertex>
class GfxDeviceGL : public GfxDevice
{
public:
    bool GetReadbackFlip() const override { return false; }

    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override
    {
        return m_StateObjects.CreateBlendState(state);
    }
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override
    {
        return m_StateObjects.CreateDepthState(state);
    }
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override
    {
        return m_StateObjects.CreateStencilState(state);
    }
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override
    {
        return m_StateObjects.CreateRasterState(state);
    }
    // The same object again changes nothing: state objects are immutable, and whatever resets
    // the cached GL state forgets the current objects too.
    void SetRasterState(const DeviceRasterState* state) override
    {
        if (state != m_State.rasterState || state == nullptr)
            m_State.ApplyRasterState(state);
    }
    void SetInvertBackfaces(bool invert) override
    {
        if (invert == m_InvertBackfaces)
            return;
        m_InvertBackfaces = invert;
        ApplyFrontFace();
    }
    void SetDepthState(const DeviceDepthState* state) override
    {
        if (state != m_State.depthState)
            m_State.ApplyDepthState(state);
    }

    const Matrix4x4f& GetWorldMatrix() const override { return m_WorldMatrix; }
    const Matrix4x4f& GetViewMatrix() const override { return m_ViewMatrix; }
    const Matrix4x4f& GetProjectionMatrix() const override { return m_ProjectionMatrix; }
    // Neither API adjusts the projection for its clip space.
    const Matrix4x4f& GetDeviceProjectionMatrix() const override { return m_ProjectionMatrix; }

    void SetViewport(int x, int y, int width, int height) override { m_State.SetViewport(x, y, width, height); }
    void GetViewport(int port[4]) const override { m_State.GetViewport(port); }
    void SetScissorRect(int x, int y, int width, int height) override
    {
        m_State.SetScissorRect(x, y, width, height);
    }
    void DisableScissor() override { m_State.DisableScissor(); }
    bool IsScissorEnabled() const override { return m_State.IsScissorEnabled(); }
    void GetScissorRect(int rect[4]) const override { m_State.GetScissorRect(rect); }

    void DeleteVBO(VBO* vbo) override { UnregisterAndDeleteVBO(vbo); }

    RenderSurfaceHandle GetActiveRenderColorSurface(int index) const override
    {
        return index == 0 ? m_Targets.color : nullptr;
    }
    RenderSurfaceHandle GetActiveRenderDepthSurface() const override { return m_Targets.depth; }

    void UploadTexture3D(TextureID, const std::uint8_t*, int, int, int, int, TextureFormat, int) override
    {
        ErrorString("3D textures are not supported by OpenGLES!");
    }

    void BeginFrame() override {}
    void EndFrame() override {}
    void PresentFrame() override { PresentSurfaceWithStats(m_Stats); }
    bool IsValidState() const override { return true; }
    void FinishRendering() override { GL().Finish(); }

    void ImmediateBegin(int kind) override
    {
        m_ImmediateKind = kind;
        m_ImmediateVertices.clear();
    }
    void ImmediateNormal(float x, float y, float z) override
    {
        m_ImmediateCurrent.normal[0] = x;
        m_ImmediateCurrent.normal[1] = y;
        m_ImmediateCurrent.normal[2] = z;
    }
    void ImmediateColor(float r, float g, float b, float a) override
    {
        m_ImmediateCurrent.color = PackImmediateColor(r, g, b, a);
    }
    void ImmediateVertex(float x, float y, float z) override
    {
        FlushFullImmediateBatch(m_ImmediateVertices, m_ImmediateKind, m_ImmediateFlushVertices,
                                [this] { ImmediateEnd(); });
        m_ImmediateCurrent.position[0] = x;
        m_ImmediateCurrent.position[1] = y;
        m_ImmediateCurrent.position[2] = z;
        m_ImmediateVertices.push_back(m_ImmediateCurrent);
    }

    bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                       int destY) override
    {
        // The read formats are the same rows on both APIs.
        return ReadbackImageGLES20(image, left, bottom, width, height, destX, destY);
    }

    const DeviceState& GetState() const { return m_State; }
    const RenderTargetsGL& GetRenderTargets() const { return m_Targets; }
    const Vertex& GetImmediateCurrentVertex() const { return m_ImmediateCurrent; }
    std::size_t GetImmediateVertexCount() const { return m_ImmediateVertices.size(); }

protected:
    // immediateFlushVertices: past this many collected vertices a whole batch is drawn.
    GfxDeviceGL(GfxDeviceRenderer renderer, std::size_t immediateFlushVertices)
        : GfxDevice(renderer)
        , m_ImmediateFlushVertices(immediateFlushVertices)
    {
    }

    // The shell's screen framebuffer; when it changes, the blend state is applied again on the
    // next draw (the colour mask follows the target).
    bool SwitchScreenFramebuffer(const FramebufferCalls& calls, GLuint framebuffer)
    {
        if (!SetScreenFramebufferGL(calls, m_Targets, framebuffer))
            return false;
        m_State.blendState = nullptr;
        return true;
    }

    // The matrices of a fresh or invalidated device: all identity.
    void ResetMatrices()
    {
        m_WorldMatrix = Matrix4x4f();
        m_ViewMatrix = Matrix4x4f();
        m_ProjectionMatrix = Matrix4x4f();
    }

    // A mirroring transform (backface) and an inverted camera each flip which winding is front.
    void SetBackface(bool backface)
    {
        if (backface == m_Backface)
            return;
        m_Backface = backface;
        ApplyFrontFace();
    }
    void ResetFrontFace()
    {
        m_Backface = false;
        m_InvertBackfaces = false;
        ApplyFrontFace();
    }
    void ApplyFrontFace() { GL().FrontFace(m_Backface == m_InvertBackfaces ? GL_CW : GL_CCW); }

    // Draws count collected immediate-mode vertices by kind: 0 triangles, 1 a strip, 2 quads
    // (whole ones only, indexed by quadIndices or, when null, the bound element buffer), else
    // lines; counted in the frame statistics.
    void DrawImmediatePrimitives(GLsizei count, const void* quadIndices)
    {
        switch (m_ImmediateKind)
        {
        case 0:
            GL().DrawArrays(GL_TRIANGLES, 0, count);
            m_Stats.AddDrawCall(count / 3, count, 0);
            break;
        case 1:
            GL().DrawArrays(GL_TRIANGLE_STRIP, 0, count);
            m_Stats.AddDrawCall(std::max(count - 2, 0), count, 0);
            break;
        case 2:
            // A partial quad's indices would reach past the collected vertices.
            GL().DrawElements(GL_TRIANGLES, count / 4 * 6, GL_UNSIGNED_SHORT, quadIndices);
            m_Stats.AddDrawCall(count / 2, count, 0);
            break;
        default:
            GL().DrawArrays(GL_LINES, 0, count);
            m_Stats.AddDrawCall(count / 2, count, 0);
            break;
        }
    }

    DeviceState m_State;
    GfxStateCache m_StateObjects;
    RenderTargetsGL m_Targets;
    Matrix4x4f m_WorldMatrix;
    Matrix4x4f m_ViewMatrix;
    Matrix4x4f m_ProjectionMatrix;
    bool m_Backface = false;
    bool m_InvertBackfaces = false;

    int m_ImmediateKind = 0;
    std::vector<Vertex> m_ImmediateVertices;
    Vertex m_ImmediateCurrent{};

private:
    const std::size_t m_ImmediateFlushVertices;
};
