// Text: glyph queries against a raw read of a 256-entry record array ("table_over_raw", aimed at
// 2 or less; list and missing paths reported); a layout
// of 1,000 ASCII characters against a loop that reads the glyph table and writes four 20-byte
// vertices per character ("fill_over_baseline", aimed at 3 or less; "kerned_over_baseline"
// reported); and a cache hit of a 32-character label found last among 100 generators against
// generating it ("hit_over_generate", aimed at 0.1 or less; "break_even_cache_size" is the
// cache length at which the linear scan costs one layout).
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMeshLayout.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "tests/TestSupport/TestObjects.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
// The loops mask their index with 127, so 4096 queries make 32 passes over 128 consecutive codes
// for each pair of clock reads.
constexpr int kQueries = 4096;

// Both counts share the clock's tick, so they divide directly once widened to double. A zero or
// negative divisor gives 0.0, so a counter of 0 can mean that nothing was measured.
double Ratio(Clock::duration a, Clock::duration b)
{
    return b.count() > 0 ? static_cast<double>(a.count()) / static_cast<double>(b.count()) : 0.0;
}

// A bitmap font with every code 0..255 in the table and codes 256..511 in the sorted list.
Font* MakeFont(bool kerning)
{
    EnsureObjectModelInitialized();
    Font* font = static_cast<Font*>(CreateObjectOfClass(Font::GetClassIDStatic(), 0, kMemFont, kCreateObjectDefault));
    font->ResetDefaults();
    font->SetGridFont(false);
    font->SetLineSpacing(19.0f);
    std::vector<CharacterInfo>& rects = font->GetCharacterRects();
    for (unsigned int code = 0; code < 512; ++code)
    {
        CharacterInfo glyph;
        glyph.index = code;
        // Widths cycle through 7, 8 and 9: 'A' is code 65, and 65 % 3 = 2 gives 9.
        glyph.width = 7.0f + static_cast<float>(code % 3);
        glyph.vert = Rectf(0.0f, -2.0f, 6.0f, -12.0f);
        glyph.uv = Rectf(0.1f, 0.2f, 0.05f, 0.05f);
        rects.push_back(glyph);
    }
    // Adds 26 pairs, each a capital followed by 'a'. The only capital in Ascii's phrase is the T
    // of "The", so none of these pairs occurs in the text that BM_LayoutFill1000 lays out.
    if (kerning)
        for (uint16_t left = 'A'; left <= 'Z'; ++left)
            font->GetKerningValues().push_back({{left, static_cast<uint16_t>('a')}, -1.0f});
    // Comes after the glyph records and kerning pairs are all in place, so that loading sees the
    // complete font.
    font->AfterLoad(1);
    // The caller owns the font and ends its life with DestroySingleObject.
    return font;
}

// Holds in one record what the two font calls in QueryPath return between them, so the baseline
// gets the same data from a single array index.
struct RawRecord
{
    Rectf vert;
    Rectf uv;
    float width;
    bool flipped;
};

// The first character picks the lookup path, because the loop asks for that code and the 127 after
// it. Queries and raw reads are timed in turn within each iteration, so a change in machine speed
// affects both sums.
void QueryPath(benchmark::State& state, uint16_t firstCharacter)
{
    Font* font = MakeFont(false);
    std::vector<RawRecord> raw(256);
    for (int i = 0; i < 256; ++i)
        raw[i] = RawRecord{Rectf(0, 0, 6, -12), Rectf(0.1f, 0.2f, 0.05f, 0.05f), 7.0f, false};
    Clock::duration queries{}, baseline{};
    for (auto _ : state)
    {
        Rectf vert, uv;
        bool flipped = false;
        float sum = 0.0f;
        Clock::time_point start = Clock::now();
        for (int i = 0; i < kQueries; ++i)
        {
            const uint16_t c = static_cast<uint16_t>(firstCharacter + (i & 127));
            font->GetCharacterRenderInfo(c, 0, 0, vert, uv, flipped);
            // Folding the width and parts of both rectangles into sum gives the calls a result
            // that is used; sum itself is kept alive after both loops.
            sum += font->GetCharacterWidth(c) + vert.x + uv.y;
        }
        queries += Clock::now() - start;
        start = Clock::now();
        for (int i = 0; i < kQueries; ++i)
        {
            // Leaves out firstCharacter, so the index stays within 0..127 of the 256 records even
            // when the queried codes start at 1000.
            const RawRecord& r = raw[static_cast<size_t>(i & 127)];
            vert = r.vert;
            uv = r.uv;
            flipped = r.flipped;
            // Only vert.x is read afterwards, so without this the compiler could drop the rest of
            // the rectangle copy.
            benchmark::DoNotOptimize(vert);
            sum += r.width + vert.x + uv.y;
        }
        baseline += Clock::now() - start;
        benchmark::DoNotOptimize(sum);
    }
    state.counters["over_raw"] = Ratio(queries, baseline);
    DestroySingleObject(font);
}

void BM_GlyphQueryTablePath(benchmark::State& state)
{
    // Covers codes 65..192, all below 256.
    QueryPath(state, 'A');
}
BENCHMARK(BM_GlyphQueryTablePath);

void BM_GlyphQueryListPath(benchmark::State& state)
{
    // Covers codes 300..427, inside the 256..511 range that MakeFont adds.
    QueryPath(state, 300);
}
BENCHMARK(BM_GlyphQueryListPath);

void BM_GlyphQueryMissing(benchmark::State& state)
{
    // Covers codes 1000..1127, all past the font's last code, 511.
    QueryPath(state, 1000);
}
BENCHMARK(BM_GlyphQueryMissing);

// Appends the 47-character phrase whole, then cuts the excess: for 1000 characters, 22 copies make
// 1034 and the last 34 are dropped. The phrase has no tabs or line breaks.
std::string Ascii(size_t count)
{
    std::string text;
    const char* words = "The castle gate holds against the siege towers ";
    while (text.size() < count)
        text += words;
    text.resize(count);
    return text;
}

// The caller must size the buffers for the whole text. Counts and bounds are discarded; only the
// elapsed time is returned.
Clock::duration TimeFill(TextMeshLayout& layout, std::vector<TextVertex>& vertices, std::vector<uint16_t>& indices)
{
    int vertexCount = 0, indexCount = 0;
    AABB box;
    const Clock::time_point start = Clock::now();
    layout.Fill(vertices.data(), indices.data(), vertexCount, indexCount, box);
    benchmark::DoNotOptimize(vertices.data());
    return Clock::now() - start;
}

void BM_LayoutFill1000(benchmark::State& state)
{
    Font* plain = MakeFont(false);
    Font* kerned = MakeFont(true);
    const std::string text = Ascii(1000);
    TextMeshLayout layout;
    layout.SetFont(plain);
    layout.m_LineSpacing = 1.0f;
    layout.m_TabWidth = 28.0f;
    layout.SetText(text);
    // Copied after the text and settings are in place, so the two layouts differ only in their
    // font.
    TextMeshLayout kernedLayout = layout;
    kernedLayout.SetFont(kerned);
    // Room for four vertices and six indices per character: 4000 and 6000 here, so vertex numbers
    // fit in 16 bits.
    std::vector<TextVertex> vertices(4 * text.size());
    std::vector<uint16_t> indices(6 * text.size());
    std::vector<CharacterInfo> table(256);
    for (int i = 0; i < 256; ++i)
        table[i].width = 7.0f;
    Clock::duration fill{}, kernedFill{}, baseline{};
    for (auto _ : state)
    {
        fill += TimeFill(layout, vertices, indices);
        kernedFill += TimeFill(kernedLayout, vertices, indices);
        const Clock::time_point start = Clock::now();
        float x = 0.0f;
        for (size_t i = 0; i < text.size(); ++i)
        {
            // The cast keeps the index within 0..255 where char is signed.
            const CharacterInfo& g = table[static_cast<unsigned char>(text[i])];
            // Character i owns vertices 4i to 4i + 3, so character 2 writes 8 to 11.
            TextVertex* v = &vertices[4 * i];
            v[0] = {Vector3f(x + g.vert.x, g.vert.y, 0.0f), Vector2f(g.uv.x, g.uv.y + g.uv.height)};
            v[1] = {Vector3f(x + g.vert.x + g.vert.width, g.vert.y, 0.0f), Vector2f(g.uv.x + g.uv.width, g.uv.y)};
            v[2] = {Vector3f(x + g.vert.x + g.vert.width, g.vert.y + g.vert.height, 0.0f), Vector2f(g.uv.x, g.uv.y)};
            v[3] = {Vector3f(x + g.vert.x, g.vert.y + g.vert.height, 0.0f), Vector2f(g.uv.width, g.uv.y)};
            x += g.width;
        }
        benchmark::DoNotOptimize(vertices.data());
        baseline += Clock::now() - start;
    }
    state.counters["fill_over_baseline"] = Ratio(fill, baseline);
    state.counters["kerned_over_baseline"] = Ratio(kernedFill, baseline);
    DestroySingleObject(plain);
    DestroySingleObject(kerned);
}
BENCHMARK(BM_LayoutFill1000);

void BM_GeneratorCacheHit(benchmark::State& state)
{
    Font* font = MakeFont(false);
    std::vector<std::u16string> labels;
    for (int i = 0; i < 100; ++i)
    {
        std::u16string label(32, u'a');
        // The first two letters act as base-26 digits, which keeps the 100 labels distinct: label
        // 99 starts with V (99 % 26 = 21) and D (99 / 26 = 3).
        label[0] = static_cast<char16_t>('A' + i % 26);
        label[1] = static_cast<char16_t>('A' + i / 26);
        labels.push_back(label);
    }
    // The view borrows the string's buffer, so the label must stay alive and unchanged while the
    // view is in use. Length counts UTF-16 units.
    auto view = [](const std::u16string& text) {
        UTF16View v;
        v.text = reinterpret_cast<const uint16_t*>(text.data());
        v.length = static_cast<int>(text.size());
        return v;
    };
    // Clears entries left by earlier work, so the scan length depends on these labels alone.
    TextMeshGenerator2::Flush();
    for (const std::u16string& label : labels)
        TextMeshGenerator2::Get(view(label), font, 0, 0.0f, 4.0f, 0, 0);
    // Asks with the same arguments as the filling loop. The reference is used by every Generate
    // call below, so the cache is not flushed until timing ends.
    TextMeshGenerator2& last = TextMeshGenerator2::Get(view(labels.back()), font, 0, 0.0f, 4.0f, 0, 0);
    Clock::duration hits{}, generate{};
    for (auto _ : state)
    {
        Clock::time_point start = Clock::now();
        for (int i = 0; i < 64; ++i)
            benchmark::DoNotOptimize(&TextMeshGenerator2::Get(view(labels.back()), font, 0, 0.0f, 4.0f, 0, 0));
        hits += Clock::now() - start;
        start = Clock::now();
        // Repeats 64 times like the hit loop, so the ratio compares one hit with one generation.
        for (int i = 0; i < 64; ++i)
            last.Generate();
        generate += Clock::now() - start;
    }
    const double ratio = Ratio(hits, generate);
    state.counters["hit_over_generate"] = ratio;
    // Scales the 100-entry scan linearly: a ratio of 0.1 gives 100 / 0.1 = 1000 entries.
    state.counters["break_even_cache_size"] = ratio > 0.0 ? 100.0 / ratio : 0.0;
    // Drops the generators before the font they were requested with is destroyed.
    TextMeshGenerator2::Flush();
    DestroySingleObject(font);
}
BENCHMARK(BM_GeneratorCacheHit)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
