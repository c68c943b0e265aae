#pragma once

// Fonts built in-process with the engine's own write pass, read back into fresh objects.

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/Misc/SettingsTestSupport.h"
#include "TestSupport/TestObjects.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

inline ByteVector WriteFont(Font& font)
{
    return WriteObject(font);
}

inline size_t ReadFont(Font& font, const ByteVector& bytes)
{
    return ReadObject(font, bytes);
}

inline CharacterInfo Glyph(unsigned int index, float width, float vertX = 0.0f, int size = 0, int style = 0)
{
    CharacterInfo glyph;
    glyph.index = index;
    glyph.width = width;
    glyph.vert = Rectf(vertX, 0.0f, 4.0f, -6.0f);
    glyph.uv = Rectf(0.25f, 0.5f, 0.125f, 0.0625f);
    glyph.size = size;
    glyph.style = style;
    return glyph;
}

class FontTest : public testing::Test
{
protected:
    void SetUp() override { EnsureObjectModelInitialized(); }
    void TearDown() override
    {
        for (Object* object : m_Made)
            DestroySingleObject(object);
        // Back to the engine's own body for the suites that follow in this process.
        SetRefreshAllTextMeshesHook(&RefreshEveryTextMesh);
    }

    template <class T>
    T* Make()
    {
        T* object = NewTestObject<T>();
        if constexpr (std::is_same_v<T, Font>)
            object->ResetDefaults();
        m_Made.insert(m_Made.begin(), object);
        return object;
    }

    // A bitmap font with the given glyph list, written and read back (or, to keep the in-memory
    // sizes and styles, loaded as it is), after-load mode 1.
    Font* Bitmap(const std::vector<CharacterInfo>& glyphs, float kerning = 1.0f, bool throughFile = true)
    {
        Font* written = Make<Font>();
        written->SetGridFont(false);
        written->SetKerning(kerning);
        written->SetLineSpacing(19.0f);
        written->SetFontSize(16);
        written->GetCharacterRects() = glyphs;
        if (!throughFile)
        {
            written->AfterLoad(1);
            return written;
        }
        return Reload(*written);
    }

    Font* Reload(Font& written, int mode = 1)
    {
        const ByteVector bytes = WriteFont(written);
        Font* loaded = Make<Font>();
        EXPECT_EQ(bytes.size(), ReadFont(*loaded, bytes));
        loaded->AfterLoad(mode);
        return loaded;
    }

    std::vector<Object*> m_Made;
};
