#pragma once

// A bitmap font made in-process for the text benchmarks: one glyph per character from ' ' to 'z',
// all of the same advance and quad.
#include "Runtime/Filters/Misc/Font.h"
#include "tests/TestSupport/TestObjects.h"

inline Font* MakeBenchBitmapFont(float advance, const Rectf& quad, float lineSpacing, int fontSize)
{
    Font* font = NewTestObject<Font>();
    font->ResetDefaults();
    font->SetGridFont(false);
    font->SetLineSpacing(lineSpacing);
    font->SetFontSize(fontSize);
    for (unsigned int c = ' '; c <= 'z'; ++c)
    {
        CharacterInfo glyph;
        glyph.index = c;
        glyph.width = advance;
        glyph.vert = quad;
        glyph.uv = Rectf(0.25f, 0.5f, 0.125f, 0.0625f);
        font->GetCharacterRects().push_back(glyph);
    }
    font->AfterLoad(1);
    return font;
}
