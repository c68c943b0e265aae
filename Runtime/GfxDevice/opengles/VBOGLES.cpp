/*
 * Turns mesh vertices and per-draw geometry into OpenGL ES 1.x array state and issues the triangle
 * draws. A mesh keeps a CPU copy of its interleaved vertices, usually mirrored in a GL buffer. Its
 * draws go through a cached vertex array object when the bindings allow it, and otherwise through
 * the plain client arrays. Geometry made for one draw is written to growable staging memory and
 * drawn from there with no buffer bound. Both paths share the file-level records of enabled
 * arrays, the bound array buffer and the last client array setup. Code that changes these in GL
 * must update or forget the matching record, or a later draw skips a call it needs.
 */
#include "Runtime/GfxDevice/opengles/VBOGLES.h"

#include "Platform/GLES/GLESContext.h"
#include "Platform/GLES/GLFunctions.h"
#include "PlatformDependent/iPhonePlayer/DeviceQueries.h"
#include "Runtime/Allocator/MemoryLabel.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles20/VBOGLES20.h"
#include "Runtime/Shaders/ChannelAssigns.h"

#include <GLES/glext.h>

#include <cstring>

namespace
{
// Equal to the prefix in front of the vertices, so the first vertex behind the prefix is 32-byte
// aligned as well.
constexpr int kVertexAlignment = 32;
constexpr int kIndexAlignment = 4;
constexpr std::size_t kInitialVertexStaging = 32768;
constexpr std::size_t kInitialIndexStaging = 8096;

// The bit positions are the binding targets of GetTargetMap, so the wanted mask and
// s_EnabledArrays can be combined bit by bit.
constexpr std::uint32_t kVertexBit = 1u << 1;
constexpr std::uint32_t kColorBit = 1u << 2;
constexpr std::uint32_t kNormalBit = 1u << 3;
constexpr int kFirstUnitTarget = 5;

// Client arrays currently enabled; target bits.
std::uint32_t s_EnabledArrays = 0;

// The array buffer bound in the context of s_BoundArrayBufferContext (~0u: not known).
GLuint s_BoundArrayBuffer = 0;
std::uint32_t s_BoundArrayBufferContext = ~0u;

// Skips the GL call when the record already names this buffer in the current context. A binding
// belongs to its context: after a context change the generation differs, so even binding 0 again
// reaches GL.
void BindArrayBuffer(GLuint buffer)
{
    const std::uint32_t context = GetGLContextGeneration();
    if (buffer == s_BoundArrayBuffer && context == s_BoundArrayBufferContext)
        return;
    GL().BindBuffer(GL_ARRAY_BUFFER, buffer);
    s_BoundArrayBuffer = buffer;
    s_BoundArrayBufferContext = context;
}

// What the client arrays outside any vertex array object were last set up from by a buffer's
// draw. A draw with the same setup leaves them as they are; every other change of the arrays
// (chunks, immediate mode, the reset, a deleted buffer whose name may come back) forgets it.
struct ClientArraySetup
{
    // ~0u stands for "nothing remembered".
    std::uint32_t context = ~0u;
    GLuint buffer = 0;
    int stride = 0;
    int units = 0;
    std::uint32_t missing = 0;
    std::uint32_t texGenPosition = 0;
    std::uint32_t texGenNormal = 0;
    // Addresses in the CPU copy, or byte offsets when a buffer is set. Two meshes with the same
    // format have equal offsets, so only the buffer name tells them apart.
    void* channels[kShaderChannelCount] = {};
    ChannelAssigns assigns;

    // Compares member by member. Anything new that influences SetupClientArraysGLES has to become
    // a member here, or a draw would keep arrays that no longer fit.
    bool operator==(const ClientArraySetup&) const = default;
};
ClientArraySetup s_ArraySetup;

void ForgetClientArraySetup()
{
    // One differing member is enough to make the next comparison fail, so the rest can stay.
    s_ArraySetup.context = ~0u;
}

// GL unbinds a deleted buffer, and a later buffer may get its name back.
void DeleteArrayBuffer(GLuint& buffer)
{
    GL().DeleteBuffers(1, &buffer);
    if (buffer == s_BoundArrayBuffer)
        s_BoundArrayBuffer = 0;
    ForgetClientArraySetup();
    buffer = 0;
}

std::size_t RoundUpTo8(std::size_t bytes)
{
    // Adds 7, then clears the low three bits: 60 becomes 67 and then 64, while 64 becomes 71 and
    // then 64 again.
    return (bytes + 7u) & ~static_cast<std::size_t>(7u);
}

// Grows a staging to exactly bytes, keeping its contents; false when that cannot be allocated.
bool GrowStaging(void*& staging, std::size_t& capacity, std::size_t bytes, int alignment)
{
    // A request for 0 bytes fits a capacity of 0; the null test makes it allocate anyway when
    // there is no staging yet.
    if (bytes <= capacity && staging != nullptr)
        return true;
    void* grown = staging ? ReallocateWithLabel(staging, bytes, alignment, kMemDynamicGeometry)
                          : AllocateWithLabel(bytes, alignment, kMemDynamicGeometry);
    // Staging and capacity change only on success, so they keep describing the same block after a
    // failure.
    if (grown == nullptr)
        return false;
    staging = grown;
    capacity = bytes;
    return true;
}

void BindVertexArrayIfSupported(GLuint array)
{
    if (GetGraphicsCaps().hasVertexArrayObject)
        GL().BindVertexArrayOES(array);
}

// Compares with s_EnabledArrays but does not write it; the caller stores the new mask once it has
// handled its arrays. For a texture coordinate bit the caller must first select the unit, because
// GL applies the call to the active client unit.
void SetArray(std::uint32_t bit, GLenum array, bool on)
{
    if (on == ((s_EnabledArrays & bit) != 0))
        return;
    if (on)
        GL().EnableClientState(array);
    else
        GL().DisableClientState(array);
}

// The layout of the present channels packed from base + the prefix. Counted as integers: without a
// CPU copy the base is 0 and the addresses are byte offsets into the bound GL buffer, which
// arithmetic on a null pointer would leave undefined.
ChannelLayout PackedLayout(const VertexBufferData& data, int stride, std::uintptr_t base)
{
    ChannelLayout layout;
    std::uintptr_t address = base + kVertexDataPrefixGLES;
    // Channels are laid out in index order without gaps, which has to match what CopyInterleaved
    // writes. With base 0 and a first present channel of 12 bytes, that channel gets 32 and the
    // next one 44. Absent channels stay null.
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
        if (data.channels[channel] != nullptr)
        {
            layout.channels[channel] = reinterpret_cast<void*>(address);
            address += static_cast<std::uintptr_t>(GetVertexChannelByteSize(channel));
        }
    layout.stride = stride;
    layout.vertexCount = data.vertexCount;
    return layout;
}

// The same channels moved from the old base to a new one.
ChannelLayout Rebased(const ChannelLayout& layout, std::uint8_t* base)
{
    ChannelLayout out = layout;
    out.Rebase(base + kVertexDataPrefixGLES);
    return out;
}
} // namespace

std::uint32_t GetEnabledClientArraysGLES()
{
    return s_EnabledArrays;
}

// GL captures the array buffer binding in each pointer call, so the caller binds the right buffer,
// or 0 for client memory, beforehand. s_EnabledArrays must describe the vertex array object bound
// at that moment, since only differences from it are sent.
void SetupClientArraysGLES(GfxDeviceGLES& device, const ChannelAssigns& channels, const ChannelLayout& layout,
                           int stride, std::uint32_t missingChannels)
{
    ForgetClientArraySetup();
    std::uint32_t wanted = channels.GetTargetMap();
    // Missing source channel -> the target that would read it.
    static const int kMissingTarget[5] = {1, 3, 2, 5, 6};
    // Missing channel 1 clears target 3 (normals) and missing channel 2 clears target 2 (colours),
    // so a mask of 0b110 removes both. Bits above channel 4 are not looked at.
    for (int channel = 0; channel < 5; ++channel)
        if (missingChannels & (1u << channel))
            wanted &= ~(1u << kMissingTarget[channel]);
    // A binding whose source the layout lacks would point GL at nothing.
    const auto source = [&](int target) -> const void* {
        if (!(wanted & (1u << target)))
            return nullptr;
        const int channel = channels.GetSourceForTarget(target);
        return channel >= 0 && channel < kShaderChannelCount ? layout.channels[channel] : nullptr;
    };

    // Collected separately because SetArray still needs the old mask for its comparisons until the
    // last unit is done.
    std::uint32_t enabled = 0;
    if (const void* p = source(1))
    {
        SetArray(kVertexBit, GL_VERTEX_ARRAY, true);
        GL().VertexPointer(3, GL_FLOAT, stride, p);
        enabled |= kVertexBit;
    }
    else
        SetArray(kVertexBit, GL_VERTEX_ARRAY, false);
    if (const void* p = source(2))
    {
        SetArray(kColorBit, GL_COLOR_ARRAY, true);
        GL().ColorPointer(4, GL_UNSIGNED_BYTE, stride, p);
        enabled |= kColorBit;
    }
    else
        SetArray(kColorBit, GL_COLOR_ARRAY, false);
    if (const void* p = source(3))
    {
        SetArray(kNormalBit, GL_NORMAL_ARRAY, true);
        GL().NormalPointer(GL_FLOAT, stride, p);
        enabled |= kNormalBit;
    }
    else
        SetArray(kNormalBit, GL_NORMAL_ARRAY, false);

    // Units 2 and up only exist with more than two fixed-function units. Only units with an
    // array wanted, one enabled or texgen to feed are visited.
    const int units = device.GetUnitCount();
    // Shifting a 32-bit value by 32 is undefined, hence the separate case. Two units give 0b11.
    const std::uint32_t unitMask = units >= 32 ? ~0u : (1u << units) - 1u;
    const std::uint32_t texGenPosition = device.GetState().texGenPositionMask;
    const std::uint32_t texGenNormal = device.GetState().texGenNormalMask;
    // The shift binds tighter than the ORs: targets 5 and 6 become bits 0 and 1, matching the
    // texgen masks, which are already per unit. Enabled arrays are included so that a unit no
    // longer wanted is visited and switched off.
    std::uint32_t visit =
        ((wanted | s_EnabledArrays) >> kFirstUnitTarget | texGenPosition | texGenNormal) & unitMask;
    const void* position = layout.channels[kShaderChannelVertex];
    const void* normal = layout.channels[kShaderChannelNormal];
    // A texgen feed needs the channel both in the bindings' sources and in the layout; otherwise
    // the unit falls back to its own texture coordinates.
    const bool sourcePosition = (channels.GetSourceMap() & (1u << kShaderChannelVertex)) != 0;
    const bool sourceNormal = (channels.GetSourceMap() & (1u << kShaderChannelNormal)) != 0;
    // Unit 0 is the client unit between draws (DisableClientStatesGLES leaves it there too), so
    // a draw that only feeds unit 0 selects nothing.
    int selected = 0;
    while (visit != 0)
    {
        // Takes the lowest set bit, and the next line clears it: 0b101 gives unit 0, then unit 2.
        // The loop condition matters here, as the count is undefined for 0.
        const int unit = __builtin_ctz(visit);
        visit &= visit - 1u;
        const std::uint32_t bit = 1u << (kFirstUnitTarget + unit);
        const void* feed = nullptr;
        GLint components = 2;
        // Positions win when a unit is in both masks. Both feeds have three floats, ordinary
        // texture coordinates two.
        if ((texGenPosition >> unit & 1u) && sourcePosition && position)
            feed = position, components = 3;
        else if ((texGenNormal >> unit & 1u) && sourceNormal && normal)
            feed = normal, components = 3;
        else
            feed = source(kFirstUnitTarget + unit);
        const bool on = feed != nullptr;
        // Skips only units that are off and stay off. One that stays on still needs its pointer
        // set, because the address or stride may have changed.
        if (on == ((s_EnabledArrays & bit) != 0) && !on)
            continue;
        if (selected != unit)
        {
            GL().ClientActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
            selected = unit;
        }
        SetArray(bit, GL_TEXTURE_COORD_ARRAY, on);
        if (on)
        {
            GL().TexCoordPointer(components, GL_FLOAT, stride, feed);
            enabled |= bit;
        }
    }
    // The next call starts from the assumption that unit 0 is selected.
    if (selected != 0)
        GL().ClientActiveTexture(GL_TEXTURE0);
    s_EnabledArrays = enabled;
}

// The remembered client array setup stays valid: the arrays captured their buffer when their
// pointers were set, and unbinding GL_ARRAY_BUFFER does not alter that.
void ReleaseBufferBindingsGLES()
{
    BindVertexArrayIfSupported(0);
    BindArrayBuffer(0);
}

void DisableClientStatesGLES()
{
    ForgetClientArraySetup();
    // Immediate mode and context resets bind buffers of their own.
    s_BoundArrayBufferContext = ~0u;
    // Enables are part of the bound vertex array object, so object 0 has to be bound before the
    // arrays are switched off. The calls bypass SetArray and so do not depend on the recorded
    // mask.
    BindVertexArrayIfSupported(0);
    GL().DisableClientState(GL_VERTEX_ARRAY);
    GL().DisableClientState(GL_NORMAL_ARRAY);
    GL().DisableClientState(GL_COLOR_ARRAY);
    const int units = GetGraphicsCaps().maxTexUnits < 1 ? 1
                      : GetGraphicsCaps().maxTexUnits > kTextureUnitCountGLES ? kTextureUnitCountGLES
                                                                              : GetGraphicsCaps().maxTexUnits;
    // Counts down so that unit 0 is the one left selected.
    for (int unit = units - 1; unit >= 0; --unit)
    {
        GL().ClientActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        GL().DisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    s_EnabledArrays = 0;
}

GLESVBO::GLESVBO(GfxDeviceGLES& device) : m_Device(device)
{
}

GLESVBO::~GLESVBO()
{
    UnloadBuffers();
}

// A vertex array object holds the buffer name, offsets and stride of the time it was built, so
// these are dropped whenever the vertex data is replaced. The GL names go first, then the map that
// knows them.
void GLESVBO::ClearVertexArrayCache()
{
    for (const auto& entry : m_VaoCache)
    {
        GLuint array = entry.second;
        GL().DeleteVertexArraysOES(1, &array);
    }
    m_VaoCache.clear();
}

// Refreshes the CPU copy, then either draws from it (stream mode 1) or uploads it. The copy is
// kept after the upload because Recreate, MapVertexStream and the bufferless draw need it.
void GLESVBO::UpdateVertexData(const VertexBufferData& buffer)
{
    const std::size_t size = buffer.GetDataSize() + kVertexDataPrefixGLES;
    if (m_CpuVertexData == nullptr || size != m_VertexDataSize)
    {
        if (m_CpuVertexData)
            FreeWithLabel(m_CpuVertexData, kMemVertexData);
        m_CpuVertexData = static_cast<std::uint8_t*>(AllocateWithLabel(size, kVertexAlignment, kMemVertexData));
        if (m_CpuVertexData == nullptr)
        {
            // The old copy is already freed, so its size and layout go with it; an empty layout
            // gives later draws no channel to point at.
            m_VertexDataSize = 0;
            m_Layout = ChannelLayout();
            ClearVertexArrayCache();
            KeepLostFlag();
            return;
        }
        // Only the prefix needs clearing, as CopyInterleaved fills what follows. The prefix is
        // uploaded too.
        std::memset(m_CpuVertexData, 0, kVertexDataPrefixGLES);
    }
    m_VertexDataSize = size;
    m_Stride = buffer.CopyInterleaved(m_CpuVertexData + kVertexDataPrefixGLES);
    ClearVertexArrayCache();

    if (m_VertexStreamMode == 1)
    {
        // Rewritten often: drawn straight from the CPU copy.
        m_Layout = PackedLayout(buffer, buffer.GetVertexSize(), reinterpret_cast<std::uintptr_t>(m_CpuVertexData));
        if (m_VertexBuffer != 0)
            DeleteArrayBuffer(m_VertexBuffer);
        m_VertexBuffer = 0;
        KeepLostFlag();
        return;
    }
    // Base 0 turns the addresses into offsets within the GL buffer, the first present channel at
    // 32.
    m_Layout = PackedLayout(buffer, buffer.GetVertexSize(), 0);
    if (m_VertexBuffer == 0)
        GL().GenBuffers(1, &m_VertexBuffer);
    KeepLostFlag();
    // Without a buffer name Draw uses the CPU copy, moving these offsets onto its address.
    if (m_VertexBuffer == 0)
        return;
    BindArrayBuffer(m_VertexBuffer);
    // Uploads the prefix as well, so offsets are the same in the buffer and the copy. The name is
    // kept, so a remembered client array setup still points at the right buffer, and a changed
    // offset or stride shows in its comparison.
    GL().BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(size), m_CpuVertexData, GL_STATIC_DRAW);
    BindArrayBuffer(0);
    GfxDeviceStats& stats = m_Device.GetFrameStats();
    ++stats.changes.vertexBufferUploads;
    stats.changes.vertexBufferUploadBytes += static_cast<int>(size);
}

// Keeps the caller's pointer, so that memory must stay valid for as long as DrawVBO may read it.
// The count, with negatives taken as 0, serves only the memory size; draws are given their own.
void GLESVBO::UpdateIndexData(const IndexBufferData& buffer)
{
    m_Indices = buffer.indices;
    m_IndexCount = buffer.count > 0 ? static_cast<std::uint32_t>(buffer.count) : 0;
    m_IndexElementSize = static_cast<std::uint32_t>(buffer.elementSize);
}

void GLESVBO::Draw(const ChannelAssigns& channels, const void* indices, std::uint32_t indexCount, int strip,
                   int triangleCount, std::uint32_t vertexCount, std::uint32_t missingChannels)
{
    // Offsets are only meaningful with the GL buffer bound; without one the CPU copy draws,
    // and without that nothing does.
    ChannelLayout layout;
    if (m_VertexBuffer != 0 && m_VertexStreamMode != 1)
        layout = m_Layout;
    else if (m_CpuVertexData != nullptr && m_VertexStreamMode == 1)
        layout = m_Layout;
    else if (m_CpuVertexData != nullptr)
        layout = Rebased(m_Layout, m_CpuVertexData);
    else
        return;
    const GLuint arrayBuffer = m_VertexStreamMode != 1 ? m_VertexBuffer : 0;

    // The cache key is just the source mask. Rewired bindings or a texgen feed would change the
    // arrays without changing the key, so such draws use the client arrays.
    const bool useArray = GetGraphicsCaps().hasVertexArrayObject && arrayBuffer != 0 &&
                          channels.IsDirectlyWired() && !m_Device.IsPositionRequiredForAnyTexGen() &&
                          !m_Device.IsNormalRequiredForAnyTexGen();
    // Outside a draw the mask describes vertex array object 0; it is put back once that object is
    // bound again.
    const std::uint32_t rememberedEnabled = s_EnabledArrays;
    bool hit = false;
    if (useArray)
    {
        const std::uint32_t key = channels.GetSourceMap();
        const VertexArrayCacheGLES::iterator found = m_VaoCache.find(key);
        if (found != m_VaoCache.end())
        {
            // The object brings its pointers, enables and buffer names with it, so a hit needs no
            // further array setup.
            GL().BindVertexArrayOES(found->second);
            hit = true;
        }
        else
        {
            GLuint array = 0;
            GL().GenVertexArraysOES(1, &array);
            m_VaoCache[key] = array;
            GL().BindVertexArrayOES(array);
            s_EnabledArrays = 0; // a new object starts with every array off
        }
    }
    else
    {
        BindVertexArrayIfSupported(0);
    }
    if (useArray)
    {
        if (!hit)
        {
            // The array buffer binding is not part of the vertex array object, so it must be made
            // before the pointer calls that capture it.
            BindArrayBuffer(arrayBuffer);
            SetupClientArraysGLES(m_Device, channels, layout, m_Stride, missingChannels);
        }
    }
    else
    {
        // Gathers what the array setup depends on. Consecutive draws of one mesh with the same
        // bindings compare equal and send no array calls.
        ClientArraySetup setup;
        setup.context = GetGLContextGeneration();
        setup.buffer = arrayBuffer;
        setup.stride = m_Stride;
        setup.units = m_Device.GetUnitCount();
        setup.missing = missingChannels;
        setup.texGenPosition = m_Device.GetState().texGenPositionMask;
        setup.texGenNormal = m_Device.GetState().texGenNormalMask;
        std::memcpy(setup.channels, layout.channels, sizeof(setup.channels));
        setup.assigns = channels;
        if (!(setup == s_ArraySetup))
        {
            BindArrayBuffer(arrayBuffer);
            SetupClientArraysGLES(m_Device, channels, layout, m_Stride, missingChannels);
            // Stored after the setup, which forgets the record itself; the other way round, no
            // draw would ever match.
            s_ArraySetup = setup;
        }
    }

    m_Device.BeforeDrawCall(false);
    DrawIndexedTrianglesGL(m_Device.GetFrameStats(), strip != 0, indexCount, indices, triangleCount, vertexCount);
    if (useArray)
    {
        // Leaving the object bound would let later client array changes write into a cached
        // object.
        GL().BindVertexArrayOES(0);
        s_EnabledArrays = rememberedEnabled;
    }
    // The array buffer stays bound, and every client-memory draw binds 0 itself first.
}

void GLESVBO::DrawVBO(const ChannelAssigns& channels, std::uint32_t firstIndexByte, std::uint32_t indexCount,
                      int strip, int triangleCount, std::uint32_t, std::uint32_t vertexCount,
                      std::uint32_t missingChannels)
{
    if (m_Indices == nullptr)
        return;
    // The start is a byte offset, not an index number: with two-byte indices, index 300 is at byte
    // 600.
    Draw(channels, static_cast<const std::uint8_t*>(m_Indices) + firstIndexByte, indexCount, strip, triangleCount,
         vertexCount, missingChannels);
}

void GLESVBO::DrawCustomIndexed(const ChannelAssigns& channels, const void* indices, std::uint32_t indexCount,
                                int strip, int triangleCount, std::uint32_t, std::uint32_t, std::uint32_t vertexCount,
                                std::uint32_t missingChannels, std::uint32_t)
{
    if (indices == nullptr)
        return;
    Draw(channels, indices, indexCount, strip, triangleCount, vertexCount, missingChannels);
}

// Rebuilds the GL buffer from the CPU copy after a context change. The layout still holds, since
// its offsets do not depend on the buffer name, and the remembered client arrays stop matching
// through their context generation.
void GLESVBO::Recreate()
{
    // The old names died with the context.
    m_VertexBuffer = 0;
    // Cleared without GL deletes: in the new context those names could belong to other objects.
    m_VaoCache.clear();
    if (m_VertexStreamMode == 1 || m_CpuVertexData == nullptr)
    {
        KeepLostFlag();
        return;
    }
    GL().GenBuffers(1, &m_VertexBuffer);
    KeepLostFlag();
    if (m_VertexBuffer == 0)
        return;
    BindArrayBuffer(m_VertexBuffer);
    GL().BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_VertexDataSize), m_CpuVertexData, GL_STATIC_DRAW);
    BindArrayBuffer(0);
}

bool GLESVBO::MapVertexStream(ChannelLayout& out)
{
    // The caller writes the CPU copy; unmapping uploads it.
    if (m_CpuVertexData == nullptr)
        return false;
    // In stream mode 1 the layout already holds addresses in the CPU copy; otherwise its offsets
    // are moved there.
    out = m_VertexStreamMode == 1 ? m_Layout : Rebased(m_Layout, m_CpuVertexData);
    m_IsMapped = 1;
    return true;
}

// Sends the whole copy again, as the written range is not tracked. Offsets, stride and buffer name
// do not change, so cached vertex array objects remain usable.
void GLESVBO::UnmapVertexStream()
{
    m_IsMapped = 0;
    if (m_VertexBuffer == 0 || m_CpuVertexData == nullptr)
        return;
    BindArrayBuffer(m_VertexBuffer);
    GL().BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_VertexDataSize), m_CpuVertexData, GL_STATIC_DRAW);
    BindArrayBuffer(0);
}

bool GLESVBO::IsVertexBufferLost() const
{
    // Stream mode 1 has no buffer to lose. In other modes a buffer that was never filled counts as
    // lost too.
    return m_VertexBuffer == 0 && m_VertexStreamMode != 1;
}

void GLESVBO::SetVertexStreamMode(int mode)
{
    // The base goes first, because the lost flag is computed from the stored mode.
    VBO::SetVertexStreamMode(mode);
    KeepLostFlag();
}

std::size_t GLESVBO::GetRuntimeMemorySize() const
{
    // Counts the CPU copy with its prefix and the caller's indices, but not the GL buffer: a
    // 24032-byte copy and 3000 two-byte indices give 30032.
    return m_VertexDataSize + static_cast<std::size_t>(m_IndexCount) * m_IndexElementSize;
}

// Leaves neither buffer nor copy, so Draw returns early until new vertex data arrives. A second
// call finds nothing to free. The index pointer is kept, as that memory is the caller's.
void GLESVBO::UnloadBuffers()
{
    if (m_VertexBuffer != 0)
        DeleteArrayBuffer(m_VertexBuffer);
    m_VertexBuffer = 0;
    KeepLostFlag();
    ClearVertexArrayCache();
    if (m_CpuVertexData)
        FreeWithLabel(m_CpuVertexData, kMemVertexData);
    m_CpuVertexData = nullptr;
    m_VertexDataSize = 0;
}

DynamicGLESVBO::DynamicGLESVBO(GfxDeviceGLES& device) : m_Device(device)
{
    // The results can be ignored: GetChunk grows the staging again and refuses the chunk if that
    // fails.
    GrowStaging(m_VertexStaging, m_VertexCapacity, kInitialVertexStaging, kVertexAlignment);
    GrowStaging(m_IndexStaging, m_IndexCapacity, kInitialIndexStaging, kIndexAlignment);
}

// Growing may move the staging, so pointers from an earlier chunk must not be used after this
// call.
bool DynamicGLESVBO::GetChunk(std::uint32_t channelMask, std::uint32_t maxVertices, std::uint32_t maxIndices,
                              int renderMode, void** outVertices, void** outIndices)
{
    // 16380 * 4 = 65520 vertices, so the highest index, 65519, fits the table's 16 bits.
    if (renderMode == kDrawQuads && maxVertices > kMaxQuadsGLES * 4)
        return false;
    const std::uint32_t stride = ChunkStride(channelMask);
    // Zero vertices reserve room for 8. Three vertices of 20 bytes need 60 and reserve 64.
    const std::size_t vertexBytes = RoundUpTo8(static_cast<std::size_t>(maxVertices != 0 ? maxVertices : 8) * stride);
    if (!GrowStaging(m_VertexStaging, m_VertexCapacity, vertexBytes, kVertexAlignment))
        return false;
    const bool indexed = renderMode == kDrawIndexedTriangles || renderMode == kDrawIndexedTriangleStrip;
    if (indexed && !GrowStaging(m_IndexStaging, m_IndexCapacity, RoundUpTo8(static_cast<std::size_t>(maxIndices) * 2),
                                kIndexAlignment))
        return false;
    // Chunk state changes only after both stagings are large enough, so a refused request leaves
    // the previous chunk's description alone.
    m_IsLocked = 1;
    m_RenderMode = renderMode;
    m_LastChunkShaderChannelMask = channelMask;
    m_LastChunkStride = stride;
    if (outVertices)
        *outVertices = m_VertexStaging;
    if (outIndices)
        *outIndices = indexed ? m_IndexStaging : nullptr;
    return true;
}

void DynamicGLESVBO::DrawChunk(const ChannelAssigns& channels, int triangleCount)
{
    const std::uint32_t mask = m_LastChunkShaderChannelMask;
    if (mask == 0)
        return;
    // Built on the first quads draw and then reused: six indices for each of 16380 quads, 98280 in
    // total.
    if (m_RenderMode == kDrawQuads && m_QuadIndices == nullptr)
    {
        m_QuadIndices = new std::uint16_t[kMaxQuadsGLES * 6];
        FillQuadIndices(m_QuadIndices, kMaxQuadsGLES);
    }
    // Client-memory arrays: no buffer, no vertex array object.
    BindVertexArrayIfSupported(0);
    // With a buffer still bound, GL would read the staging addresses as offsets into it.
    BindArrayBuffer(0);
    // Channels the bindings read but the chunk was not given count as missing: sources 0b111 with
    // a chunk mask of 0b101 give 0b010, which turns the normals off.
    SetupClientArraysGLES(m_Device, channels, m_Layout, static_cast<int>(m_LastChunkStride),
                          channels.GetSourceMap() & ~mask);
    m_Device.BeforeDrawCall(false);
    DrawChunkPrimitivesGLES20(m_Device, m_RenderMode, m_LastChunkVertices, m_LastChunkIndices, m_IndexStaging,
                              m_QuadIndices, triangleCount);
}
