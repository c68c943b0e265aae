/*
 * Drives render textures, their temporary-buffer pool and the matrix stack against a recording
 * device, and checks recorded calls, logged messages and byte counts. Textures are configured
 * first and created afterwards, because the setters are refused once surfaces exist. A create
 * request then travels from the texture through the capability checks to the device, which hands
 * out a surface or a null handle. Capabilities, colour space, window rectangle, current camera and
 * pool are shared state outside the fixture, so tests restore what they change and count relative
 * to a starting value.
 */
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Textures/TextureTestSupport.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "TestSupport/LogCapture.h"

#include <deque>
#include <string>

namespace
{
using Call = RecordingGfxDevice::Call;

// Hands out a fresh surface per creation (none while refusing) and remembers the bound targets.
class SurfaceDevice : public TextureUploadDevice
{
public:
    RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int width, int height, int format,
                                                 std::uint32_t flags) override
    {
        // Recorded before the refusal is decided, so a refused request still shows up in Slot().
        RecordingGfxDevice::CreateRenderColorSurface(texture, width, height, format, flags);
        return refuseColor ? nullptr : &m_Surfaces.emplace_back();
    }
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int width, int height, int depthFormat) override
    {
        RecordingGfxDevice::CreateRenderDepthSurface(texture, width, height, depthFormat);
        // Depth format 0 gets no surface even when nothing is refused, so a null handle here is
        // not in itself a failure.
        return refuseDepth || depthFormat == 0 ? nullptr : &m_Surfaces.emplace_back();
    }
    bool SetRenderTargets(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth, int face) override
    {
        RecordingGfxDevice::SetRenderTargets(count, colors, depth, face);
        // Reads the first colour entry without looking at count, so callers must pass an array
        // with at least one element. The entry itself may be null.
        m_Color = colors[0];
        m_Depth = depth;
        return true;
    }
    // The index is ignored because only the first colour target is remembered.
    RenderSurfaceHandle GetActiveRenderColorSurface(int) const override { return m_Color; }
    RenderSurfaceHandle GetActiveRenderDepthSurface() const override { return m_Depth; }

    // Collects the argument lists of the calls recorded under one slot, oldest first, so back() is
    // the latest call. Calling back() on an empty result is undefined, which is why the tests
    // create or grab something before using it.
    std::vector<std::vector<double>> Slot(int slot) const
    {
        std::vector<std::vector<double>> values;
        for (const Call& call : GetCalls())
            if (call.slot == slot)
                values.push_back(call.values);
        return values;
    }

    // Tests set both switches together to make Create() fail. They can be flipped midway through a
    // test, and surfaces already handed out stay valid.
    bool refuseColor = false;
    bool refuseDepth = false;

private:
    // A deque keeps the addresses of its elements when it grows at the end, so handles given out
    // earlier stay valid. A vector could move them. Surfaces are not removed before the device
    // itself goes away.
    std::deque<RenderSurfaceBase> m_Surfaces;
    RenderSurfaceHandle m_Color = nullptr;
    RenderSurfaceHandle m_Depth = nullptr;
};

// Installs the recording device with a known set of capabilities and takes everything down again,
// so a test only has to change the capability it is about.
class RenderTextureTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectModelInitialized();
        // The device has to be installed before a test creates surfaces or the byte baseline is
        // read.
        SetGfxDevice(&m_Device);
        SetActiveColorSpace(0);
        GfxCapabilities& caps = GetGraphicsCaps();
        caps.hasRenderToTexture = true;
        caps.maxRenderTextureSize = 1024;
        caps.hasNPOTRenderTextures = true;
        caps.hasRenderToCubemap = true;
        caps.hasRenderTextureMipMaps = true;
        // Formats 0 and 1 are enabled explicitly, being the two that the tests here create
        // textures with. A test that creates another format has to enable it as well.
        caps.supportsRenderTextureFormat[0] = true;
        caps.supportsRenderTextureFormat[1] = true;
        // Baseline for Bytes(), taken last so that checks see only what was allocated after this
        // point.
        m_StartBytes = m_Device.GetFrameStats().memory.renderTextureBytes;
    }
    void TearDown() override
    {
        // The order matters: the pool lets go of its buffers first, then the active texture is
        // cleared, and only then are textures destroyed. Releasing a texture that is still active
        // logs a warning.
        GetRenderBufferManager().Cleanup();
        m_Device.SetActiveRenderTexture(nullptr);
        std::vector<Object*> textures;
        // The pointers are gathered into a list first, so destroying the objects does not disturb
        // the search that finds them.
        Object::FindAllDerivedObjectPointers(Texture::GetClassIDStatic(), &textures, false);
        for (Object* texture : textures)
            DestroySingleObject(texture);
        GetRenderManager().SetCurrentCamera(nullptr);
        GetGraphicsCaps().Reset();
        SetActiveColorSpace(-1);
        // Comes last, so the device is still installed while the textures above are destroyed.
        SetGfxDevice(nullptr);
    }

    // Builds a configured texture without creating its surfaces, so a test can still adjust it
    // before calling Create(). Sizes are passed on unchecked, which lets cases use 0 or negative
    // values.
    RenderTexture* Make(int width, int height, int format = 0, int depth = 2, bool cube = false)
    {
        RenderTexture* texture = NewTestObject<RenderTexture>();
        texture->SetWidth(width);
        texture->SetHeight(height);
        texture->SetColorFormat(format);
        texture->SetDepthFormat(depth);
        texture->SetCubemap(cube);
        return texture;
    }

    // Render texture memory in use since SetUp, so 0 means that everything created since then has
    // been given back.
    int Bytes() { return m_Device.GetFrameStats().memory.renderTextureBytes - m_StartBytes; }

    SurfaceDevice m_Device;
    int m_StartBytes = 0;
};

TEST_F(RenderTextureTest, DefaultsAndSerializedOrder)
{
    RenderTexture* texture = NewTestObject<RenderTexture>();
    EXPECT_EQ(texture->GetClassID(), 84);
    EXPECT_EQ(texture->GetWidth(), 256);
    EXPECT_EQ(texture->GetHeight(), 256);
    EXPECT_EQ(texture->GetColorFormat(), 0);
    EXPECT_EQ(texture->GetDepthFormat(), 2);
    EXPECT_EQ(texture->GetWrapMode(), 1);
    EXPECT_NE(texture->GetSecondaryTextureID(), texture->GetTextureID());

    TypeTree tree;
    // Describes the fields in transfer order instead of writing data. The list below therefore
    // pins both names and order, and moving a field in the transfer code breaks this check.
    TypeTreeTransfer transfer(tree, 0, texture, static_cast<int>(sizeof(RenderTexture)));
    texture->TransferTypeTree(transfer);
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
        names.push_back(child.m_Name + ":" + child.m_Type);
    EXPECT_EQ(names, (std::vector<std::string>{"m_Name:string", "m_Width:int", "m_Height:int", "m_DepthFormat:int",
                                               "m_ColorFormat:int", "m_IsCubemap:bool", "m_MipMap:bool",
                                               "m_SRGB:bool", "m_TextureSettings:GLTextureSettings"}));

    // Width, height, both formats and the mip map switch are given values other than the defaults,
    // so a field lost on the way would be noticed.
    RenderTexture* stored = Make(100, 50, 4, 1, false);
    stored->SetMipMap(true);
    const std::vector<uint8_t> bytes = WriteObject(*stored);
    RenderTexture* read = NewTestObject<RenderTexture>();
    // The count read must equal the count written, which shows that reading neither stops early
    // nor runs past the end.
    EXPECT_EQ(ReadObject(bytes, *read), bytes.size());
    EXPECT_EQ(read->GetWidth(), 100);
    EXPECT_EQ(read->GetHeight(), 50);
    EXPECT_EQ(read->GetColorFormat(), 4);
    EXPECT_EQ(read->GetDepthFormat(), 1);
    EXPECT_TRUE(read->GetMipMap());
    // Writing the copy again also covers fields without a check of their own, such as the cube map
    // switch and the texture settings.
    EXPECT_EQ(WriteObject(*read), bytes);
}

TEST_F(RenderTextureTest, AfterLoadNormalises)
{
    // One row gives the values set before loading and the size and wrap mode expected afterwards.
    struct Case
    {
        int width, height, format, wrap;
        bool cube;
        int wantWidth, wantHeight, wantWrap;
    };
    const Case cases[] = {
        {100, 50, 0, 0, false, 100, 50, 1}, // non-power-of-two repeat clamps
        {64, 64, 0, 0, false, 64, 64, 0},   // power of two keeps repeat
        {64, 32, 0, 1, true, 64, 64, 1},    // cube maps are square
        {0, -3, 0, 1, false, 1, 1, 1},
        {64, 64, 1, 0, false, 64, 64, 1}, // depth formats always clamp
    };
    for (const Case& c : cases)
    {
        RenderTexture* texture = Make(c.width, c.height, c.format, 2, c.cube);
        // Set through the settings directly, so the mode reaches AfterLoad() as a stored value
        // would.
        texture->GetSettings().m_WrapMode = c.wrap;
        texture->AfterLoad(0);
        EXPECT_EQ(texture->GetWidth(), c.wantWidth) << c.width << "x" << c.height;
        EXPECT_EQ(texture->GetHeight(), c.wantHeight) << c.width << "x" << c.height;
        EXPECT_EQ(texture->GetWrapMode(), c.wantWrap) << c.width << "x" << c.height;
        // The texel size must follow the corrected width: a width of 0 becomes 1, giving 1.0, and
        // a width of 100 gives 0.01.
        EXPECT_FLOAT_EQ(texture->GetTexelWidth(), 1.0f / static_cast<float>(c.wantWidth));
    }
}

TEST_F(RenderTextureTest, CreateChecksAndShrinks)
{
    // One row is a request, a size limit and optionally a capability change, with either success
    // or the exact message expected. The wanted size matters in both outcomes, because Create()
    // can change it.
    struct Case
    {
        const char* name;
        int width, height, limit;
        bool cube;
        std::function<void()> setCaps;
        const char* message; // null: created
        int wantWidth, wantHeight;
    };
    // Only power-of-two sizes are halved to meet the limit: 2048 becomes 1024 and 8 becomes 4.
    // Sizes such as 2000 or 6 fail and keep their values. A limit of 3 is reported as too small,
    // and the 8 x 8 texture stays as it was.
    const Case cases[] = {
        {"halved", 2048, 2048, 1024, false, nullptr, nullptr, 1024, 1024},
        {"npot too large", 2000, 2000, 1024, false, nullptr, "RenderTexture.Create failed: requested size is too large.",
         2000, 2000},
        {"halved to four", 8, 8, 4, false, nullptr, nullptr, 4, 4},
        {"npot over a small limit", 6, 6, 4, false, nullptr,
         "RenderTexture.Create failed: requested size is too large.", 6, 6},
        {"tiny limit", 8, 8, 3, false, nullptr, "RenderTexture.Create failed: maxRenderTextureSize is too small", 8,
         8},
        {"zero width", 0, 8, 1024, false, nullptr, "RenderTexture.Create failed: width & height must be larger than 0",
         0, 8},
        {"oblong cube", 64, 32, 1024, true, nullptr,
         "RenderTexture.Create failed: cube maps must be power of two and width must match height", 64, 32},
        {"no cube targets", 64, 64, 1024, true, [] { GetGraphicsCaps().hasRenderToCubemap = false; },
         "RenderTexture.Create failed: cubemap not supported.", 64, 64},
        {"unusable cube targets", 64, 64, 1024, true, [] { GetGraphicsCaps().buggyRenderToCubemap = true; },
         "RenderTexture.Create failed: cubemap not supported.", 64, 64},
        {"no npot", 100, 50, 1024, false, [] { GetGraphicsCaps().hasNPOTRenderTextures = false; },
         "RenderTexture.Create failed: non-power-of-two sizes not supported.", 100, 50},
        {"format", 64, 64, 1024, false, [] { GetGraphicsCaps().supportsRenderTextureFormat[0] = false; },
         "RenderTexture.Create failed: format unsupported.", 64, 64},
    };
    for (const Case& c : cases)
    {
        // Each row gets a full set-up and tear-down, so capabilities switched off by one row do
        // not reach the next. The fixture also runs both around the whole test, so they must
        // tolerate being run twice in a row.
        SetUp();
        GetGraphicsCaps().maxRenderTextureSize = c.limit;
        if (c.setCaps)
            c.setCaps();
        RenderTexture* texture = Make(c.width, c.height, 0, 2, c.cube);
        // Made anew for each row, so a message from an earlier row is not counted.
        LogCapture log;
        EXPECT_EQ(texture->Create(), c.message == nullptr) << c.name;
        EXPECT_EQ(texture->IsCreated(), c.message == nullptr) << c.name;
        if (c.message != nullptr)
        {
            EXPECT_EQ(log.Count(c.message), 1u) << c.name;
            // A refused request must leave no memory accounted for.
            EXPECT_EQ(Bytes(), 0) << c.name;
        }
        EXPECT_EQ(texture->GetWidth(), c.wantWidth) << c.name;
        EXPECT_EQ(texture->GetHeight(), c.wantHeight) << c.name;
        TearDown();
    }
}

TEST_F(RenderTextureTest, CreateRefusedByEverySizeEnds)
{
    // A device whose size check refuses even 4 x 4 ends the halving with the size message.
    class RefusingSizes : public SurfaceDevice
    {
    public:
        // Overrides only the size check. The limit of 1024 from SetUp would accept 64 x 64, so the
        // halving below comes from this answer alone.
        bool IsRenderTextureSizeSupported(int, int) const override { return false; }
    } device;
    SetGfxDevice(&device);
    RenderTexture* texture = Make(64, 64);
    LogCapture log;
    EXPECT_FALSE(texture->Create());
    EXPECT_EQ(log.Count("RenderTexture.Create failed: requested size is too large."), 1u);
    // The width goes 64, 32, 16, 8, 4 and stops there. The reduced size stays in the texture even
    // though creation failed.
    EXPECT_EQ(texture->GetWidth(), 4);
    // The device is local to this test, so the texture is destroyed while that device still exists
    // and the fixture's device is put back before the local one goes out of scope.
    DestroySingleObject(texture);
    SetGfxDevice(&m_Device);
}

TEST_F(RenderTextureTest, SurfaceIdentitiesFlagsAndMemory)
{
    // Colour with a depth buffer the device samples under the secondary identity.
    GetGraphicsCaps().hasSampledColorRTDepth = true;
    RenderTexture* color = Make(64, 64);
    color->SetMipMap(true);
    ASSERT_TRUE(color->Create());
    EXPECT_TRUE(color->IsDepthSampled());
    // The recorded values are identity, width, height, format and flags. The flags are 2 for this
    // mip-mapped 64 x 64 texture and 0 for the 100 x 50 one below.
    EXPECT_EQ(m_Device.Slot(GfxSlot::CreateRenderColorSurface).back(),
              (std::vector<double>{static_cast<double>(color->GetTextureID()), 64, 64, 0, 2}));
    EXPECT_EQ(m_Device.Slot(GfxSlot::CreateRenderDepthSurface).back(),
              (std::vector<double>{static_cast<double>(color->GetSecondaryTextureID()), 64, 64, 2}));
    // 64 * 64 * 4 colour, a third more for mip maps, 64 * 64 * 4 depth.
    EXPECT_EQ(Bytes(), 64 * 64 * 4 + 64 * 64 * 4 / 3 + 64 * 64 * 4);
    // Creating a texture that already exists succeeds and must not count its memory a second time.
    ASSERT_TRUE(color->Create());
    EXPECT_EQ(Bytes(), 64 * 64 * 4 + 64 * 64 * 4 / 3 + 64 * 64 * 4);
    color->Release();
    EXPECT_EQ(Bytes(), 0);

    // The process switch turns depth sampling of colour textures off; mip flags only for powers of two.
    SetColorRenderTextureDepthSamplingDisabled(true);
    RenderTexture* npot = Make(100, 50);
    npot->SetMipMap(true);
    ASSERT_TRUE(npot->Create());
    EXPECT_FALSE(npot->IsDepthSampled());
    EXPECT_EQ(m_Device.Slot(GfxSlot::CreateRenderColorSurface).back()[4], 0);
    // Without depth sampling the depth surface gets identity 0 in place of the secondary one.
    EXPECT_EQ(m_Device.Slot(GfxSlot::CreateRenderDepthSurface).back()[0], 0);
    // The switch holds for the whole process and TearDown does not reset it, so it has to be
    // restored here.
    SetColorRenderTextureDepthSamplingDisabled(false);

    // A natively sampled depth format: no colour identity, the depth surface under the main one.
    GetGraphicsCaps().hasNativeDepthTexture = true;
    RenderTexture* depth = Make(32, 32, 1, 2);
    ASSERT_TRUE(depth->Create());
    EXPECT_FALSE(depth->IsDepthSampled());
    EXPECT_EQ(m_Device.Slot(GfxSlot::CreateRenderColorSurface).back()[0], 0);
    EXPECT_EQ(m_Device.Slot(GfxSlot::CreateRenderDepthSurface).back()[0], depth->GetTextureID());
    // 20000 + 6666 + 20000 for the 100 x 50 texture, still alive, plus 4096 for the depth surface.
    // The extra third is counted for the 100 x 50 texture although its flags were 0.
    EXPECT_EQ(Bytes(), 100 * 50 * 4 + 100 * 50 * 4 / 3 + 100 * 50 * 4 + 32 * 32 * 4)
        << "no colour bytes for a natively sampled depth format";
    depth->Release();
    GetGraphicsCaps().hasNativeDepthTexture = false;
    RenderTexture* unsampled = Make(32, 32, 1, 2);
    ASSERT_TRUE(unsampled->Create());
    // With native depth textures off, the same format needs a colour surface to be sampled from,
    // so the main identity moves back to the colour surface.
    EXPECT_EQ(m_Device.Slot(GfxSlot::CreateRenderColorSurface).back()[0], unsampled->GetTextureID());

    npot->Release();
    unsampled->Release();
    // Reaching 0 shows that each kind of texture above gives back exactly what it added.
    EXPECT_EQ(Bytes(), 0);

    m_Device.refuseColor = true;
    m_Device.refuseDepth = true;
    RenderTexture* refused = Make(16, 16);
    LogCapture log;
    EXPECT_FALSE(refused->Create());
    EXPECT_EQ(log.Count("RenderTexture.Create failed"), 1u);
    EXPECT_EQ(Bytes(), 0);
}

TEST_F(RenderTextureTest, SettersAreRefusedWhileCreated)
{
    RenderTexture* texture = Make(64, 64);
    ASSERT_TRUE(texture->Create());
    LogCapture log;
    // The new values differ from the current ones, so a setter that went through would show in the
    // getters below.
    texture->SetWidth(32);
    texture->SetHeight(32);
    texture->SetColorFormat(4);
    texture->SetDepthFormat(0);
    texture->SetCubemap(true);
    texture->SetMipMap(true);
    texture->SetSRGBReadWrite(true);
    // Width and height share one message, hence two.
    EXPECT_EQ(log.Count("Resizing of render texture that is loaded not supported!"), 2u);
    EXPECT_EQ(log.Count("Changing format of render texture that is loaded not supported!"), 1u);
    EXPECT_EQ(log.Count("Setting depth of render texture that is loaded not supported!"), 1u);
    EXPECT_EQ(log.Count("Setting cubemap mode of render texture that is loaded not supported!"), 1u);
    EXPECT_EQ(log.Count("Setting mipmap mode of render texture that is loaded not supported!"), 1u);
    EXPECT_EQ(log.Count("Changing srgb mode of render texture that is loaded not supported!"), 1u);
    EXPECT_EQ(texture->GetWidth(), 64);
    EXPECT_EQ(texture->GetColorFormat(), 0);
    EXPECT_EQ(texture->GetDepthFormat(), 2);
    EXPECT_FALSE(texture->IsCubemap());
    EXPECT_FALSE(texture->GetMipMap());

    // Uncreated: format 7 resolves at once, a depth format clears anisotropy, mip maps need the device.
    RenderTexture* fresh = Make(8, 8);
    // Anisotropy is set first, so the later change to format 1 has something to clear.
    fresh->GetSettings().m_Aniso = 4;
    fresh->SetColorFormat(7);
    EXPECT_EQ(fresh->GetColorFormat(), 0);
    fresh->SetColorFormat(1);
    EXPECT_EQ(fresh->GetAnisoLevel(), 0);
    GetGraphicsCaps().hasRenderTextureMipMaps = false;
    fresh->SetMipMap(true);
    EXPECT_FALSE(fresh->GetMipMap());
    // The request is dropped while the active colour space is 0, as SetUp leaves it, and is kept
    // once the space is 1.
    fresh->SetSRGBReadWrite(true);
    EXPECT_FALSE(fresh->GetSRGBReadWrite()) << "gamma colour space";
    SetActiveColorSpace(1);
    fresh->SetSRGBReadWrite(true);
    EXPECT_TRUE(fresh->GetSRGBReadWrite());
}

TEST_F(RenderTextureTest, SetActiveSwitchesTargetsAndFallsBack)
{
    // Gives the back buffer a size unlike any texture here, so the viewport shows which target is
    // bound.
    GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 480.0f, 320.0f));
    RenderTexture* texture = Make(64, 32);
    // Activating a texture creates it on demand, so there is no Create() call before this.
    EXPECT_TRUE(RenderTexture::SetActive(texture));
    EXPECT_TRUE(texture->IsCreated());
    EXPECT_EQ(RenderTexture::GetActive(), texture);
    int port[4];
    m_Device.GetViewport(port);
    EXPECT_EQ(std::vector<int>(port, port + 4), (std::vector<int>{0, 0, 64, 32}));
    // False means that nothing had to change, not that the call failed.
    EXPECT_FALSE(RenderTexture::SetActive(texture)) << "unchanged target";

    // Releasing the active texture warns and leaves no current texture recorded.
    LogCapture log;
    texture->Release();
    EXPECT_EQ(log.Count("Releasing render texture that is set to be RenderTexture.active!"), 1u);
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);

    // A texture that cannot be created leaves the back buffer bound.
    m_Device.refuseColor = true;
    m_Device.refuseDepth = true;
    RenderTexture* failing = Make(16, 16);
    // Returns true although the texture could not be created, so callers cannot take the result as
    // proof that the texture is bound. GetActive() tells that.
    EXPECT_TRUE(RenderTexture::SetActive(failing));
    EXPECT_FALSE(failing->IsCreated());
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    EXPECT_EQ(m_Device.GetActiveRenderColorSurface(0), nullptr);
    m_Device.GetViewport(port);
    EXPECT_EQ(std::vector<int>(port, port + 4), (std::vector<int>{0, 0, 480, 320}));
    // The render manager outlives the test and TearDown leaves the window rectangle alone, so it
    // is set back by hand.
    GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 128.0f, 128.0f));
}

TEST_F(RenderTextureTest, GrabPixelsClipsAndCreates)
{
    RenderTexture* texture = Make(64, 64);
    const int before = m_Device.GetFrameStats().changes.renderTargetChanges;
    texture->GrabPixels(-10, -5, 100, 20);
    EXPECT_TRUE(texture->IsCreated());
    // Horizontally -10 to 90 is cut to 0 to 64, and vertically -5 to 15 is cut to 0 to 15, which
    // leaves 64 x 15 at the origin.
    EXPECT_EQ(m_Device.Slot(GfxSlot::GrabIntoRenderTexture).back(), (std::vector<double>{0, 0, 64, 15}));
    // Clipped away entirely: nothing grabbed, nothing counted.
    texture->GrabPixels(-20, 0, 10, 10);
    EXPECT_EQ(m_Device.Slot(GfxSlot::GrabIntoRenderTexture).size(), 1u);
    // Only the first grab counts. The second spans -20 to -10 horizontally and so lies wholly
    // outside the texture.
    EXPECT_EQ(m_Device.GetFrameStats().changes.renderTargetChanges, before + 1);
}

TEST_F(RenderTextureTest, PoolReusesAgesAndNames)
{
    RenderBufferManager& pool = GetRenderBufferManager();
    // The pool's counter is not assumed to start at 0, so expected names are built relative to it.
    const int created = pool.GetCreatedCount();
    RenderTexture* first = pool.GetTempBuffer(32, 32, 2, 0, 0, 0, 0);
    RenderTexture* second = pool.GetTempBuffer(32, 32, 2, 0, 0, 0, 0);
    ASSERT_NE(first, nullptr);
    // A buffer that has not been released must not be handed out again, even for an identical
    // request.
    ASSERT_NE(second, first);
    EXPECT_EQ(first->GetName(), "TempBuffer " + std::to_string(created + 1));
    EXPECT_EQ(second->GetName(), "TempBuffer " + std::to_string(created + 2));
    EXPECT_EQ(first->GetHideFlags(), 4);
    // The pool hands out configured textures only. Surfaces come later, when a buffer is first
    // created or activated.
    EXPECT_FALSE(first->IsCreated());

    // Released in frame n, taken again in frame n + 15: the same buffer, settings reset.
    const int firstID = first->GetInstanceID();
    first->GetSettings().m_FilterMode = 2;
    pool.ReleaseTempBuffer(first);
    // One GarbageCollect() call stands for one frame.
    for (int frame = 0; frame < 15; ++frame)
        pool.GarbageCollect();
    // The sixth argument differs from the first request, yet the free buffer still matches. The
    // surface hint is updated on reuse and does not take part in the match.
    RenderTexture* again = pool.GetTempBuffer(32, 32, 2, 0, 0, 1, 0);
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->GetFilterMode(), TextureSettings().m_FilterMode);
    EXPECT_EQ(again->GetWrapMode(), 1);
    EXPECT_TRUE(again->GetSurfaceHint());

    // Left free until frame n + 16: destroyed.
    pool.ReleaseTempBuffer(again);
    for (int frame = 0; frame < 15; ++frame)
        pool.GarbageCollect();
    EXPECT_NE(PPtr<RenderTexture>::FromInstanceID(firstID).Resolve(), nullptr);
    // The sixteenth collection since the release is the one that destroys the buffer; after
    // fifteen it still resolves.
    pool.GarbageCollect();
    EXPECT_EQ(PPtr<RenderTexture>::FromInstanceID(firstID).Resolve(), nullptr);

    // Released twice: the message once, nothing else.
    LogCapture log;
    // This buffer stayed in use during all the collections above, which is why it is still there
    // to be released.
    pool.ReleaseTempBuffer(second);
    pool.ReleaseTempBuffer(second);
    EXPECT_EQ(log.Count("Attempting to release RenderTexture that were not gotten as a temp buffer"), 1u);

    // A free buffer destroyed meanwhile is skipped.
    DestroySingleObject(second);
    RenderTexture* fresh = pool.GetTempBuffer(32, 32, 2, 0, 0, 0, 0);
    ASSERT_NE(fresh, nullptr);
    // The number goes up to created + 3, which shows that a new buffer was made and the destroyed
    // one was not returned.
    EXPECT_EQ(fresh->GetName(), "TempBuffer " + std::to_string(created + 3));
    pool.ReleaseTempBuffer(fresh);
}

TEST_F(RenderTextureTest, PoolSizesFromTheCurrentCamera)
{
    RenderBufferManager& pool = GetRenderBufferManager();
    // A width of 0 asks for the camera's size, so without a current camera there is nothing to
    // derive it from and the result is null.
    EXPECT_EQ(pool.GetTempBuffer(0, 32, 2, 0, 0, 0, 0), nullptr) << "no camera";
    EXPECT_EQ(pool.GetTempBuffer(-1, -1, 2, 0, 1, 0, 0), nullptr) << "sizeless cube";
    EXPECT_EQ(pool.GetTempBuffer(64, 32, 2, 0, 1, 0, 0), nullptr) << "oblong cube";

    Camera* camera = NewTestObject<Camera>();
    camera->ResetDefaults();
    GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 480.0f, 320.0f));
    GetRenderManager().SetCurrentCamera(camera);
    // Takes the 480 x 320 window as seen by the camera, and format 7 resolves to 0 as it does in
    // SetColorFormat().
    RenderTexture* sized = pool.GetTempBuffer(-1, -1, 0, 7, 0, 0, 0);
    ASSERT_NE(sized, nullptr);
    EXPECT_EQ(sized->GetWidth(), 480);
    EXPECT_EQ(sized->GetHeight(), 320);
    EXPECT_EQ(sized->GetColorFormat(), 0);
    pool.ReleaseTempBuffer(sized);
    // Cleared before the camera is destroyed, so the manager does not keep a pointer to it. The
    // camera is not a texture, so the sweep in TearDown would not remove it.
    GetRenderManager().SetCurrentCamera(nullptr);
    GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 128.0f, 128.0f));
    DestroySingleObject(camera);
}

TEST(MatrixStack, RefusesOverflowAndUnderflow)
{
    MatrixStack stack;
    Matrix4x4f scaled;
    scaled.SetScale(Vector3f(2.0f, 2.0f, 2.0f));
    LogCapture log;
    // The refused pop leaves the depth at 1, as the count after the pushes below confirms.
    stack.Pop();
    EXPECT_EQ(log.Count("Matrix stack empty"), 1u);
    stack.Push(scaled);
    // Push() stores the matrix in the current slot and moves on to the next one, so the value just
    // pushed is not readable until a Pop().
    EXPECT_TRUE(stack.GetMatrix().IsIdentity(1e-6f)) << "a fresh slot reads identity";
    // Fourteen more pushes make fifteen in all, taking the depth from 1 to 16 without a message.
    // The next push is the first to be refused.
    for (int i = 1; i < 15; ++i)
        stack.Push(scaled);
    EXPECT_EQ(stack.GetDepth(), 16);
    EXPECT_EQ(log.Count("Matrix stack full depth reached"), 0u);
    stack.Push(scaled);
    EXPECT_EQ(log.Count("Matrix stack full depth reached"), 1u);
    EXPECT_EQ(stack.GetDepth(), 16);
    stack.Pop();
    // Popping from depth 16 returns to slot 15, which holds the scale matrix stored by the last
    // accepted push.
    EXPECT_FLOAT_EQ(stack.GetMatrix().m_Data[0], 2.0f);
}
} // namespace
