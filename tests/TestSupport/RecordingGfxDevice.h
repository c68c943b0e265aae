/*
 * Two recording doubles share one pattern: an overridden method appends a Call to a list, may
 * update a little state of its own, and then answers. RecordingVBO logs uploads and draws, and can
 * also keep the interleaved vertices so that they can be mapped again. RecordingGfxDevice chains
 * the arguments onto the record that Rec returns, so a test reads them back by position. What a
 * test wants answered goes into the public fields before the code under test runs. The lists then
 * show what was called and in which order, until ClearCalls empties them.
 */
#pragma once

// A graphics device for tests: every operation records its slot number and arguments and
// returns a fixed answer (public members below). The base operations run their base behaviour
// after recording, so a base slot that calls others records those too. The state factories
// intern through the real cache. Header-only so that every test suite can use it.

#include "Runtime/Filters/Deformation/SkinMeshInfo.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxStateCache.h"
#include "Runtime/GfxDevice/VBO.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

namespace GfxSlot
{
// Unscoped with int underneath, so an enumerator passes straight to Rec and compares directly with
// Call::slot.
enum : int
{
    // Named for completeness of the numbering: the device's destructor is defaulted and records
    // nothing, so this number does not turn up in a call list.
    Destructor = 0,
    // The explicit 2 leaves 1 without a name. Everything below counts on from here, so
    // SetMaxBufferedFrames is 3 and IssuePluginEvent is 131; inserting or removing a line shifts
    // every later number.
    InvalidateState = 2,
    SetMaxBufferedFrames,
    ClearCachedPassState,
    Clear,
    SetOptionHookA,
    GetReadbackFlip,
    CreateBlendState,
    CreateDepthState,
    CreateStencilState,
    CreateRasterState,
    SetBlendStateFromProperty,
    SetBlendState,
    SetRasterState,
    SetDepthState,
    SetStencilState,
    SetPassFlagHook,
    GetOptionHookB,
    SetInvertBackfaces,
    SetWorldMatrixAndType,
    SetWorldMatrix,
    SetViewMatrix,
    SetProjectionMatrix,
    GetModelViewMatrix,
    GetWorldMatrix,
    GetViewMatrix,
    GetProjectionMatrix,
    GetDeviceProjectionMatrix,
    SetInverseScale,
    SetNormalizationBackface,
    SetFFLighting,
    SetMaterialFromProperties,
    SetMaterial,
    SetColorFromProperty,
    SetColor,
    SetViewport,
    GetViewport,
    SetScissorRect,
    DisableScissor,
    IsScissorEnabled,
    GetScissorRect,
    CreateTextureCombiners,
    DeleteTextureCombiners,
    SetTextureCombiners,
    SetTexture,
    SetTextureParams,
    SetTextureBias,
    SetTextureTransform,
    SetMaterialProperties,
    CreateGpuProgram,
    SetShaders,
    IsShaderActive,
    DestroySubProgram,
    DisableLights,
    SetLight,
    SetAmbient,
    SetFogFromProperties,
    EnableFog,
    DisableFog,
    CreateVBO,
    DeleteVBO,
    GetDynamicVBO,
    BeginSkinning,
    SkinMesh,
    EndSkinning,
    BeginStaticBatching,
    StaticBatchMesh,
    EndStaticBatching,
    BeginDynamicBatching,
    DynamicBatchMesh,
    EndDynamicBatching,
    CreateRenderColorSurface,
    CreateRenderDepthSurface,
    DestroyRenderSurface,
    SetRenderTargets,
    SetRenderTarget,
    DiscardContents,
    RenderSurfaceHook,
    GetActiveRenderColorSurface,
    GetActiveRenderDepthSurface,
    IsRenderTextureSizeSupported,
    ConfigureRenderSurface,
    CreateTextureID,
    FreeTextureID,
    UploadTexture2D,
    UploadTextureSubData2D,
    UploadTextureCube,
    UploadTexture3D,
    DeleteTexture,
    BeginFrame,
    BeginFrameForCamera,
    EndFrame,
    NeedsFrameAroundCameraRender,
    PresentFrame,
    IsValidState,
    HandleInvalidState,
    FrameHookC,
    FinishRendering,
    SkinningQueryA,
    SkinningQueryB,
    DeviceHookD,
    DeviceHookE,
    DeviceHookF,
    ImmediateVertex,
    ImmediateNormal,
    ImmediateColor,
    ImmediateTexCoordAll,
    ImmediateTexCoord,
    ImmediateBegin,
    ImmediateEnd,
    ReadPixels,
    ReadbackImage,
    GrabIntoRenderTexture,
    BeforeDrawCall,
    DeviceHookG,
    IsPositionRequiredForTexGen,
    IsNormalRequiredForTexGen,
    IsPositionRequiredForAnyTexGen,
    IsNormalRequiredForAnyTexGen,
    DeviceHookH,
    ResetFrameStats,
    BeginFrameStats,
    EndFrameStats,
    SaveFrameStats,
    RestoreFrameStats,
    DeviceHookI,
    ReloadResources,
    ResolveDefaultRenderTextureFormat,
    ResolveDefaultHDRRenderTextureFormat,
    DeviceHookJ,
    IssuePluginEvent,
    Count
};
// Catches an enumerator added or dropped by accident. It cannot catch two that were swapped,
// because the total stays the same.
static_assert(Count == 132, "the device has 132 slots");
} // namespace GfxSlot

// A vertex buffer for tests: records every upload (the records as given, the index bytes
// copied) and every draw with its arguments; answers a settable lost state. With recording off
// it only counts, which is what a benchmark wants.
class RecordingVBO : public VBO
{
public:
    // Vertex uploads, index uploads and both sorts of draw share one list, so their relative order
    // can be checked.
    enum Kind
    {
        kVertices,
        kIndices,
        kDraw,
        kCustomDraw, // a draw with indices of its own (static batches); they are kept in indices
    };
    // The arguments of one draw. DrawVBO and DrawCustomIndexed fill it by position with a braced
    // list, so the order of the fields must match those lists; several neighbours are integers,
    // and a swap could go unnoticed by the compiler.
    struct Draw
    {
        // Only the address is kept. It serves to check which assignment was passed, and may be
        // followed only while the caller's object is alive.
        const ChannelAssigns* channels = nullptr;
        std::uint32_t firstIndexByte = 0;
        std::uint32_t indexCount = 0;
        int strip = 0;
        int triangleCount = 0;
        std::uint32_t firstVertex = 0;
        std::uint32_t vertexCount = 0;
        std::uint32_t missingChannels = 0;
    };
    // One upload or draw. Only the fields that belong to its kind are filled, the others keep
    // their defaults: a kIndices call has just indices, a kDraw call just draw.
    struct Call
    {
        Kind kind = kDraw;
        // A copy of the descriptor, whose channel pointers are still those the caller passed. To
        // check contents after the caller has changed or freed its arrays, use vertexBytes.
        VertexBufferData vertices;
        std::vector<std::uint8_t> vertexBytes; // the vertices interleaved as a device copies them
        std::vector<std::uint16_t> indices;
        Draw draw;
        // Set by DrawCustomIndexed only; it stays 0 for a plain draw, which has no such argument.
        std::uint32_t endVertex = 0;
    };

    // A new buffer starts out as not lost, whatever the base chose, so a test has to ask for the
    // lost case.
    RecordingVBO() { SetMayBeLost(false); }
    // The answer of IsVertexBufferLost, kept as the base's flag so that a draw sees it at once.
    struct LostFlag
    {
        // Refers back to the owning buffer, so the flag has no value of its own that could drift
        // from the base's.
        RecordingVBO& vbo;
        // Lets a test write vbo.lost = true as if it were a plain bool; the assignment goes
        // through to SetMayBeLost.
        LostFlag& operator=(bool value)
        {
            vbo.SetMayBeLost(value);
            return *this;
        }
        operator bool() const { return vbo.MayBeLost(); }
    };
    // Binding the reference needs only the address of the buffer, so it is fine that the
    // constructor body has not run yet.
    LostFlag lost{*this};
    bool recording = true;
    // Counts both kinds of draw and goes on counting with recording off. ClearCalls does not reset
    // it.
    int drawCount = 0;
    // With mappable set, uploads keep the interleaved vertices (contents) and a map hands them
    // out; mapStride, when not 0, is the stride the map reports.
    bool mappable = false;
    // Changes only the number reported by a map; contents stays packed at the real vertex size.
    // This lets a test present a stride that differs from the uploaded one.
    int mapStride = 0;
    // Counts attempts, including those answered with false, so it equals unmaps only if each
    // attempt was followed by an unmap.
    int maps = 0;
    int unmaps = 0;
    // The latest vertex upload made while mappable was set. It is handed out by pointer, so writes
    // through a mapped stream land here and can be inspected afterwards.
    std::vector<std::uint8_t> contents;

    const std::vector<Call>& GetCalls() const { return m_Calls; }
    // Empties the list only. The counters, contents and the layout for mapping survive, so a test
    // can drop the setup calls and still map the buffer.
    void ClearCalls() { m_Calls.clear(); }
    // The comparison adds 1 for a match and 0 otherwise.
    int Count(Kind kind) const
    {
        int count = 0;
        for (const Call& call : m_Calls)
            count += call.kind == kind;
        return count;
    }
    std::vector<Kind> GetKinds() const
    {
        std::vector<Kind> kinds;
        for (const Call& call : m_Calls)
            kinds.push_back(call.kind);
        return kinds;
    }

    void UpdateVertexData(const VertexBufferData& buffer) override
    {
        // Comes before the recording check on purpose: a buffer with recording off can still be
        // mapped and skinned into.
        if (mappable)
        {
            // The size has to be set first, since CopyInterleaved writes through a bare pointer.
            // An upload of no bytes leaves contents empty, and the next map then fails.
            contents.resize(buffer.GetDataSize());
            buffer.CopyInterleaved(contents.data());
            // Starts from a fresh layout so that nothing of an earlier upload with other channels
            // remains.
            m_Layout = ChannelLayout();
            // What is stored here only marks a channel as present or absent: it is the address of
            // the vector object, not of vertex data. The start of the data is supplied by
            // MapVertexStream through Rebase, because a later resize may move it.
            for (int channel = 0; channel < kShaderChannelCount; ++channel)
                m_Layout.channels[channel] = buffer.channels[channel] != nullptr ? &contents : nullptr;
            m_Layout.stride = buffer.GetVertexSize();
            m_Layout.vertexCount = buffer.vertexCount;
        }
        if (!recording)
            return;
        Call& call = Add(kVertices);
        call.vertices = buffer;
        // Interleaved a second time for the record, because contents is overwritten by the next
        // upload while each record must keep its own bytes.
        call.vertexBytes.resize(buffer.GetDataSize());
        buffer.CopyInterleaved(call.vertexBytes.data());
    }
    void UpdateIndexData(const IndexBufferData& buffer) override
    {
        if (!recording)
            return;
        Call& call = Add(kIndices);
        const std::uint16_t* indices = static_cast<const std::uint16_t*>(buffer.indices);
        // A null pointer or a count of zero still leaves a kIndices record, with an empty list, so
        // the upload itself remains visible.
        if (indices != nullptr && buffer.count > 0)
            call.indices.assign(indices, indices + buffer.count);
    }
    void DrawVBO(const ChannelAssigns& channels, std::uint32_t firstIndexByte, std::uint32_t indexCount, int strip,
                 int triangleCount, std::uint32_t firstVertex, std::uint32_t vertexCount,
                 std::uint32_t missingChannels) override
    {
        ++drawCount;
        if (!recording)
            return;
        // The braces follow the field order of Draw. The indices are not repeated here; they are
        // in the last kIndices record before this one, if there is any.
        Add(kDraw).draw = Draw{&channels,     firstIndexByte, indexCount,  strip,
                               triangleCount, firstVertex,    vertexCount, missingChannels};
    }
    // The final, unnamed argument is not recorded. A test cannot see its value.
    void DrawCustomIndexed(const ChannelAssigns& channels, const void* indices, std::uint32_t indexCount, int strip,
                           int triangleCount, std::uint32_t firstVertex, std::uint32_t endVertex,
                           std::uint32_t vertexCount, std::uint32_t missingChannels, std::uint32_t) override
    {
        ++drawCount;
        if (!recording)
            return;
        Call& call = Add(kCustomDraw);
        // The 0 stands in the place of firstIndexByte: the indices come with the call, so there is
        // no offset into an index buffer.
        call.draw = Draw{&channels, 0, indexCount, strip, triangleCount, firstVertex, vertexCount, missingChannels};
        call.endVertex = endVertex;
        // Copied because the caller may reuse its index memory after the draw. With indexCount 6,
        // six 16-bit values are kept; with a null pointer the list stays empty while
        // draw.indexCount still shows what was asked for.
        if (indices != nullptr)
            call.indices.assign(static_cast<const std::uint16_t*>(indices),
                                static_cast<const std::uint16_t*>(indices) + indexCount);
    }
    bool MapVertexStream(ChannelLayout& out) override
    {
        ++maps;
        // Fails until a non-empty upload has been made with mappable set; turning mappable on
        // after the upload is not enough. The output is left untouched on failure.
        if (!mappable || contents.empty())
            return false;
        // Works on the caller's copy, so neither the rebasing nor a replaced stride sticks to
        // m_Layout, and each map starts from the same markers.
        out = m_Layout;
        out.Rebase(contents.data());
        if (mapStride != 0)
            out.stride = mapStride;
        return true;
    }
    void UnmapVertexStream() override { ++unmaps; }
    // Goes through LostFlag's conversion to bool, and so reads the base's flag.
    bool IsVertexBufferLost() const override { return lost; }
    // As if the buffer had been made by other code than a skinned renderer.
    void ClearStreamed() { m_IsStreamed = 0; }
    std::size_t GetRuntimeMemorySize() const override { return 0; }

private:
    // The reference is good only until the next Add or ClearCalls, since growing the vector may
    // move its elements. Callers fill in the record at once.
    Call& Add(Kind kind)
    {
        Call& call = m_Calls.emplace_back();
        call.kind = kind;
        return call;
    }

    std::vector<Call> m_Calls;
    ChannelLayout m_Layout;
};

class RecordingGfxDevice : public GfxDevice
{
public:
    // One recorded call: numbers (ints, bools, floats, matrix elements) and pointers in argument
    // order, and the text of a string argument.
    struct Call
    {
        // Stays -1 only in a record that was never given a slot, since no enumerator is negative.
        int slot = -1;
        // A double holds every 32-bit integer and every float exactly, so tests may compare these
        // numbers with ==. Numbers and pointers are in separate lists, so a position counts only
        // arguments of the same sort: after V(a).P(p).V(b), b is values[1].
        std::vector<double> values;
        std::vector<const void*> pointers;
        std::string text;
        // The record of unrecorded calls keeps nothing.
        bool discard = false;

        // Returns the record itself so that the arguments can be chained in one expression. Bools
        // arrive as 0 or 1 and plain enums as their number.
        Call& V(double value)
        {
            if (!discard)
                values.push_back(value);
            return *this;
        }
        // Records identity only; what the pointer refers to is not copied and may be gone by the
        // time a test looks.
        Call& P(const void* pointer)
        {
            if (!discard)
                pointers.push_back(pointer);
            return *this;
        }
        // Appends all elements in the storage order of m_Data. With its 16 elements,
        // SetWorldMatrixAndType leaves the matrix in values[0] to values[15] and the transform
        // type in values[16].
        Call& M(const Matrix4x4f& matrix)
        {
            if (!discard)
                values.insert(values.end(), std::begin(matrix.m_Data), std::end(matrix.m_Data));
            return *this;
        }
        // A null array is recorded as count zeros, which keeps the positions of later arguments
        // fixed. Clear with a null colour still has the depth in values[5] and the stencil in
        // values[6]. A test therefore cannot tell null from four zeros.
        Call& F(const float* floats, int count)
        {
            for (int i = 0; i < count && !discard; ++i)
                values.push_back(floats ? floats[i] : 0.0);
            return *this;
        }
    };

    explicit RecordingGfxDevice(GfxDeviceRenderer renderer = kGfxRendererOpenGLES20) : GfxDevice(renderer)
    {
        // Replaces the field's own initial value, so a device made for another renderer answers
        // false until a test sets it.
        needsFrameAroundCameraRender = renderer == kGfxRendererOpenGLES20;
    }

    // A live reference: even const queries on the device append here and may move the elements.
    // Copy a record, or finish reading it, before calling the device again.
    const std::vector<Call>& GetCalls() const { return m_Calls; }
    // Leaves skinJobs, skinPoses, the matrices, the rectangles and the interned states as they
    // are.
    void ClearCalls() { m_Calls.clear(); }
    std::vector<int> GetSlots() const
    {
        std::vector<int> slots;
        for (const Call& call : m_Calls)
            slots.push_back(call.slot);
        return slots;
    }
    // Counts calls however they came about, whether made from outside or by a base operation that
    // goes through another slot.
    int CountSlot(int slot) const
    {
        int count = 0;
        for (const Call& call : m_Calls)
            count += call.slot == slot;
        return count;
    }
    // Gives access to the cache without leaving a record, unlike the Create functions.
    const GfxStateCache& GetStateCache() const { return m_StateCache; }

    // Off: calls still act on the device's state but go unrecorded (a benchmark's steady state).
    bool recording = true;

    // Fixed answers.
    bool readbackFlip = false;
    bool scissorEnabled = false;
    bool shaderActive = false;
    bool needsFrameAroundCameraRender = true;
    bool validState = true;
    // Used only while runBaseSkinMesh is false; otherwise the base's result is returned.
    bool skinMeshResult = true;
    bool runBaseSkinMesh = false;
    // Entry i here belongs to entry i of skinPoses; SkinMesh appends to both together.
    std::vector<SkinMeshInfo> skinJobs;
    std::vector<std::vector<Matrix4x4f>> skinPoses;
    bool setRenderTargetsResult = false;
    bool readPixelsResult = true;
    bool readbackImageResult = false;
    bool texGenNeedsPosition = false;
    bool texGenNeedsNormal = false;
    // Non-null by default, so passes count as supported.
    TextureCombinersHandle textureCombinersAnswer = &m_Combiners;
    RenderSurfaceHandle colorSurfaceAnswer = nullptr;
    RenderSurfaceHandle depthSurfaceAnswer = nullptr;
    // Handed out by each CreateVBO call, so two calls yield the same buffer unless the test
    // changes the field in between. The test keeps ownership, as DeleteVBO only records.
    VBO* vboAnswer = nullptr;
    DynamicVBO* dynamicVBOAnswer = nullptr;
    GpuProgram* gpuProgramAnswer = nullptr;

    ~RecordingGfxDevice() override = default;

    void InvalidateState() override { Rec(GfxSlot::InvalidateState); }
    void SetMaxBufferedFrames(int frames) override
    {
        Rec(GfxSlot::SetMaxBufferedFrames).V(frames);
        GfxDevice::SetMaxBufferedFrames(frames);
    }
    void ClearCachedPassState() override { Rec(GfxSlot::ClearCachedPassState); }
    void Clear(std::uint32_t clearFlags, const float color[4], float depth, int stencil) override
    {
        Rec(GfxSlot::Clear).V(clearFlags).F(color, 4).V(depth).V(stencil);
    }
    void SetOptionHookA(int value) override
    {
        Rec(GfxSlot::SetOptionHookA).V(value);
        GfxDevice::SetOptionHookA(value);
    }
    bool GetReadbackFlip() const override
    {
        Rec(GfxSlot::GetReadbackFlip);
        return readbackFlip;
    }

    // The cache runs first because the resulting pointer is what gets recorded. A later
    // SetBlendState record can then be matched to the creation by address. The other three
    // factories work the same way.
    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override
    {
        const DeviceBlendState* object = m_StateCache.CreateBlendState(state);
        Rec(GfxSlot::CreateBlendState).P(object);
        return object;
    }
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override
    {
        const DeviceDepthState* object = m_StateCache.CreateDepthState(state);
        Rec(GfxSlot::CreateDepthState).P(object);
        return object;
    }
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override
    {
        const DeviceStencilState* object = m_StateCache.CreateStencilState(state);
        Rec(GfxSlot::CreateStencilState).P(object);
        return object;
    }
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override
    {
        const DeviceRasterState* object = m_StateCache.CreateRasterState(state);
        Rec(GfxSlot::CreateRasterState).P(object);
        return object;
    }

    // The property values are recorded by address and not resolved, so a test checks which
    // property was passed, not the number it would give with these props.
    void SetBlendStateFromProperty(const DeviceBlendState* state, const ShaderLang::FloatVal& alphaRef,
                                   const ShaderLang::PropertySheet* props) override
    {
        Rec(GfxSlot::SetBlendStateFromProperty).P(state).P(&alphaRef).P(props);
    }
    void SetBlendState(const DeviceBlendState* state, float alphaRef) override
    {
        Rec(GfxSlot::SetBlendState).P(state).V(alphaRef);
    }
    void SetRasterState(const DeviceRasterState* state) override { Rec(GfxSlot::SetRasterState).P(state); }
    void SetDepthState(const DeviceDepthState* state) override { Rec(GfxSlot::SetDepthState).P(state); }
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override
    {
        Rec(GfxSlot::SetStencilState).P(state).V(stencilRef);
    }
    void SetPassFlagHook(bool value) override
    {
        Rec(GfxSlot::SetPassFlagHook).V(value);
        GfxDevice::SetPassFlagHook(value);
    }
    int GetOptionHookB() const override
    {
        Rec(GfxSlot::GetOptionHookB);
        return GfxDevice::GetOptionHookB();
    }
    void SetInvertBackfaces(bool invert) override { Rec(GfxSlot::SetInvertBackfaces).V(invert); }

    // Does not store the matrix itself: m_World is written only by SetWorldMatrix and
    // SetViewMatrix.
    void SetWorldMatrixAndType(const Matrix4x4f& matrix, int transformType) override
    {
        Rec(GfxSlot::SetWorldMatrixAndType).M(matrix).V(transformType);
        GfxDevice::SetWorldMatrixAndType(matrix, transformType);
    }
    void SetWorldMatrix(const Matrix4x4f& matrix) override
    {
        Rec(GfxSlot::SetWorldMatrix).M(matrix);
        m_World = matrix;
    }
    void SetViewMatrix(const Matrix4x4f& matrix) override
    {
        Rec(GfxSlot::SetViewMatrix).M(matrix);
        m_View = matrix;
        // Setting the view discards the world matrix, so callers must set the view first and the
        // world second. After SetWorldMatrix(W) and SetViewMatrix(V), GetModelViewMatrix starts
        // from V and multiplies by identity; W is lost.
        m_World = Matrix4x4f::identity;
    }
    void SetProjectionMatrix(const Matrix4x4f& matrix) override
    {
        Rec(GfxSlot::SetProjectionMatrix).M(matrix);
        m_Projection = matrix;
    }
    void GetModelViewMatrix(Matrix4x4f& out) const override
    {
        Rec(GfxSlot::GetModelViewMatrix);
        // Reads the members directly instead of calling the getters, so that one query leaves one
        // record. The view is the left-hand operand and the world is multiplied into it.
        out = m_View;
        out *= m_World;
    }
    const Matrix4x4f& GetWorldMatrix() const override
    {
        Rec(GfxSlot::GetWorldMatrix);
        return m_World;
    }
    const Matrix4x4f& GetViewMatrix() const override
    {
        Rec(GfxSlot::GetViewMatrix);
        return m_View;
    }
    const Matrix4x4f& GetProjectionMatrix() const override
    {
        Rec(GfxSlot::GetProjectionMatrix);
        return m_Projection;
    }
    const Matrix4x4f& GetDeviceProjectionMatrix() const override
    {
        Rec(GfxSlot::GetDeviceProjectionMatrix);
        // The same matrix as GetProjectionMatrix returns: this device makes no adjustment of its
        // own to the projection.
        return m_Projection;
    }
    void SetInverseScale(float invScale) override { Rec(GfxSlot::SetInverseScale).V(invScale); }
    void SetNormalizationBackface(NormalizationMode mode, bool backface) override
    {
        Rec(GfxSlot::SetNormalizationBackface).V(mode).V(backface);
    }
    void SetFFLighting(bool on, bool separateSpecular, ColorMaterialMode colorMaterial) override
    {
        Rec(GfxSlot::SetFFLighting).V(on).V(separateSpecular).V(colorMaterial);
    }
    void SetMaterialFromProperties(const ShaderLang::VectorVal& ambient, const ShaderLang::VectorVal& diffuse,
                                   const ShaderLang::VectorVal& specular, const ShaderLang::VectorVal& emissive,
                                   const ShaderLang::FloatVal& shininess, const ShaderLang::PropertySheet* props) override
    {
        Rec(GfxSlot::SetMaterialFromProperties).P(&ambient).P(&diffuse).P(&specular).P(&emissive).P(&shininess).P(props);
    }
    // Each colour takes four values even if null, so ambient starts at values[0], diffuse at 4,
    // specular at 8 and emissive at 12, with the shininess in values[16].
    void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4], const float emissive[4],
                     float shininess) override
    {
        Rec(GfxSlot::SetMaterial).F(ambient, 4).F(diffuse, 4).F(specular, 4).F(emissive, 4).V(shininess);
    }
    void SetColorFromProperty(const ShaderLang::VectorVal& color, const ShaderLang::PropertySheet* props) override
    {
        Rec(GfxSlot::SetColorFromProperty).P(&color).P(props);
    }
    void SetColor(const float color[4]) override { Rec(GfxSlot::SetColor).F(color, 4); }
    void SetViewport(int x, int y, int width, int height) override
    {
        Rec(GfxSlot::SetViewport).V(x).V(y).V(width).V(height);
        m_Viewport[0] = x;
        m_Viewport[1] = y;
        m_Viewport[2] = width;
        m_Viewport[3] = height;
    }
    // Gives back the last rectangle set, or zeros if there was none.
    void GetViewport(int port[4]) const override
    {
        Rec(GfxSlot::GetViewport);
        for (int i = 0; i < 4; ++i)
            port[i] = m_Viewport[i];
    }
    // Stores the rectangle but does not touch scissorEnabled. IsScissorEnabled answers from that
    // field alone, so a test that needs the two to agree sets it by hand.
    void SetScissorRect(int x, int y, int width, int height) override
    {
        Rec(GfxSlot::SetScissorRect).V(x).V(y).V(width).V(height);
        m_Scissor[0] = x;
        m_Scissor[1] = y;
        m_Scissor[2] = width;
        m_Scissor[3] = height;
    }
    void DisableScissor() override { Rec(GfxSlot::DisableScissor); }
    bool IsScissorEnabled() const override
    {
        Rec(GfxSlot::IsScissorEnabled);
        return scissorEnabled;
    }
    void GetScissorRect(int rect[4]) const override
    {
        Rec(GfxSlot::GetScissorRect);
        for (int i = 0; i < 4; ++i)
            rect[i] = m_Scissor[i];
    }

    // The numbers and pointers separate here: values holds count and the two flags, pointers holds
    // stages and props. The stages are not read.
    TextureCombinersHandle CreateTextureCombiners(int count, const ShaderLang::TextureStage* stages,
                                                  const ShaderLang::PropertySheet* props, bool hasVertexColorOrLighting,
                                                  bool usesAddSpecular) override
    {
        Rec(GfxSlot::CreateTextureCombiners).V(count).P(stages).P(props).V(hasVertexColorOrLighting).V(usesAddSpecular);
        return textureCombinersAnswer;
    }
    void DeleteTextureCombiners(TextureCombinersHandle& textureCombiners) override
    {
        // Recorded before the handle is cleared, otherwise the record would show null. Nothing is
        // freed, which matters because the default handle points at a member of this device.
        Rec(GfxSlot::DeleteTextureCombiners).P(textureCombiners);
        textureCombiners = nullptr;
    }
    void SetTextureCombiners(TextureCombinersHandle textureCombiners, const ShaderLang::PropertySheet* props) override
    {
        Rec(GfxSlot::SetTextureCombiners).P(textureCombiners).P(props);
    }
    void SetTexture(int unit, TextureID texture, TextureDimension dim) override
    {
        Rec(GfxSlot::SetTexture).V(unit).V(texture).V(dim);
    }
    void SetTextureParams(TextureID texture, TextureDimension dim, int filter, int wrap, int anisoLevel,
                          bool hasMipMap) override
    {
        Rec(GfxSlot::SetTextureParams).V(texture).V(dim).V(filter).V(wrap).V(anisoLevel).V(hasMipMap);
    }
    void SetTextureBias(int unit, float bias) override { Rec(GfxSlot::SetTextureBias).V(unit).V(bias); }
    // The matrix follows four numbers, so its elements begin at values[4]. It is recorded even
    // when identity is true.
    void SetTextureTransform(int unit, TextureDimension dim, TexGenMode texGen, bool identity,
                             const Matrix4x4f& matrix) override
    {
        Rec(GfxSlot::SetTextureTransform).V(unit).V(dim).V(texGen).V(identity).M(matrix);
    }
    void SetMaterialProperties(const MaterialPropertyBlock& block) override
    {
        Rec(GfxSlot::SetMaterialProperties).P(&block);
    }

    GpuProgram* CreateGpuProgram(ShaderLang::SubProgram& owner, const std::string& source, ShaderErrors& errors) override
    {
        Call& call = Rec(GfxSlot::CreateGpuProgram).P(&owner).P(&errors);
        // The text is assigned directly rather than through a chained call, so it needs its own
        // check; without it the shared scratch record would copy and hold the source.
        if (!call.discard)
            call.text = source;
        return gpuProgramAnswer;
    }
    void SetShaders(ShaderLang::SubProgram* vertex, ShaderLang::SubProgram* fragment,
                    const ShaderLang::PropertySheet* props) override
    {
        Rec(GfxSlot::SetShaders).P(vertex).P(fragment).P(props);
    }
    bool IsShaderActive(int programKind) const override
    {
        Rec(GfxSlot::IsShaderActive).V(programKind);
        return shaderActive;
    }
    void DestroySubProgram(ShaderLang::SubProgram* subProgram) override
    {
        Rec(GfxSlot::DestroySubProgram).P(subProgram);
    }

    void DisableLights(int startLight) override { Rec(GfxSlot::DisableLights).V(startLight); }
    // Copies the fields, as callers may reuse one light structure. The light index is values[0],
    // position 1 to 4, spot direction 5 to 8, colour 9 to 12, then range, quadAtten, spotAngle and
    // type in 13 to 16.
    void SetLight(int light, const GfxVertexLight& data) override
    {
        Rec(GfxSlot::SetLight)
            .V(light)
            .V(data.position.x).V(data.position.y).V(data.position.z).V(data.position.w)
            .V(data.spotDirection.x).V(data.spotDirection.y).V(data.spotDirection.z).V(data.spotDirection.w)
            .V(data.color.r).V(data.color.g).V(data.color.b).V(data.color.a)
            .V(data.range).V(data.quadAtten).V(data.spotAngle).V(data.type);
    }
    void SetAmbient(const float ambient[4]) override { Rec(GfxSlot::SetAmbient).F(ambient, 4); }
    void SetFogFromProperties(FogMode mode, const ShaderLang::FloatVal& start, const ShaderLang::FloatVal& end,
                              const ShaderLang::FloatVal& density, const ShaderLang::VectorVal& color,
                              const ShaderLang::PropertySheet* props) override
    {
        Rec(GfxSlot::SetFogFromProperties).V(mode).P(&start).P(&end).P(&density).P(&color).P(props);
    }
    // The mode is values[0], the colour 1 to 4, start 5, end 6 and density 7. SetFogFromProperties
    // records its properties as addresses instead.
    void EnableFog(const GfxFogParams& fog) override
    {
        Rec(GfxSlot::EnableFog).V(fog.mode).V(fog.color.r).V(fog.color.g).V(fog.color.b).V(fog.color.a)
            .V(fog.start).V(fog.end).V(fog.density);
    }
    void DisableFog() override { Rec(GfxSlot::DisableFog); }

    VBO* CreateVBO() override
    {
        Rec(GfxSlot::CreateVBO);
        return vboAnswer;
    }
    void DeleteVBO(VBO* vbo) override { Rec(GfxSlot::DeleteVBO).P(vbo); }
    DynamicVBO* GetDynamicVBO() override
    {
        Rec(GfxSlot::GetDynamicVBO);
        return dynamicVBOAnswer;
    }

    void BeginSkinning(int jobCount) override { Rec(GfxSlot::BeginSkinning).V(jobCount); }
    // Records the job (and its matrices); with runBaseSkinMesh the base entry then maps and skins,
    // else the job's matrices are released as the base would and skinMeshResult answered.
    bool SkinMesh(const SkinMeshInfo& job, VBO* destination) override
    {
        Rec(GfxSlot::SkinMesh).P(&job).P(destination);
        skinJobs.push_back(job);
        // The matrices must be copied before either path below, since both may release them. With
        // a boneCount of 3 this copies three; with a null cachedPose the length is forced to 0, so
        // boneCount is ignored and an empty entry keeps the lists in step.
        skinPoses.emplace_back(job.cachedPose, job.cachedPose + (job.cachedPose ? job.boneCount : 0));
        if (runBaseSkinMesh)
            return GfxDevice::SkinMesh(job, destination);
        // The job is const, so the release is done through a copy of it. Check the matrices in
        // skinPoses, not through the pointer in a recorded job.
        SkinMeshInfo copy = job;
        copy.ReleaseBoneMatrices();
        return skinMeshResult;
    }
    void EndSkinning() override { Rec(GfxSlot::EndSkinning); }

    void BeginStaticBatching(const ChannelAssigns& channels, bool strip) override
    {
        Rec(GfxSlot::BeginStaticBatching).P(&channels).V(strip);
        GfxDevice::BeginStaticBatching(channels, strip);
    }
    void StaticBatchMesh(std::uint32_t firstVertex, std::uint32_t vertexCount, const IndexBufferData& indices,
                         std::uint32_t firstIndexByte, std::uint32_t indexCount) override
    {
        Rec(GfxSlot::StaticBatchMesh).V(firstVertex).V(vertexCount).P(&indices).V(firstIndexByte).V(indexCount);
        GfxDevice::StaticBatchMesh(firstVertex, vertexCount, indices, firstIndexByte, indexCount);
    }
    // The matrix comes first among the numbers, so transformType is values[16], triangleCount 17,
    // missingChannels 18 and bufferChannels 19.
    void EndStaticBatching(VBO& vbo, const Matrix4x4f& matrix, int transformType, int triangleCount,
                           std::uint32_t missingChannels, std::uint32_t bufferChannels) override
    {
        Rec(GfxSlot::EndStaticBatching).P(&vbo).M(matrix).V(transformType).V(triangleCount).V(missingChannels)
            .V(bufferChannels);
        GfxDevice::EndStaticBatching(vbo, matrix, transformType, triangleCount, missingChannels, bufferChannels);
    }
    void BeginDynamicBatching(const ChannelAssigns& channels, std::uint32_t channelMask, std::size_t maxVertices,
                              std::size_t maxIndices, bool strip) override
    {
        // The size_t limits are cast explicitly because a double cannot represent every 64-bit
        // value; it is exact up to 2 to the power of 53.
        Rec(GfxSlot::BeginDynamicBatching).P(&channels).V(channelMask).V(static_cast<double>(maxVertices))
            .V(static_cast<double>(maxIndices)).V(strip);
        GfxDevice::BeginDynamicBatching(channels, channelMask, maxVertices, maxIndices, strip);
    }
    // The first vertex and vertex count are values[16] and values[17], the first index byte and
    // index count 18 and 19. The two buffers are recorded by address only.
    std::size_t DynamicBatchMesh(const Matrix4x4f& matrix, const VertexBufferData& vertices, std::uint32_t firstVertex,
                                 std::uint32_t vertexCount, const IndexBufferData& indices,
                                 std::uint32_t firstIndexByte, std::uint32_t indexCount) override
    {
        Rec(GfxSlot::DynamicBatchMesh).M(matrix).P(&vertices).V(firstVertex).V(vertexCount).P(&indices)
            .V(firstIndexByte).V(indexCount);
        // The base's result is passed on, so the batching logic under test sees real counts and
        // not a fixed answer.
        return GfxDevice::DynamicBatchMesh(matrix, vertices, firstVertex, vertexCount, indices, firstIndexByte,
                                           indexCount);
    }
    void EndDynamicBatching(int transformType) override
    {
        Rec(GfxSlot::EndDynamicBatching).V(transformType);
        GfxDevice::EndDynamicBatching(transformType);
    }

    RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int width, int height, int format,
                                                 std::uint32_t createFlags) override
    {
        Rec(GfxSlot::CreateRenderColorSurface).V(texture).V(width).V(height).V(format).V(createFlags);
        return colorSurfaceAnswer;
    }
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int width, int height, int depthFormat) override
    {
        Rec(GfxSlot::CreateRenderDepthSurface).V(texture).V(width).V(height).V(depthFormat);
        return depthSurfaceAnswer;
    }
    void DestroyRenderSurface(RenderSurfaceHandle& surface) override
    {
        // The handle is recorded before it is cleared, so the record shows which surface was
        // destroyed.
        Rec(GfxSlot::DestroyRenderSurface).P(surface);
        surface = nullptr;
    }
    bool SetRenderTargets(int count, RenderSurfaceHandle* colorSurfaces, RenderSurfaceHandle depthSurface,
                          int face) override
    {
        // The colour surfaces are recorded as the address of the array. The handles inside are not
        // copied, so a caller's reused array gives equal records for different targets.
        Rec(GfxSlot::SetRenderTargets).V(count).P(colorSurfaces).P(depthSurface).V(face);
        return setRenderTargetsResult;
    }
    bool SetRenderTarget(int count, RenderSurfaceHandle* colorSurfaces, RenderSurfaceHandle depthSurface,
                         int face) override
    {
        Rec(GfxSlot::SetRenderTarget).V(count).P(colorSurfaces).P(depthSurface).V(face);
        return GfxDevice::SetRenderTarget(count, colorSurfaces, depthSurface, face);
    }
    void DiscardContents(RenderSurfaceHandle& surface) override
    {
        Rec(GfxSlot::DiscardContents).P(surface);
        GfxDevice::DiscardContents(surface);
    }
    void RenderSurfaceHook(RenderSurfaceHandle surface) override
    {
        Rec(GfxSlot::RenderSurfaceHook).P(surface);
        GfxDevice::RenderSurfaceHook(surface);
    }
    // Answers null whatever targets were set before, as the setters keep nothing.
    // GetActiveRenderDepthSurface does the same.
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) const override
    {
        Rec(GfxSlot::GetActiveRenderColorSurface).V(index);
        return nullptr;
    }
    RenderSurfaceHandle GetActiveRenderDepthSurface() const override
    {
        Rec(GfxSlot::GetActiveRenderDepthSurface);
        return nullptr;
    }
    bool IsRenderTextureSizeSupported(int width, int height) const override
    {
        Rec(GfxSlot::IsRenderTextureSizeSupported).V(width).V(height);
        return GfxDevice::IsRenderTextureSizeSupported(width, height);
    }
    void ConfigureRenderSurface(RenderSurfaceHandle surface, int a, int b) override
    {
        Rec(GfxSlot::ConfigureRenderSurface).P(surface).V(a).V(b);
        GfxDevice::ConfigureRenderSurface(surface, a, b);
    }

    // Callable from several threads at once, as long as no other slot is called meanwhile.
    TextureID CreateTextureID() override
    {
        // Runs before recording because the new id is the value to record, and outside the lock,
        // which guards only the call list.
        const TextureID texture = GfxDevice::CreateTextureID();
        // Rec takes no lock, so the record is appended by hand here. Since the id is made before
        // the lock is taken, two threads that got ids 5 and 6 may be recorded as 6 and then 5;
        // tests should compare the set of ids, not their order.
        std::lock_guard<std::mutex> lock(m_Mutex);
        Call& call = m_Calls.emplace_back();
        call.slot = GfxSlot::CreateTextureID;
        call.values.push_back(texture);
        return texture;
    }
    void FreeTextureID(TextureID texture) override
    {
        Rec(GfxSlot::FreeTextureID).V(texture);
        GfxDevice::FreeTextureID(texture);
    }
    // The pixel pointer goes to the pointers list and drops out of the numbering, so sourceSize is
    // values[2], width 3, height 4, format 5 and mipCount 6. The pixels themselves are not copied.
    void UploadTexture2D(TextureID texture, TextureDimension dim, const std::uint8_t* sourceData, int sourceSize,
                         int width, int height, TextureFormat format, int mipCount, std::uint8_t uploadFlags,
                         int skipMipLevels, int usageFormat, int colorSpace) override
    {
        Rec(GfxSlot::UploadTexture2D).V(texture).V(dim).P(sourceData).V(sourceSize).V(width).V(height).V(format)
            .V(mipCount).V(uploadFlags).V(skipMipLevels).V(usageFormat).V(colorSpace);
    }
    void UploadTextureSubData2D(TextureID texture, const std::uint8_t* sourceData, int sourceSize, int mipLevel, int x,
                                int y, int width, int height, TextureFormat format) override
    {
        Rec(GfxSlot::UploadTextureSubData2D).V(texture).P(sourceData).V(sourceSize).V(mipLevel).V(x).V(y).V(width)
            .V(height).V(format);
    }
    void UploadTextureCube(TextureID texture, const std::uint8_t* sourceData, int sourceSize, int faceDataSize,
                           int size, TextureFormat format, int mipCount) override
    {
        Rec(GfxSlot::UploadTextureCube).V(texture).P(sourceData).V(sourceSize).V(faceDataSize).V(size).V(format)
            .V(mipCount);
    }
    void UploadTexture3D(TextureID texture, const std::uint8_t* sourceData, int sourceSize, int width, int height,
                         int depth, TextureFormat format, int mipCount) override
    {
        Rec(GfxSlot::UploadTexture3D).V(texture).P(sourceData).V(sourceSize).V(width).V(height).V(depth).V(format)
            .V(mipCount);
    }
    // Records only; giving the id back is the separate FreeTextureID call.
    void DeleteTexture(TextureID texture) override { Rec(GfxSlot::DeleteTexture).V(texture); }

    void BeginFrame() override { Rec(GfxSlot::BeginFrame); }
    void BeginFrameForCamera() override
    {
        Rec(GfxSlot::BeginFrameForCamera);
        GfxDevice::BeginFrameForCamera();
    }
    void EndFrame() override { Rec(GfxSlot::EndFrame); }
    bool NeedsFrameAroundCameraRender() const override
    {
        Rec(GfxSlot::NeedsFrameAroundCameraRender);
        return needsFrameAroundCameraRender;
    }
    void PresentFrame() override { Rec(GfxSlot::PresentFrame); }
    bool IsValidState() const override
    {
        Rec(GfxSlot::IsValidState);
        return validState;
    }
    bool HandleInvalidState() override
    {
        Rec(GfxSlot::HandleInvalidState);
        return GfxDevice::HandleInvalidState();
    }
    void FrameHookC(int value) override
    {
        Rec(GfxSlot::FrameHookC).V(value);
        GfxDevice::FrameHookC(value);
    }
    void FinishRendering() override { Rec(GfxSlot::FinishRendering); }
    int SkinningQueryA() const override
    {
        Rec(GfxSlot::SkinningQueryA);
        return GfxDevice::SkinningQueryA();
    }
    int SkinningQueryB() const override
    {
        Rec(GfxSlot::SkinningQueryB);
        return GfxDevice::SkinningQueryB();
    }
    void DeviceHookD(int value) override
    {
        Rec(GfxSlot::DeviceHookD).V(value);
        GfxDevice::DeviceHookD(value);
    }
    void DeviceHookE(int value) override
    {
        Rec(GfxSlot::DeviceHookE).V(value);
        GfxDevice::DeviceHookE(value);
    }
    void DeviceHookF(int value) override
    {
        Rec(GfxSlot::DeviceHookF).V(value);
        GfxDevice::DeviceHookF(value);
    }

    void ImmediateVertex(float x, float y, float z) override { Rec(GfxSlot::ImmediateVertex).V(x).V(y).V(z); }
    void ImmediateNormal(float x, float y, float z) override { Rec(GfxSlot::ImmediateNormal).V(x).V(y).V(z); }
    void ImmediateColor(float r, float g, float b, float a) override
    {
        Rec(GfxSlot::ImmediateColor).V(r).V(g).V(b).V(a);
    }
    void ImmediateTexCoordAll(float x, float y, float z) override
    {
        Rec(GfxSlot::ImmediateTexCoordAll).V(x).V(y).V(z);
    }
    void ImmediateTexCoord(int unit, float x, float y, float z) override
    {
        Rec(GfxSlot::ImmediateTexCoord).V(unit).V(x).V(y).V(z);
    }
    void ImmediateBegin(int kind) override { Rec(GfxSlot::ImmediateBegin).V(kind); }
    void ImmediateEnd() override { Rec(GfxSlot::ImmediateEnd); }

    // Leaves the destination unwritten even when the answer is true, so a test that goes on to
    // read the pixels must fill the buffer beforehand.
    bool ReadPixels(int x, int y, int width, int height, std::uint8_t* rgbaDestination) override
    {
        Rec(GfxSlot::ReadPixels).V(x).V(y).V(width).V(height).P(rgbaDestination);
        return readPixelsResult;
    }
    // The image is recorded by address and not changed, whatever the answer.
    bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                       int destY) override
    {
        Rec(GfxSlot::ReadbackImage).P(&image).V(left).V(bottom).V(width).V(height).V(destX).V(destY);
        return readbackImageResult;
    }
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                               int height) override
    {
        Rec(GfxSlot::GrabIntoRenderTexture).P(color).P(depth).V(x).V(y).V(width).V(height);
    }
    void BeforeDrawCall(bool immediateMode) override { Rec(GfxSlot::BeforeDrawCall).V(immediateMode); }
    void DeviceHookG() override
    {
        Rec(GfxSlot::DeviceHookG);
        GfxDevice::DeviceHookG();
    }
    // The unit is recorded but does not affect the answer; the query for any unit reads the same
    // field, so the two agree.
    bool IsPositionRequiredForTexGen(int unit) const override
    {
        Rec(GfxSlot::IsPositionRequiredForTexGen).V(unit);
        return texGenNeedsPosition;
    }
    bool IsNormalRequiredForTexGen(int unit) const override
    {
        Rec(GfxSlot::IsNormalRequiredForTexGen).V(unit);
        return texGenNeedsNormal;
    }
    bool IsPositionRequiredForAnyTexGen() const override
    {
        Rec(GfxSlot::IsPositionRequiredForAnyTexGen);
        return texGenNeedsPosition;
    }
    bool IsNormalRequiredForAnyTexGen() const override
    {
        Rec(GfxSlot::IsNormalRequiredForAnyTexGen);
        return texGenNeedsNormal;
    }
    void DeviceHookH() override
    {
        Rec(GfxSlot::DeviceHookH);
        GfxDevice::DeviceHookH();
    }

    void ResetFrameStats() override { Rec(GfxSlot::ResetFrameStats); }
    void BeginFrameStats() override { Rec(GfxSlot::BeginFrameStats); }
    void EndFrameStats() override { Rec(GfxSlot::EndFrameStats); }
    void SaveFrameStats() override { Rec(GfxSlot::SaveFrameStats); }
    void RestoreFrameStats() override { Rec(GfxSlot::RestoreFrameStats); }
    void DeviceHookI(int value) override
    {
        Rec(GfxSlot::DeviceHookI).V(value);
        GfxDevice::DeviceHookI(value);
    }
    void ReloadResources() override { Rec(GfxSlot::ReloadResources); }
    int ResolveDefaultRenderTextureFormat() override
    {
        Rec(GfxSlot::ResolveDefaultRenderTextureFormat);
        return GfxDevice::ResolveDefaultRenderTextureFormat();
    }
    int ResolveDefaultHDRRenderTextureFormat() override
    {
        Rec(GfxSlot::ResolveDefaultHDRRenderTextureFormat);
        return GfxDevice::ResolveDefaultHDRRenderTextureFormat();
    }
    int DeviceHookJ() override
    {
        Rec(GfxSlot::DeviceHookJ);
        return GfxDevice::DeviceHookJ();
    }
    void IssuePluginEvent(int eventID) override
    {
        Rec(GfxSlot::IssuePluginEvent).V(eventID);
        GfxDevice::IssuePluginEvent(eventID);
    }

private:
    // const operations record too.
    Call& Rec(int slot) const
    {
        // Checked on each call, so a test can switch recording off and on halfway through. The
        // calling method still updates its state or runs the base afterwards.
        if (!recording)
        {
            // One reused record that keeps nothing.
            m_Scratch.slot = slot;
            // Makes the chained V, P, M and F calls do nothing, so the scratch record does not
            // grow or allocate however long a benchmark runs.
            m_Scratch.discard = true;
            return m_Scratch;
        }
        // The reference is valid only until the next record is added. Overrides therefore finish
        // their chain before they call the base, which may record further slots and move the list.
        Call& call = m_Calls.emplace_back();
        call.slot = slot;
        return call;
    }

    // Mutable because const queries such as GetViewport are recorded too.
    mutable std::vector<Call> m_Calls;
    mutable Call m_Scratch;
    // Taken by CreateTextureID only; all other access to the list is unguarded.
    std::mutex m_Mutex;
    GfxStateCache m_StateCache;
    // Gives the default combiner handle something to point at, so that handle is valid as long as
    // the device lives.
    TextureCombinersBase m_Combiners;
    Matrix4x4f m_World;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
    int m_Viewport[4] = {};
    int m_Scissor[4] = {};
};
