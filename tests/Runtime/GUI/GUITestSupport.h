#pragma once

#include "Runtime/Camera/SceneTestSupport.h"
#include "Runtime/Camera/ShaderSceneSupport.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GUI/GUIElement.h"
#include "Runtime/GUI/GUILayer.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

// An element with a fixed rectangle that records its draws, by instance ID.
class FakeGUIElement : public GUIElement
{
    DECLARE_OBJECT_CLASS(FakeGUIElement, GUIElement, 203)
public:
    FakeGUIElement(MemoryLabel label, ObjectCreationMode mode) : GUIElement(label, mode) {}

    void RenderGUIElement(const Rectf& cameraRect) override
    {
        s_Drawn.push_back(GetInstanceID());
        s_LastCameraRect = cameraRect;
        if (onDraw)
            onDraw();
    }
    Rectf GetScreenRect(const Rectf&) override { return rect; }

    Rectf rect{0.0f, 0.0f, 10.0f, 10.0f};
    // Runs inside the draw, as a script called from there would.
    std::function<void()> onDraw;
    static inline std::vector<int> s_Drawn;
    static inline Rectf s_LastCameraRect;
};

// The scene fixture's classes plus the fake element.
class GUIFixture : public SceneFixture
{
protected:
    static void SetUpTestSuite()
    {
        SceneFixture::SetUpTestSuite();
        if (!Object::IsClassRegistered(203))
        {
            RegisterClassAfterBase<FakeGUIElement>(&RegisterGUIElementClass, false);
            Object::InitializeAllClasses();
        }
    }

    void SetUp() override
    {
        SceneFixture::SetUp();
        FakeGUIElement::s_Drawn.clear();
        // Leftovers of earlier tests' objects leave the set at the first render.
        Registry().ApplyPendingChanges();
    }

    static GUIElementRegistry& Registry() { return *GetGUIElementRegistry(); }

    // A camera covering the 480 x 320 window, with a GUI layer.
    GUILayer* NewLayer(const char* name = "Cam")
    {
        Camera* camera = NewCamera(name);
        std::string error;
        Tovak::Component* layer = AddComponent(*camera->GetGameObject(), 92, nullptr, &error);
        EXPECT_NE(nullptr, layer) << error;
        return static_cast<GUILayer*>(layer);
    }

    FakeGUIElement* NewFake(float z, Rectf rect = Rectf(0.0f, 0.0f, 10.0f, 10.0f), uint32_t layer = 0)
    {
        Tovak::GameObject* gameObject = CreateGameObject("E", "Transform", "FakeGUIElement", nullptr);
        m_Objects.push_back(gameObject->GetInstanceID());
        gameObject->SetLayer(layer);
        gameObject->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0.0f, 0.0f, z));
        FakeGUIElement* element = gameObject->QueryComponent<FakeGUIElement>();
        element->rect = rect;
        return element;
    }
};

// A dynamic vertex buffer that hands out real buffers and keeps what each released chunk held.
class GUIChunkVBO : public DynamicVBO
{
public:
    struct Chunk
    {
        std::uint32_t channelMask = 0;
        std::uint32_t maxVertices = 0;
        std::uint32_t maxIndices = 0;
        int renderMode = -1;
        std::vector<std::uint8_t> vertexBytes; // the released vertices
        std::vector<std::uint16_t> indices;    // the released indices
        std::vector<int> draws;                // triangle counts
        std::vector<Matrix4x4f> views;         // the device's view matrix at each draw
        std::vector<Matrix4x4f> projections;
    };

    bool refuse = false;
    std::vector<Chunk> chunks;

    static std::uint32_t Stride(std::uint32_t mask)
    {
        std::uint32_t stride = 0;
        if (mask & 1u)
            stride += 12; // position
        if (mask & 4u)
            stride += 4; // colour bytes
        if (mask & 8u)
            stride += 8; // first uv
        return stride;
    }

    bool GetChunk(std::uint32_t channelMask, std::uint32_t maxVertices, std::uint32_t maxIndices, int renderMode,
                  void** outVertices, void** outIndices) override
    {
        chunks.push_back(Chunk{channelMask, maxVertices, maxIndices, renderMode, {}, {}, {}, {}, {}});
        if (refuse)
            return false;
        m_Vertices.assign(static_cast<size_t>(maxVertices) * Stride(channelMask) + 1, 0xCD);
        m_Indices.assign(maxIndices + 1u, 0xCDCD);
        *outVertices = m_Vertices.data();
        if (outIndices != nullptr)
            *outIndices = m_Indices.data();
        return true;
    }
    void ReleaseChunk(std::uint32_t vertices, std::uint32_t indices) override
    {
        Chunk& chunk = chunks.back();
        chunk.vertexBytes.assign(m_Vertices.begin(), m_Vertices.begin() + vertices * Stride(chunk.channelMask));
        chunk.indices.assign(m_Indices.begin(), m_Indices.begin() + indices);
    }
    void DrawChunk(const ChannelAssigns&, int triangles) override
    {
        chunks.back().draws.push_back(triangles);
        chunks.back().views.push_back(GetGfxDevice().GetViewMatrix());
        chunks.back().projections.push_back(GetGfxDevice().GetProjectionMatrix());
    }

    // Vertex k of the last chunk as floats and colour bytes, by the 24-byte (colour) or 20-byte layout.
    template <class T>
    T Read(size_t chunk, size_t vertex, size_t offset) const
    {
        T value;
        const Chunk& c = chunks[chunk];
        std::memcpy(&value, c.vertexBytes.data() + vertex * Stride(c.channelMask) + offset, sizeof(T));
        return value;
    }

private:
    std::vector<std::uint8_t> m_Vertices;
    std::vector<std::uint16_t> m_Indices;
};

// The GUI fixture with the shader library, a one-pass material and the chunk recorder on the device.
class GUIDrawFixture : public GUIFixture
{
protected:
    void SetUp() override
    {
        GUIFixture::SetUp();
        m_Device.dynamicVBOAnswer = &m_VBO;
        m_Shaders.Begin();
        Shader* shader = NewTestObject<Shader>();
        EXPECT_TRUE(shader->SetScript("Shader \"Test/GUI\" { SubShader { Pass { Color (1,1,1,1) } } }"));
        m_Material = Tovak::Material::CreateMaterialFromShader(shader, 0);
    }
    void TearDown() override
    {
        m_Shaders.End();
        GUIFixture::TearDown();
    }

    GUIChunkVBO m_VBO;
    ShaderScene m_Shaders;
    Tovak::Material* m_Material = nullptr;
};

#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "TestSupport/BuiltinShaderResources.h"
#include "tests/TestSupport/TestPaths.h"

// The default resources holding only the built-in GUI texture shader (row 9002).
class GUIShaderResources : public BuiltinShaderResources
{
public:
    GUIShaderResources() : BuiltinShaderResources(TOVAK_TEST_BUILTIN_SHADERS_DIR, {{9002, "Internal-GUITexture.shader"}})
    {
        EXPECT_TRUE(Parsed());
    }
};

// A readable 2D texture of that size, no mip maps unless asked.
inline Texture2D* NewGUITexture2D(int width, int height, bool mipMaps = false)
{
    Texture2D* texture = NewTestObject<Texture2D>();
    texture->ResetDefaults();
    EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, mipMaps ? Texture2D::kMipmapMask : 0));
    return texture;
}
