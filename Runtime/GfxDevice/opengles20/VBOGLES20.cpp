/*
 * Draws meshes and per-frame geometry while leaving out GL calls that would change nothing.
 * GLES2VBO keeps CPU copies of its vertices and indices and uploads them to its own buffers or to
 * ranges of a shared page; its draws go through DrawIndexedGLES20, which reuses a vertex array
 * object or sets up the attributes. DynamicGLES2VBO lends staging memory in GetChunk and draws it
 * as client arrays in DrawChunk. File-level statics mirror GL's bindings and enabled attributes,
 * so code that binds, deletes or enables these must go through the helpers here or the mirrors go
 * wrong.
 */
#include "Runtime/GfxDevice/opengles20/VBOGLES20.h"

#include "Platform/GLES/GLESContext.h"
#include "Platform/GLES/GLFunctions.h"
#include "PlatformDependent/iPhonePlayer/DeviceQueries.h"
#include "Runtime/Allocator/MemoryLabel.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/opengles20/SharedGeometryGLES20.h"
#include "Runtime/Shaders/ChannelAssigns.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstring>

namespace
{
constexpr int kStagingAlignment = 32;
constexpr std::size_t kInitialVertexStaging = 8096;
constexpr std::size_t kInitialIndexStaging = 4096;
constexpr int kAttributeCount = 11;
constexpr int kColorTarget = 2;
constexpr int kColorChannel = 2;

// Generic attributes currently enabled while no vertex array object is bound; target bits.
std::uint32_t s_EnabledAttributes = 0;

// Attributes 0-2 map to targets 1-3 and attributes 3-10 to targets 5-12, so target 4 has no
// attribute. Texture unit n is therefore attribute 3 + n and target bit 5 + n, which the
// generated-coordinate code below relies on.
int TargetOfAttribute(int attribute)
{
    return attribute < 3 ? attribute + 1 : attribute + 2;
}

struct ChannelFormat
{
    GLint components;
    GLenum type;
};
// Indexed by source channel, not by attribute: an attribute takes the component count and type of
// whichever channel is wired to it.
constexpr ChannelFormat kChannelFormats[kShaderChannelCount] = {
    {3, GL_FLOAT}, {3, GL_FLOAT}, {4, GL_UNSIGNED_BYTE}, {2, GL_FLOAT}, {2, GL_FLOAT}, {4, GL_FLOAT},
};

std::size_t RoundUpTo1024(std::size_t bytes)
{
    // 1 and 1024 both give 1024, 1025 gives 2048, and 0 stays 0.
    return (bytes + 1023u) & ~static_cast<std::size_t>(1023u);
}

// False (and no staging left) when the memory cannot be had: the caller draws nothing. One line
// is logged when a run of such failures begins (failing remembers it), not one every frame.
bool GrowStaging(void*& staging, std::size_t& capacity, bool& failing, std::size_t bytes)
{
    if (bytes <= capacity && staging != nullptr)
        return true;
    // The old block is freed before the new one is requested, so the two never exist together. Its
    // contents are lost, and pointers handed out earlier become invalid whenever the staging
    // grows.
    if (staging)
        FreeWithLabel(staging, kMemDynamicGeometry);
    staging = AllocateWithLabel(bytes, kStagingAlignment, kMemDynamicGeometry, kAllocateOptionReturnNullIfOutOfMemory);
    // Zero capacity after a failure makes the next call try the allocation again.
    capacity = staging != nullptr ? bytes : 0;
    if (staging == nullptr && !failing)
        ErrorString(FormatString("Could not allocate %zu bytes of dynamic geometry; the draw is skipped.", bytes).c_str());
    failing = staging == nullptr;
    return staging != nullptr;
}

// Offsets of the present channels packed from byte 32 on.
ChannelLayout PackedLayout(const VertexBufferData& data, int stride)
{
    ChannelLayout layout;
    // Its address just marks a channel as present. Rebase then replaces the marks with offsets
    // into the buffer, so nothing reads through this pointer.
    static std::uint8_t placeholder;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
        if (data.channels[channel] != nullptr)
            layout.channels[channel] = &placeholder;
    layout.Rebase(reinterpret_cast<void*>(kVertexDataPrefixGLES20));
    layout.stride = stride;
    layout.vertexCount = data.vertexCount;
    return layout;
}

// The vertex array object bound in the context of s_BoundVertexArrayContext. A mesh's object
// stays bound after its draw, so the next draw of the same mesh binds nothing; every path that
// sets vertex state without an object binds 0 through here first.
GLuint s_BoundVertexArray = 0;
std::uint32_t s_BoundVertexArrayContext = ~0u;

// Calls the extension without testing the capability; a caller that does not already know it is
// there uses BindVertexArrayIfSupported. The generation is compared as well as the name, because a
// new context can give the same number to another object.
void BindVertexArray(GLuint array)
{
    const std::uint32_t context = GetGLContextGeneration();
    if (array == s_BoundVertexArray && context == s_BoundVertexArrayContext)
        return;
    GL().BindVertexArrayOES(array);
    s_BoundVertexArray = array;
    s_BoundVertexArrayContext = context;
}

void BindVertexArrayIfSupported(GLuint array)
{
    if (GetGraphicsCaps().hasVertexArrayObject)
        BindVertexArray(array);
}

// The array-buffer binding and vertex array 0's element-buffer binding in the context of
// s_BufferContext, as the device last set them; kUnknownBuffer until then.
constexpr GLuint kUnknownBuffer = ~0u;
GLuint s_ArrayBuffer = kUnknownBuffer;
GLuint s_ElementBuffer = kUnknownBuffer;
std::uint32_t s_BufferContext = ~0u;

// No real buffer has this name, so the next bind of either target reaches GL, even a bind of 0.
void ForgetBufferBindings()
{
    s_ArrayBuffer = kUnknownBuffer;
    s_ElementBuffer = kUnknownBuffer;
}

void CheckBufferContext(std::uint32_t context)
{
    if (context == s_BufferContext)
        return;
    ForgetBufferBindings();
    s_BufferContext = context;
}
} // namespace

void BindBufferGLES20(GLenum target, GLuint buffer)
{
    const std::uint32_t context = GetGLContextGeneration();
    CheckBufferContext(context);
    if (target == GL_ARRAY_BUFFER)
    {
        if (s_ArrayBuffer == buffer)
            return;
        GL().BindBuffer(target, buffer);
        s_ArrayBuffer = buffer;
        return;
    }
    // The element binding belongs to the bound vertex array; only vertex array 0's is kept.
    const bool arrayZero = !GetGraphicsCaps().hasVertexArrayObject ||
                           (s_BoundVertexArrayContext == context && s_BoundVertexArray == 0);
    if (target == GL_ELEMENT_ARRAY_BUFFER && arrayZero && s_ElementBuffer == buffer)
        return;
    GL().BindBuffer(target, buffer);
    // With array 0 bound, the new name is kept. With a mesh's object bound, array 0's own binding
    // has not changed, so its kept name still holds. When the recorded array belongs to another
    // context, it is not known which array took the buffer, so the kept name is dropped.
    if (target == GL_ELEMENT_ARRAY_BUFFER)
    {
        if (arrayZero)
            s_ElementBuffer = buffer;
        else if (s_BoundVertexArrayContext != context)
            s_ElementBuffer = kUnknownBuffer;
    }
}

void DeleteBuffersGLES20(GLsizei count, const GLuint* buffers)
{
    // Names remembered from an earlier context are dropped first, since an equal number there
    // meant a different buffer.
    CheckBufferContext(GetGLContextGeneration());
    for (GLsizei i = 0; i < count; ++i)
    {
        if (buffers[i] == 0)
            continue;
        // Deleting unbinds it where it is bound now; a vertex array 0 not bound at the moment keeps
        // naming it, so neither binding is trusted after this.
        if (buffers[i] == s_ArrayBuffer)
            s_ArrayBuffer = kUnknownBuffer;
        if (buffers[i] == s_ElementBuffer)
            s_ElementBuffer = kUnknownBuffer;
    }
    GL().DeleteBuffers(count, buffers);
}

void UnbindVertexArrayGLES20()
{
    BindVertexArrayIfSupported(0);
}

void ReleaseBufferBindingsGLES20()
{
    // Array 0 has to be bound before the element buffer is unbound; otherwise the unbind would
    // strip the element buffer from the mesh object still bound.
    BindVertexArrayIfSupported(0);
    BindBufferGLES20(GL_ARRAY_BUFFER, 0);
    BindBufferGLES20(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void DeleteVertexArrayGLES20(GLuint array)
{
    // The object is bound so that its element buffer can be detached from it. Binding 0 before the
    // delete keeps s_BoundVertexArray from naming a dead object whose number GL may hand out
    // again, which would make a later bind look redundant.
    BindVertexArray(array);
    BindBufferGLES20(GL_ELEMENT_ARRAY_BUFFER, 0);
    BindVertexArray(0);
    GL().DeleteVertexArraysOES(1, &array);
}

std::uint32_t GetEnabledVertexAttribsGLES20()
{
    return s_EnabledAttributes;
}

// Points each attribute at its source channel and enables or disables just those that differ from
// s_EnabledAttributes. The pointers in layout are offsets when an array buffer is bound and client
// addresses when none is, so the caller binds the right one first. If a vertex array object is
// bound, the setup is recorded in it.
void SetupVertexAttribsGLES20(GfxDeviceGLES20& device, const ChannelAssigns& channels, const ChannelLayout& layout,
                              int stride, std::uint32_t missingChannels)
{
    std::uint32_t wanted = channels.GetTargetMap();
    if (missingChannels != 0)
    {
        // Missing source channel -> the target that would read it.
        static const int kMissingTarget[5] = {1, 3, 2, 5, 6};
        // With missingChannels 0x4, channel 2 is absent, target bit 2 is cleared and attribute 1
        // is left without a stream. Channels past the fifth are left to the layout test in the
        // loop.
        for (int channel = 0; channel < 5; ++channel)
            if (missingChannels & (1u << channel))
                wanted &= ~(1u << kMissingTarget[channel]);
    }
    // The texture units whose generated coordinates read the position or the normal: their
    // attributes are fed below, so the loop leaves them enabled.
    const int units = device.GetUnitCount();
    // Returns one bit per texture unit, or 0 when no unit needs the channel, the wiring does not
    // source it or the layout lacks it.
    const auto fedUnits = [&](bool any, int channel, bool (GfxDeviceGLES20::*required)(int) const) {
        std::uint32_t fed = 0;
        if (!any || !(channels.GetSourceMap() & (1u << channel)) || layout.channels[channel] == nullptr)
            return fed;
        for (int unit = 0; unit < units; ++unit)
            if ((device.*required)(unit))
                fed |= 1u << unit;
        return fed;
    };
    const std::uint32_t fedByPosition = fedUnits(device.IsPositionRequiredForAnyTexGen(), kShaderChannelVertex,
                                                 &GfxDeviceGLES20::IsPositionRequiredForTexGen);
    const std::uint32_t fedByNormal = fedUnits(device.IsNormalRequiredForAnyTexGen(), kShaderChannelNormal,
                                               &GfxDeviceGLES20::IsNormalRequiredForTexGen);
    // Turns unit bits into target bits: unit 2 becomes bit 7, which belongs to attribute 5.
    const std::uint32_t fedTargets = (fedByPosition | fedByNormal) << 5;

    std::uint32_t enabled = 0;
    for (int attribute = 0; attribute < kAttributeCount; ++attribute)
    {
        const int target = TargetOfAttribute(attribute);
        const std::uint32_t bit = 1u << target;
        const int source = channels.GetSourceForTarget(target);
        // A source the layout lacks would point GL at nothing.
        const bool use = (wanted & bit) && source >= 0 && source < kShaderChannelCount &&
                         layout.channels[source] != nullptr;
        if (use)
        {
            if (!(s_EnabledAttributes & bit))
                GL().EnableVertexAttribArray(static_cast<GLuint>(attribute));
            const ChannelFormat& format = kChannelFormats[source];
            // Attribute 1 takes the colour target, so its bytes are normalized and 255 reaches the
            // shader as 1.0. The other attributes are passed unscaled.
            GL().VertexAttribPointer(static_cast<GLuint>(attribute), format.components, format.type,
                                     attribute == 1 ? GL_TRUE : GL_FALSE, stride, layout.channels[source]);
            enabled |= bit;
        }
        else if ((s_EnabledAttributes & bit) && !(fedTargets & bit))
        {
            GL().DisableVertexAttribArray(static_cast<GLuint>(attribute));
        }
    }
    // Fed units that the loop left enabled are missing from enabled. Carrying their bits over lets
    // feed skip the enable call and keeps the mask equal to GL's state.
    const std::uint32_t stillEnabled = s_EnabledAttributes & fedTargets;
    s_EnabledAttributes = enabled | stillEnabled;

    // Runs after the loop, so a generated coordinate replaces any pointer the wiring gave the same
    // attribute. A unit present in both masks ends up with the normal, which is fed last.
    const auto feed = [&](std::uint32_t fed, int channel) {
        for (int unit = 0; unit < units; ++unit)
        {
            if (!(fed & (1u << unit)))
                continue;
            const GLuint attribute = static_cast<GLuint>(3 + unit);
            const std::uint32_t bit = 1u << (5 + unit);
            if (!(s_EnabledAttributes & bit))
                GL().EnableVertexAttribArray(attribute);
            GL().VertexAttribPointer(attribute, 3, GL_FLOAT, GL_FALSE, stride, layout.channels[channel]);
            s_EnabledAttributes |= bit;
        }
    };
    feed(fedByPosition, kShaderChannelVertex);
    feed(fedByNormal, kShaderChannelNormal);
}

// The argument has one bit per attribute number, while s_EnabledAttributes has one per target:
// attribute bit 3 becomes target bit 5. No pointers are set here, so the caller supplies them
// before drawing.
void EnableVertexAttribsGLES20(std::uint32_t attributes)
{
    std::uint32_t enabled = 0;
    for (int attribute = 0; attribute < kAttributeCount; ++attribute)
    {
        const std::uint32_t bit = 1u << TargetOfAttribute(attribute);
        const bool want = (attributes & (1u << attribute)) != 0;
        if (want && !(s_EnabledAttributes & bit))
            GL().EnableVertexAttribArray(static_cast<GLuint>(attribute));
        else if (!want && (s_EnabledAttributes & bit))
            GL().DisableVertexAttribArray(static_cast<GLuint>(attribute));
        if (want)
            enabled |= bit;
    }
    s_EnabledAttributes = enabled;
}

void DisableVertexAttribArraysGLES20()
{
    const GfxCapabilities& caps = GetGraphicsCaps();
    // Whatever was believed bound: this is also the reset after a context loss.
    if (caps.hasVertexArrayObject)
        GL().BindVertexArrayOES(0);
    s_BoundVertexArray = 0;
    s_BoundVertexArrayContext = GetGLContextGeneration();
    ForgetBufferBindings();
    // Sent without consulting s_EnabledAttributes, which may describe a context that is gone.
    GL().DisableVertexAttribArray(0);
    GL().DisableVertexAttribArray(2);
    GL().DisableVertexAttribArray(1);
    // The last test keeps the attribute number in range: with maxVertexAttribs at 8 the loop goes
    // no further than unit 4, attribute 7.
    for (int unit = 0; unit < kTextureUnitCountGLES20 && unit < caps.maxTexUnits && 3 + unit < caps.maxVertexAttribs;
         ++unit)
        GL().DisableVertexAttribArray(static_cast<GLuint>(3 + unit));
    s_EnabledAttributes = 0;
}

// Shared by the mesh draws. With an index buffer, indices is a byte offset into it; with 0 it is a
// client address. A null cache means drawing without a vertex array object, and a non-null shared
// is the page's cache, whose objects other meshes in the page can reuse.
void DrawIndexedGLES20(GfxDeviceGLES20& device, GLuint vertexBuffer, GLuint indexBuffer, const ChannelLayout& layout,
                       int stride, const ChannelAssigns& channels, const void* indices, std::uint32_t indexCount,
                       int strip, int triangleCount, std::uint32_t vertexCount, std::uint32_t missingChannels,
                       VertexArrayCacheGLES20* cache, VertexArrayCacheGLES20* shared)
{
    // A cached object is looked up by the channel wiring, so a draw whose attributes depend on
    // anything else must not use one. Generated coordinates are such a case: their feeding follows
    // device state that the key does not carry.
    const bool useArray = GetGraphicsCaps().hasVertexArrayObject && cache != nullptr && vertexBuffer != 0 &&
                          channels.IsDirectlyWired() && !device.IsPositionRequiredForAnyTexGen() &&
                          !device.IsNormalRequiredForAnyTexGen();
    // Filling a new object overwrites the mask with that object's attributes, while those of array
    // 0 stay as they were. The saved mask is put back after the draw so that it describes array 0
    // again.
    const std::uint32_t rememberedEnabled = s_EnabledAttributes;
    // A colour binding the mesh cannot serve is no colour stream: the constant colour draws.
    const bool colorStream = channels.GetSourceForTarget(kColorTarget) == kColorChannel &&
                             !(missingChannels & (1u << kColorChannel));
    bool hit = false;
    if (useArray)
    {
        // The object holds the element buffer it was made with (each cache serves one index
        // source), so a hit binds nothing else.
        const std::uint32_t key = channels.GetSourceMap();
        // Meshes sharing a page can differ in the channels they miss, so the page's key carries
        // those in the upper half: source map 0x5 with missing 0x2 gives 0x20005.
        const std::uint32_t sharedKey = key | missingChannels << 16;
        GLuint found = cache->Find(key);
        // An object found in the page is also added to the mesh's own cache, so the next draw
        // finds it at the first lookup. Both caches then name one object, which still belongs to
        // the page.
        if (found == 0 && shared != nullptr && (found = shared->Find(sharedKey)) != 0)
            cache->Add(key, found);
        if (found != 0)
        {
            BindVertexArray(found);
            device.SetVertexColorPresent(colorStream);
            hit = true;
        }
        else
        {
            GLuint array = 0;
            GL().GenVertexArraysOES(1, &array);
            cache->Add(key, array);
            if (shared != nullptr)
                shared->Add(sharedKey, array);
            // A new object starts with all attributes disabled. Clearing the mask makes
            // SetupVertexAttribsGLES20 enable each one it needs instead of trusting array 0's
            // state.
            s_EnabledAttributes = 0;
            BindVertexArray(array);
        }
    }
    else
    {
        // Without this, the setup below would be written into the object left bound by the
        // previous mesh and spoil that mesh's next draw.
        BindVertexArrayIfSupported(0);
    }
    if (!hit)
    {
        device.SetVertexColorPresent(colorStream);
        // The bind order matters: the array object is already bound and takes this element buffer
        // as part of its state, and each attribute pointer captures the array buffer bound at the
        // time it is set.
        BindBufferGLES20(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
        BindBufferGLES20(GL_ARRAY_BUFFER, vertexBuffer);
        SetupVertexAttribsGLES20(device, channels, layout, stride, missingChannels);
    }

    device.BeforeDrawCall(false);
    DrawIndexedTrianglesGL(device.GetFrameStats(), strip != 0, indexCount, indices, triangleCount, vertexCount);
    // The object stays bound; the mask goes on describing the attributes without one.
    if (useArray)
        s_EnabledAttributes = rememberedEnabled;
}

void DrawChunkPrimitivesGLES20(GfxDevice& device, int renderMode, std::uint32_t vertexCount, std::uint32_t indexCount,
                               const void* indices, const void* quadIndices, int triangleCount)
{
    const GLsizei vertices = static_cast<GLsizei>(vertexCount);
    const GLsizei count = static_cast<GLsizei>(indexCount);
    switch (renderMode)
    {
    case DynamicVBO::kDrawIndexedTriangles:
        GL().DrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, indices);
        break;
    case DynamicVBO::kDrawTriangleStrip:
        GL().DrawArrays(GL_TRIANGLE_STRIP, 0, vertices);
        break;
    // The division comes first: 10 vertices give 10 / 4 * 6 = 12 indices, two quads, and the last
    // two vertices are not drawn. A null quadIndices means offset 0 in the bound element buffer.
    case DynamicVBO::kDrawQuads:
        // Whole quads only, so a partial one never indexes past the chunk.
        GL().DrawElements(GL_TRIANGLES, vertices / 4 * 6, GL_UNSIGNED_SHORT, quadIndices);
        break;
    default:
        GL().DrawElements(GL_TRIANGLE_STRIP, count, GL_UNSIGNED_SHORT, indices);
        break;
    }
    GfxDeviceStats& stats = device.GetFrameStats();
    stats.AddDrawCall(triangleCount, vertices, TakeDrawTicksGL(stats), -1);
}

GLES2VBO::GLES2VBO(GfxDeviceGLES20& device) : m_Device(device)
{
}

// Deletes GL objects, so the context has to be current.
GLES2VBO::~GLES2VBO()
{
    UnloadBuffers();
    if (m_CpuVertexData)
        FreeWithLabel(m_CpuVertexData, kMemVertexData);
}

// Has to run while m_SharedPage is still set. Once the page is released, the first cache would
// pass for the mesh's own, and the objects that other meshes in the page draw with would be
// deleted.
void GLES2VBO::ClearVertexArrayCaches()
{
    for (VertexArrayCacheGLES20& cache : m_VaoCaches)
    {
        // The element-buffer cache of a shared mesh names its page's objects.
        if (&cache != &m_VaoCaches[0] || m_SharedPage == nullptr)
            cache.ForEach([](GLuint array) { DeleteVertexArrayGLES20(array); });
        cache.clear();
    }
}

// One bit per channel present: a layout with channels 0 and 3 gives 0x9.
std::uint32_t GLES2VBO::SharedLayoutKey() const
{
    std::uint32_t key = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
        if (m_Layout.channels[channel] != nullptr)
            key |= 1u << channel;
    return key;
}

// Lets in small, static, unedited meshes with 16-bit indices. The vertex bytes must equal count
// times stride exactly, for instance 100 vertices of 24 bytes make 2400 after the prefix. The
// largest index must lie below the vertex count, because in a page a higher one would read a
// neighbour's vertices. The CPU copy must exist because the page is filled from it.
bool GLES2VBO::CanShare() const
{
    const std::size_t vertexBytes = m_VertexDataSize > kVertexDataPrefixGLES20 ? m_VertexDataSize - kVertexDataPrefixGLES20 : 0;
    return GetGraphicsCaps().hasVertexArrayObject && m_VertexStreamMode == 0 && !IsStreamed() && m_VaoAllowed != 0 &&
           !m_Rewritten &&
           m_CpuVertexData != nullptr && vertexBytes > 0 && m_Stride > 0 &&
           vertexBytes == static_cast<std::size_t>(m_Layout.vertexCount) * static_cast<std::size_t>(m_Stride) &&
           vertexBytes <= SharedGeometryGLES20::kMaxSharedVertexBytes && m_IndexElementSize == 2 &&
           m_IndexDataSize / 2 <= SharedGeometryGLES20::kMaxSharedIndices && m_MaxIndex < m_Layout.vertexCount;
}

// The last mesh to leave deletes the page, so no pointer to it may be used afterwards. Callers
// clear their vertex array caches first, as those can name the page's objects.
void GLES2VBO::ReleaseSharedRanges()
{
    SharedGeometryPageGLES20* page = m_SharedPage;
    if (page == nullptr)
        return;
    page->Leave(*this, m_SharedFirstVertex, m_SharedVertexCount, m_SharedFirstIndex, m_SharedIndexCount);
    m_SharedPage = nullptr;
    m_SharedFirstVertex = m_SharedVertexCount = m_SharedFirstIndex = m_SharedIndexCount = 0;
    if (page->GetMemberCount() == 0)
        delete page;
}

// The old ranges are given up before new ones are sought, so on false the mesh is in no page and
// the caller must give it buffers of its own. On true the indices are uploaded but the vertices
// are not; that too is left to the caller.
bool GLES2VBO::PlaceShared()
{
    const std::uint32_t vertexCount = static_cast<std::uint32_t>(m_Layout.vertexCount);
    const std::uint32_t indexCount = static_cast<std::uint32_t>(m_IndexDataSize / 2);
    const std::uint32_t key = SharedLayoutKey();
    ReleaseSharedRanges();
    std::uint32_t firstVertex = 0;
    std::uint32_t firstIndex = 0;
    SharedGeometryPageGLES20* page =
        m_Device.GetSharedGeometry().Place(*this, key, m_Stride, vertexCount, indexCount, firstVertex, firstIndex);
    if (page == nullptr)
        return false;
    m_SharedPage = page;
    m_SharedFirstVertex = firstVertex;
    m_SharedVertexCount = vertexCount;
    m_SharedFirstIndex = firstIndex;
    m_SharedIndexCount = indexCount;
    // The first vertex goes along with the indices because DrawVBO leaves the attribute pointers
    // at the page's start, so the indices themselves have to select this mesh's vertices.
    page->UploadIndices(firstIndex, firstVertex, reinterpret_cast<const std::uint16_t*>(m_IndexData.data()), indexCount);
    return true;
}

// Uploads both ranges again from the CPU copies. A shared mesh still has its vertex copy, because
// MapVertexStream, which may free it, leaves the page first.
void GLES2VBO::RefillSharedRanges()
{
    if (m_SharedPage == nullptr)
        return;
    m_SharedPage->UploadVertices(m_SharedFirstVertex, m_CpuVertexData + kVertexDataPrefixGLES20,
                                 static_cast<std::size_t>(m_SharedVertexCount) * static_cast<std::size_t>(m_Stride));
    m_SharedPage->UploadIndices(m_SharedFirstIndex, m_SharedFirstVertex,
                                reinterpret_cast<const std::uint16_t*>(m_IndexData.data()), m_SharedIndexCount);
}

void GLES2VBO::DeleteOwnBuffers()
{
    for (GLuint& buffer : m_VertexBuffers)
    {
        if (buffer != 0)
            DeleteBuffersGLES20(1, &buffer);
        buffer = 0;
    }
    if (m_IndexBuffer != 0)
        DeleteBuffersGLES20(1, &m_IndexBuffer);
    m_IndexBuffer = 0;
}

void GLES2VBO::CreateOwnVertexBuffers()
{
    GfxDeviceStats& stats = m_Device.GetFrameStats();
    // Old names are overwritten, not deleted. That is right for both callers: a mesh leaving a
    // page owns no buffers, and after a context loss the old names mean nothing.
    m_VertexBuffers[0] = m_VertexBuffers[1] = m_VertexBuffers[2] = 0;
    GL().GenBuffers(UsedBufferCount(), m_VertexBuffers);
    for (int i = 0; i < UsedBufferCount(); ++i)
    {
        BindBufferGLES20(GL_ARRAY_BUFFER, m_VertexBuffers[i]);
        GL().BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_VertexDataSize), m_CpuVertexData, m_Usage);
        ++stats.changes.vertexBufferUploads;
        stats.changes.vertexBufferUploadBytes += static_cast<int>(m_VertexDataSize);
    }
    BindBufferGLES20(GL_ARRAY_BUFFER, 0);
    m_CurrentBuffer = 0;
    KeepLostFlag();
}

// Moves the mesh from its page to buffers of its own, filled from the CPU copies. The caches are
// cleared while the page is still known, then the ranges are returned, then the buffers are made.
void GLES2VBO::LeaveShared()
{
    if (m_SharedPage == nullptr)
        return;
    ClearVertexArrayCaches();
    ReleaseSharedRanges();
    if (m_VertexDataSize > 0)
        CreateOwnVertexBuffers();
    m_CurrentBuffer = 0;
    if (m_HasIndices)
    {
        GL().GenBuffers(1, &m_IndexBuffer);
        UploadIndices();
    }
    KeepLostFlag();
}

// Copies the vertices first, then finds them a home: a shared page if the mesh qualifies and one
// has room, otherwise its own buffers. Each route drops the cached vertex array objects, whose
// pointers and buffer names may no longer fit.
void GLES2VBO::UpdateVertexData(const VertexBufferData& buffer)
{
    const GLenum usage = m_VertexStreamMode == 1 ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
    const int vertexSize = buffer.GetVertexSize();
    const std::size_t size = buffer.GetDataSize() + kVertexDataPrefixGLES20;
    auto* copy = static_cast<std::uint8_t*>(
        AllocateWithLabel(size, kStagingAlignment, kMemVertexData, kAllocateOptionReturnNullIfOutOfMemory));
    // The old copy is freed even if the new allocation failed. DropVertexData then clears the
    // size, layout and buffers, so nothing goes on describing vertices that are gone.
    if (m_CpuVertexData)
        FreeWithLabel(m_CpuVertexData, kMemVertexData);
    m_CpuVertexData = copy;
    if (copy == nullptr)
    {
        DropVertexData(size);
        return;
    }
    m_VertexCopyFailing = false;
    std::memset(m_CpuVertexData, 0, kVertexDataPrefixGLES20);
    m_Stride = buffer.CopyInterleaved(m_CpuVertexData + kVertexDataPrefixGLES20);
    // New vertices of the same layout over ones still held are an edit (new channels are not).
    const bool held = m_VertexDataSize > 0 && !IsVertexBufferLost();
    // Read before m_Layout is replaced, because the key is built from m_Layout.
    const std::uint32_t previousKey = SharedLayoutKey();
    m_Layout = PackedLayout(buffer, vertexSize);
    if (held && previousKey == SharedLayoutKey())
        m_Rewritten = true;

    GfxDeviceStats& stats = m_Device.GetFrameStats();
    const std::size_t previousSize = m_VertexDataSize;
    const GLenum previousUsage = m_Usage;
    m_Usage = usage;
    m_VertexDataSize = size;
    const bool wasShared = m_SharedPage != nullptr;
    if (CanShare())
    {
        ClearVertexArrayCaches();
        // The own buffers go before it is known whether a page has room. If PlaceShared fails, the
        // zeroed names make the code below create them again.
        DeleteOwnBuffers();
        if (PlaceShared())
        {
            m_SharedPage->UploadVertices(m_SharedFirstVertex, m_CpuVertexData + kVertexDataPrefixGLES20,
                                         size - kVertexDataPrefixGLES20);
            ++stats.changes.vertexBufferUploads;
            stats.changes.vertexBufferUploadBytes += static_cast<int>(size);
            m_CurrentBuffer = 0;
            KeepLostFlag();
            return;
        }
    }
    else if (wasShared)
    {
        ClearVertexArrayCaches();
        ReleaseSharedRanges();
    }
    // Out of a page, or none had room: the indices need an element buffer of their own again.
    if (m_HasIndices && m_IndexBuffer == 0 && (wasShared || CanShare()))
    {
        GL().GenBuffers(1, &m_IndexBuffer);
        UploadIndices();
    }

    // BufferSubData can reuse the storage just when size and usage are unchanged. Newly generated
    // names have no storage yet, so the branches below that make them for this upload also force
    // BufferData.
    bool allocate = size != previousSize || usage != previousUsage;
    if (m_VertexBuffers[0] == 0)
    {
        GL().GenBuffers(UsedBufferCount(), m_VertexBuffers);
        allocate = true;
    }
    else if (UsedBufferCount() == 1 && m_VertexBuffers[1] != 0)
    {
        // The mesh no longer rotates through three buffers, so the two extra ones are released.
        DeleteBuffersGLES20(2, &m_VertexBuffers[1]);
        m_VertexBuffers[1] = m_VertexBuffers[2] = 0;
    }
    else if (UsedBufferCount() == 3 && m_VertexBuffers[1] == 0)
    {
        GL().GenBuffers(2, &m_VertexBuffers[1]);
        allocate = true;
    }
    // Each buffer in the rotation gets the same contents, so whichever one becomes current holds
    // complete vertices.
    for (int i = 0; i < UsedBufferCount(); ++i)
    {
        BindBufferGLES20(GL_ARRAY_BUFFER, m_VertexBuffers[i]);
        if (allocate)
            GL().BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(size), m_CpuVertexData, usage);
        else
            GL().BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(size), m_CpuVertexData);
        ++stats.changes.vertexBufferUploads;
        stats.changes.vertexBufferUploadBytes += static_cast<int>(size);
    }
    m_CurrentBuffer = 0;
    KeepLostFlag();
    BindBufferGLES20(GL_ARRAY_BUFFER, 0);
    ClearVertexArrayCaches();
}

// Leaves the mesh without vertices after a failed copy. DrawVBO and DrawCustomIndexed then return
// early on the zero buffer name, and the next successful UpdateVertexData restores the mesh. The
// message appears once for a run of failures.
void GLES2VBO::DropVertexData(std::size_t wanted)
{
    if (!m_VertexCopyFailing)
        ErrorString(FormatString("Could not allocate %zu bytes of vertex data; the mesh is not drawn.", wanted).c_str());
    m_VertexCopyFailing = true;
    ClearVertexArrayCaches();
    // Noted before the release below, which clears m_SharedPage.
    const bool wasShared = m_SharedPage != nullptr;
    ReleaseSharedRanges();
    for (GLuint& vertexBuffer : m_VertexBuffers)
    {
        if (vertexBuffer != 0)
            DeleteBuffersGLES20(1, &vertexBuffer);
        vertexBuffer = 0;
    }
    // The indices lived in the page: they get an element buffer of their own again, ready for
    // the next vertices.
    if (wasShared && m_HasIndices && m_IndexBuffer == 0)
    {
        GL().GenBuffers(1, &m_IndexBuffer);
        UploadIndices();
    }
    m_VertexDataSize = 0;
    m_Stride = 0;
    m_Layout = ChannelLayout();
    m_CurrentBuffer = 0;
    KeepLostFlag();
}

void GLES2VBO::UploadIndices()
{
    // A bound vertex array object would take this element buffer for its own.
    BindVertexArrayIfSupported(0);
    BindBufferGLES20(GL_ELEMENT_ARRAY_BUFFER, m_IndexBuffer);
    GL().BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_IndexDataSize),
                    m_IndexData.empty() ? nullptr : m_IndexData.data(), GL_STATIC_DRAW);
    GfxDeviceStats& stats = m_Device.GetFrameStats();
    ++stats.changes.indexBufferUploads;
    stats.changes.indexBufferUploadBytes += static_cast<int>(m_IndexDataSize);
    BindBufferGLES20(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// Keeps a CPU copy, because placing the mesh in a page and restoring it after a context loss both
// upload from it. The indices then go to the mesh's range in its page or to its own element
// buffer.
void GLES2VBO::UpdateIndexData(const IndexBufferData& buffer)
{
    m_IndexCount = buffer.count > 0 ? static_cast<std::uint32_t>(buffer.count) : 0;
    m_IndexElementSize = static_cast<std::uint32_t>(buffer.elementSize);
    m_IndexDataSize = buffer.GetDataSize();
    const std::uint8_t* bytes = static_cast<const std::uint8_t*>(buffer.indices);
    if (m_IndexDataSize > 0 && bytes != nullptr)
        m_IndexData.assign(bytes, bytes + m_IndexDataSize);
    else
    {
        m_IndexData.clear();
        m_IndexDataSize = 0;
    }
    // Stays -1 for no indices or for a size other than two bytes. Each index is put together low
    // byte first: bytes 0x2C and 0x01 give 0x2C | 0x01 << 8 = 300.
    m_MaxIndex = -1;
    if (m_IndexElementSize == 2)
        for (std::size_t i = 0; i + 1 < m_IndexData.size(); i += 2)
            m_MaxIndex = std::max<int>(m_MaxIndex, m_IndexData[i] | m_IndexData[i + 1] << 8);
    // Replacing indices already held in a live page counts as an edit, which makes CanShare fail
    // below and moves the mesh to its own buffers. First indices for a mesh placed with none are
    // not an edit and may stay in the page.
    if (m_SharedPage != nullptr && !m_SharedPage->IsOrphaned() && m_SharedIndexCount > 0)
        m_Rewritten = true;
    m_HasIndices = true;
    if (m_SharedPage != nullptr)
    {
        const std::uint32_t count = static_cast<std::uint32_t>(m_IndexDataSize / 2);
        // Freed before the new request so that this space can serve it. The range is zeroed at
        // once, otherwise LeaveShared would give the same indices back a second time.
        m_SharedPage->FreeIndices(m_SharedFirstIndex, m_SharedIndexCount);
        m_SharedFirstIndex = m_SharedIndexCount = 0;
        std::uint32_t first = 0;
        if (CanShare() && m_SharedPage->AllocateIndices(count, first))
        {
            m_SharedFirstIndex = first;
            m_SharedIndexCount = count;
            m_SharedPage->UploadIndices(first, m_SharedFirstVertex,
                                        reinterpret_cast<const std::uint16_t*>(m_IndexData.data()), count);
            GfxDeviceStats& stats = m_Device.GetFrameStats();
            ++stats.changes.indexBufferUploads;
            stats.changes.indexBufferUploadBytes += static_cast<int>(m_IndexDataSize);
            return;
        }
        LeaveShared(); // makes and fills its own element buffer
        return;
    }
    if (m_IndexBuffer == 0)
        GL().GenBuffers(1, &m_IndexBuffer);
    UploadIndices();
}

void GLES2VBO::DrawVBO(const ChannelAssigns& channels, std::uint32_t firstIndexByte, std::uint32_t indexCount,
                       int strip, int triangleCount, std::uint32_t, std::uint32_t vertexCount,
                       std::uint32_t missingChannels)
{
    if (m_SharedPage != nullptr)
    {
        // Within the mesh's own indices only: past them lie another mesh's.
        const GLuint sharedVertices = m_SharedPage->GetVertexBuffer();
        // The sum is taken in 64 bits, so a large indexCount cannot wrap around and pass the test.
        if (sharedVertices == 0 || !m_HasIndices ||
            static_cast<std::uint64_t>(firstIndexByte) + static_cast<std::uint64_t>(indexCount) * 2 > m_IndexDataSize)
            return;
        // A mesh whose indices start at 600 in the page, drawn from its byte 12, reads from 600 *
        // 2 + 12 = 1212. The layout is not moved, which is what lets meshes in one page share
        // vertex array objects.
        const std::uintptr_t offset = static_cast<std::uintptr_t>(m_SharedFirstIndex) * 2 + firstIndexByte;
        DrawIndexedGLES20(m_Device, sharedVertices, m_SharedPage->GetIndexBuffer(), m_Layout, m_Stride, channels,
                          reinterpret_cast<const void*>(offset), indexCount, strip, triangleCount, vertexCount,
                          missingChannels, m_VaoAllowed ? &m_VaoCaches[0] : nullptr, &m_SharedPage->GetArrays());
        return;
    }
    // Without an element buffer the index offset would be read as a client address.
    const GLuint vertexBuffer = m_VertexBuffers[m_CurrentBuffer];
    if (m_IndexBuffer == 0 || vertexBuffer == 0)
        return;
    DrawIndexedGLES20(m_Device, vertexBuffer, m_IndexBuffer, m_Layout, m_Stride, channels,
                      reinterpret_cast<const void*>(static_cast<std::uintptr_t>(firstIndexByte)), indexCount, strip,
                      triangleCount, vertexCount, missingChannels, m_VaoAllowed ? &m_VaoCaches[0] : nullptr);
}

void GLES2VBO::DrawCustomIndexed(const ChannelAssigns& channels, const void* indices, std::uint32_t indexCount,
                                 int strip, int triangleCount, std::uint32_t, std::uint32_t, std::uint32_t vertexCount,
                                 std::uint32_t missingChannels, std::uint32_t)
{
    if (m_SharedPage != nullptr)
    {
        // Caller's indices count from the mesh's own first vertex.
        const GLuint sharedVertices = m_SharedPage->GetVertexBuffer();
        if (sharedVertices == 0 || indices == nullptr)
            return;
        ChannelLayout layout = m_Layout;
        // The caller's indices cannot be shifted, so the attribute pointers are moved instead: a
        // first vertex of 300 with a stride of 24 adds 7200 bytes.
        layout.Rebase(reinterpret_cast<void*>(kVertexDataPrefixGLES20 + static_cast<std::size_t>(m_SharedFirstVertex) *
                                                                            static_cast<std::size_t>(m_Stride)));
        // These pointers fit this mesh's place alone, so the draw uses a cache of its own and
        // passes no page cache.
        DrawIndexedGLES20(m_Device, sharedVertices, 0, layout, m_Stride, channels, indices, indexCount, strip,
                          triangleCount, vertexCount, missingChannels, m_VaoAllowed ? &m_VaoCaches[2] : nullptr);
        return;
    }
    const GLuint vertexBuffer = m_VertexBuffers[m_CurrentBuffer];
    if (vertexBuffer == 0 || indices == nullptr)
        return;
    DrawIndexedGLES20(m_Device, vertexBuffer, 0, m_Layout, m_Stride, channels, indices, indexCount, strip,
                      triangleCount, vertexCount, missingChannels, m_VaoAllowed ? &m_VaoCaches[2] : nullptr);
}

// Rebuilds the mesh's GL objects from the CPU copies after a context loss. Old names are forgotten
// without being deleted, since the new context may already have given the same numbers to live
// objects.
void GLES2VBO::Recreate()
{
    GfxDeviceStats& stats = m_Device.GetFrameStats();
    for (VertexArrayCacheGLES20& cache : m_VaoCaches)
        cache.clear(); // the old objects died with the context
    if (m_SharedPage != nullptr)
    {
        // The page's buffers were lost too, so it is marked before the mesh leaves and looks for a
        // place in another.
        m_SharedPage->Orphan();
        ReleaseSharedRanges();
    }
    if (CanShare() && PlaceShared())
    {
        m_VertexBuffers[0] = m_VertexBuffers[1] = m_VertexBuffers[2] = 0;
        m_IndexBuffer = 0;
        m_SharedPage->UploadVertices(m_SharedFirstVertex, m_CpuVertexData + kVertexDataPrefixGLES20,
                                     m_VertexDataSize - kVertexDataPrefixGLES20);
        ++stats.changes.vertexBufferUploads;
        stats.changes.vertexBufferUploadBytes += static_cast<int>(m_VertexDataSize);
        if (m_IndexDataSize > 0)
        {
            ++stats.changes.indexBufferUploads;
            stats.changes.indexBufferUploadBytes += static_cast<int>(m_IndexDataSize);
        }
        m_CurrentBuffer = 0;
        KeepLostFlag();
        return;
    }
    if (m_VertexDataSize > 0)
        CreateOwnVertexBuffers();
    if (m_IndexDataSize > 0)
    {
        m_IndexBuffer = 0;
        GL().GenBuffers(1, &m_IndexBuffer);
        UploadIndices();
    }
}

// On success, out holds addresses the caller may write vertices to until UnmapVertexStream. It
// returns false, with nothing mapped, when the mesh has no buffer or no memory to write into.
bool GLES2VBO::MapVertexStream(ChannelLayout& out)
{
    // A mapped buffer is the mesh's own: mapping a page would stall on every other mesh in it.
    if (m_SharedPage != nullptr)
    {
        // The page's buffers belong to a lost context, so there is nothing to map until Recreate
        // has run.
        if (m_SharedPage->IsOrphaned())
            return false;
        LeaveShared();
    }
    // Only stream mode 1 has three buffers to rotate through; elsewhere the one buffer is mapped.
    if (m_VertexStreamMode == 1 && m_VertexBuffers[1] != 0)
    {
        // Goes 0, 1, 2, 0, so the buffer written now is not the one the latest draws may still be
        // reading. A cached vertex array object names one particular buffer and would draw old
        // vertices after the switch, hence arrays are disallowed from here on.
        m_CurrentBuffer = (m_CurrentBuffer + 1) % 3;
        m_VaoAllowed = 0;
        KeepLostFlag();
    }
    const GLuint buffer = m_VertexBuffers[m_CurrentBuffer];
    if (buffer == 0)
        return false;
    out = m_Layout;
    if (GetGraphicsCaps().hasMapbuffer)
    {
        BindBufferGLES20(GL_ARRAY_BUFFER, buffer);
        void* mapped = GL().MapBufferOES(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES);
        if (mapped == nullptr)
        {
            BindBufferGLES20(GL_ARRAY_BUFFER, 0);
            return false;
        }
        out.Rebase(static_cast<std::uint8_t*>(mapped) + kVertexDataPrefixGLES20);
        // The caller writes straight into the mapped memory, so the CPU copy would no longer match
        // the buffer and is dropped.
        if (m_CpuVertexData)
        {
            FreeWithLabel(m_CpuVertexData, kMemVertexData);
            m_CpuVertexData = nullptr;
        }
    }
    else
    {
        // Without mapping support the caller writes into the CPU copy, and UnmapVertexStream
        // uploads the whole of it.
        if (m_CpuVertexData == nullptr)
            return false;
        out.Rebase(m_CpuVertexData + kVertexDataPrefixGLES20);
    }
    m_IsMapped = 1;
    return true;
}

// Works on m_CurrentBuffer, so it has to follow its MapVertexStream with no other map in between,
// which could have moved on to another buffer.
void GLES2VBO::UnmapVertexStream()
{
    m_IsMapped = 0;
    const GLuint buffer = m_VertexBuffers[m_CurrentBuffer];
    if (buffer == 0)
        return;
    BindBufferGLES20(GL_ARRAY_BUFFER, buffer);
    if (GetGraphicsCaps().hasMapbuffer)
        GL().UnmapBufferOES(GL_ARRAY_BUFFER);
    else if (m_CpuVertexData)
        GL().BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(m_VertexDataSize), m_CpuVertexData);
    BindBufferGLES20(GL_ARRAY_BUFFER, 0);
}

bool GLES2VBO::IsVertexBufferLost() const
{
    if (m_SharedPage != nullptr)
        return m_SharedPage->GetVertexBuffer() == 0;
    return m_VertexBuffers[m_CurrentBuffer] == 0;
}

std::size_t GLES2VBO::GetRuntimeMemorySize() const
{
    return m_VertexDataSize + m_IndexDataSize;
}

// Releases the GL objects but keeps the CPU copies, from which Recreate can build them again. The
// caches are cleared first, while the page is still known.
void GLES2VBO::UnloadBuffers()
{
    ClearVertexArrayCaches();
    ReleaseSharedRanges();
    DeleteOwnBuffers();
    KeepLostFlag();
    BindVertexArrayIfSupported(0);
    BindBufferGLES20(GL_ARRAY_BUFFER, 0);
    BindBufferGLES20(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// A failure here is not final: GetChunk asks for the memory again.
DynamicGLES2VBO::DynamicGLES2VBO(GfxDeviceGLES20& device) : m_Device(device)
{
    GrowStaging(m_VertexStaging, m_VertexCapacity, m_StagingFailing, kInitialVertexStaging);
    GrowStaging(m_IndexStaging, m_IndexCapacity, m_StagingFailing, kInitialIndexStaging);
}

DynamicGLES2VBO::~DynamicGLES2VBO()
{
    if (m_QuadIndexBuffer != 0)
        DeleteBuffersGLES20(1, &m_QuadIndexBuffer);
}

// Lends staging memory for one chunk; the pointers stay valid until the staging next grows. The
// mask, stride and mode recorded here are what DrawChunk later draws with.
bool DynamicGLES2VBO::GetChunk(std::uint32_t channelMask, std::uint32_t maxVertices, std::uint32_t maxIndices,
                               int renderMode, void** outVertices, void** outIndices)
{
    // The quad index table covers kMaxQuadsGLES20 quads of four vertices; a larger chunk would run
    // past it.
    if (renderMode == kDrawQuads && maxVertices > kMaxQuadsGLES20 * 4)
        return false;
    m_IsLocked = 1;
    m_RenderMode = renderMode;
    m_LastChunkShaderChannelMask = channelMask;
    const std::uint32_t stride = ChunkStride(channelMask);
    m_LastChunkStride = stride;
    // A request for 0 vertices is sized as 8. 100 vertices of 24 bytes need 2400, rounded up to
    // 3072, so small changes in size seldom cause a new allocation.
    const std::size_t vertexBytes =
        RoundUpTo1024(static_cast<std::size_t>(maxVertices != 0 ? maxVertices : 8) * stride);
    if (outVertices)
        *outVertices = nullptr;
    if (outIndices)
        *outIndices = nullptr;
    const bool indexed = maxIndices > 0 && renderMode != kDrawTriangleStrip && renderMode != kDrawQuads;
    const std::size_t indexBytes = RoundUpTo1024(static_cast<std::size_t>(maxIndices) * 2);
    if (!GrowStaging(m_VertexStaging, m_VertexCapacity, m_StagingFailing, vertexBytes) ||
        (indexed && !GrowStaging(m_IndexStaging, m_IndexCapacity, m_StagingFailing, indexBytes)))
    {
        m_IsLocked = 0;
        // A zero mask makes DrawChunk return at once, so a refused chunk draws nothing.
        m_LastChunkShaderChannelMask = 0;
        return false;
    }
    if (outVertices)
        *outVertices = m_VertexStaging;
    if (outIndices && indexed)
        *outIndices = m_IndexStaging;
    return true;
}

void DynamicGLES2VBO::CreateQuadIndexBuffer()
{
    // The CPU table outlives the context: Recreate forgets just the GL buffer, and the next quad
    // chunk uploads the same table again.
    if (m_QuadIndices == nullptr)
    {
        m_QuadIndices = new std::uint16_t[kMaxQuadsGLES20 * 6];
        FillQuadIndices(m_QuadIndices, kMaxQuadsGLES20);
    }
    GL().GenBuffers(1, &m_QuadIndexBuffer);
    BindBufferGLES20(GL_ELEMENT_ARRAY_BUFFER, m_QuadIndexBuffer);
    GL().BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(kMaxQuadsGLES20 * 6 * sizeof(std::uint16_t)),
                    m_QuadIndices, GL_STATIC_DRAW);
}

void DynamicGLES2VBO::DrawChunk(const ChannelAssigns& channels, int triangleCount)
{
    const std::uint32_t mask = m_LastChunkShaderChannelMask;
    if (mask == 0)
        return;
    // Client-memory arrays need vertex array 0.
    BindVertexArrayIfSupported(0);
    // With no array buffer bound, GL reads the layout's pointers as addresses in client memory.
    BindBufferGLES20(GL_ARRAY_BUFFER, 0);
    if (m_RenderMode == kDrawQuads)
    {
        if (m_QuadIndexBuffer == 0)
            CreateQuadIndexBuffer();
        // The quad indices live in this buffer, which is why the draw below passes a null quad
        // pointer, meaning offset 0. Other modes bind 0 so that the staging pointer is taken as an
        // address.
        BindBufferGLES20(GL_ELEMENT_ARRAY_BUFFER, m_QuadIndexBuffer);
    }
    else
    {
        BindBufferGLES20(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    m_Device.SetVertexColorPresent((mask & (1u << kShaderChannelColor)) != 0);
    m_Device.BeforeDrawCall(false);
    // The channels the wiring reads but the chunk lacks: source map 0xD with mask 0x9 leaves 0x4,
    // so channel 2 counts as missing.
    SetupVertexAttribsGLES20(m_Device, channels, m_Layout, static_cast<int>(m_LastChunkStride),
                             channels.GetSourceMap() & ~mask);
    DrawChunkPrimitivesGLES20(m_Device, m_RenderMode, m_LastChunkVertices, m_LastChunkIndices, m_IndexStaging, nullptr,
                              triangleCount);
}

void DynamicGLES2VBO::Recreate()
{
    // The name died with the context. Zero makes the next quad chunk create the buffer anew.
    m_QuadIndexBuffer = 0;
}

// Hands out the same staging that GetChunk uses, so a later chunk may overwrite or free it; the
// data has to be used before then. Other targets get null.
void* DynamicGLES2VBO::AcquireStaging(GLenum target, std::size_t bytes)
{
    if (target == GL_ARRAY_BUFFER)
        return GrowStaging(m_VertexStaging, m_VertexCapacity, m_StagingFailing, bytes) ? m_VertexStaging : nullptr;
    if (target == GL_ELEMENT_ARRAY_BUFFER)
        return GrowStaging(m_IndexStaging, m_IndexCapacity, m_StagingFailing, bytes) ? m_IndexStaging : nullptr;
    return nullptr;
}

// Gives null when the device has no dynamic VBO or the memory cannot be had, so the caller has to
// test the result.
void* AcquireStreamStagingGLES20(GfxDeviceGLES20& device, GLenum target, std::size_t bytes)
{
    DynamicGLES2VBO* dynamic = static_cast<DynamicGLES2VBO*>(device.GetDynamicVBO());
    return dynamic ? dynamic->AcquireStaging(target, bytes) : nullptr;
}

// Nothing is freed, as the staging stays with the dynamic VBO for reuse.
GLuint ReleaseStreamStagingGLES20()
{
    return 0;
}
