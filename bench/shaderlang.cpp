/*
 * Measures shader-library operations, mostly in pairs: an operation and a reference run over the
 * same input, and the ratio of their times is the figure that matters. Helpers build that shared
 * input, a shader text or a list of names, before the timed loop starts. Benchmarks that need a
 * graphics device install a BenchGfxDevice globally first, then build programs or materials on it,
 * and release those before taking the device out again. Device and keyword state is global, so
 * each benchmark that changes it sets it up for itself.
 */
#include "External/shaderlang/Library/PropertyValues.h"
#include "External/shaderlang/Library/ShaderLibrary.h"
#include "External/shaderlang/Library/properties.h"
#include "External/shaderlang/Library/intshader.h"
#include "External/shaderlang/ParserShader.h"
#include "External/shaderlang/ShaderBuilder.h"
#include "External/shaderlang/ShaderErrors.h"
#include "External/shaderlang/ShaderParser.h"
#include "External/shaderlang/ShaderScanner.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/RegisterAllClasses.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Pass.h"
#include "Runtime/Shaders/Program.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/TestSupport/RecordingGfxDevice.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

// Parsing a fixed-function shader of 5 subshaders and 20 passes against a scanner-only pass
// over the same text: the parser should cost at most 3x the scan. Looking up an already
// registered property name among 1000 against std::map<std::string, int>::find of the same
// names: at most 2x, lock included. Choosing among 64 program variants with the keyword set
// unchanged against the same call with the set changed before every call: the cached choice
// at most 0.1x. A vector property found in a 50-property sheet against std::map<int,
// Vector4f>::find of the same keys: at most 1.5x. Material::SetPass of a warm material (50
// properties, 2 textures) against Pass::ApplyPass of the same pass and sheet: at most 1.2x.
// CreateShaderFromText of the parse benchmark's text against ParseShaderText alone: reported.

namespace
{
constexpr int kRendererGLES20 = 8;

// Builds the input of the parse, scan and create benchmarks: 5 subshaders of 4 passes each, 20 in
// all, with properties that the passes refer to by name.
std::string MakeShaderText()
{
    std::string text = "Shader \"Bench/FixedFunction\" {\n"
                       "Properties {\n"
                       " _Color (\"Main Color\", Color) = (1,1,1,1)\n"
                       " _SpecColor (\"Spec Color\", Color) = (0.5,0.5,0.5,1)\n"
                       " _Shininess (\"Shininess\", Range(0.01, 1)) = 0.7\n"
                       " _MainTex (\"Base (RGB)\", 2D) = \"white\" {}\n"
                       " _Detail (\"Detail\", 2D) = \"gray\" { TexGen SphereMap }\n"
                       "}\n";
    for (int subShader = 0; subShader < 5; ++subShader)
    {
        // The LOD rises with the index, from 100 for the first subshader to 500 for the fifth.
        text += "SubShader {\n Tags { \"Queue\" = \"Geometry\" \"RenderType\" = \"Opaque\" }\n LOD " +
                std::to_string(100 * (subShader + 1)) + "\n";
        for (int pass = 0; pass < 4; ++pass)
        {
            // The passes differ in their names alone, PASS0 to PASS3, and these repeat in each
            // subshader.
            text += " Pass {\n"
                    "  Name \"PASS" + std::to_string(pass) + "\"\n"
                    "  Tags { \"LightMode\" = \"Vertex\" }\n"
                    "  ZWrite On ZTest LEqual Cull Back\n"
                    "  Blend SrcAlpha OneMinusSrcAlpha\n"
                    "  ColorMask RGB\n"
                    "  Material { Diffuse [_Color] Ambient [_Color] Shininess [_Shininess] Specular [_SpecColor] }\n"
                    "  Lighting On SeparateSpecular On\n"
                    "  Fog { Mode Linear Color (0.5, 0.5, 0.5, 1) }\n"
                    "  BindChannels { Bind \"vertex\", vertex Bind \"normal\", normal Bind \"texcoord\", texcoord0 }\n"
                    "  // lit base layer\n"
                    "  SetTexture [_MainTex] { ConstantColor [_Color] Combine texture * primary double, texture * constant }\n"
                    "  SetTexture [_Detail] { Combine previous * texture, previous }\n"
                    " }\n";
        }
        text += "}\n";
    }
    text += "Fallback \"VertexLit\"\n}\n";
    return text;
}

// Built once and kept, so the benchmarks work on the same bytes and building the text stays out of
// their loops.
const std::string& ShaderText()
{
    static const std::string text = MakeShaderText();
    return text;
}

void BM_ParseShaderText(benchmark::State& state)
{
    const std::string& text = ShaderText();
    for (auto _ : state)
    {
        // A new error list per iteration, so nothing carries over from one parse to the next. The
        // parsed tree is freed at the end of the iteration, which makes its destruction part of
        // the measured time.
        ShaderErrors errors;
        std::unique_ptr<ShaderLang::ParserShader> shader =
            ParseShaderText(text.data(), text.size(), kRendererGLES20, errors);
        if (shader == nullptr)
            state.SkipWithError("the benchmark text does not parse");
        benchmark::DoNotOptimize(shader.get());
    }
    // The scan reports bytes of the same text, so the two throughputs compare directly: a third of
    // the scan's rate means three times its cost.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseShaderText);

void BM_ScanShaderText(benchmark::State& state)
{
    const std::string& text = ShaderText();
    for (auto _ : state)
    {
        ShaderErrors errors;
        ShaderLang::ShaderScanner scanner(text.data(), text.size(), errors);
        int tokens = 0;
        // Reads to the end token, which is not counted. No tree is built, so this is the part of
        // parsing that cannot be avoided.
        while (scanner.Next().kind != ShaderLang::kTokenEnd)
            ++tokens;
        benchmark::DoNotOptimize(tokens);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ScanShaderText);

std::vector<std::string> MakeNames()
{
    std::vector<std::string> names;
    // 7919 shares no factor with 1000, so the suffixes are 0 to 999, each once, in scattered
    // order: i = 1, 2, 3 give 919, 838, 757. Neighbouring lookups therefore do not ask for
    // neighbouring names. The largest product, 999 * 7919 = 7,911,081, fits an int.
    for (int i = 0; i < 1000; ++i)
        names.push_back("_BenchProperty" + std::to_string(i * 7919 % 1000));
    return names;
}

void BM_FastPropertyNameInitExisting(benchmark::State& state)
{
    const std::vector<std::string> names = MakeNames();
    // Registers the names before timing starts, so that Init in the loop below meets names that
    // already exist.
    for (const std::string& name : names)
    {
        FastPropertyName id;
        id.Init(name.c_str());
    }
    size_t next = 0;
    for (auto _ : state)
    {
        FastPropertyName id;
        id.Init(names[next].c_str());
        benchmark::DoNotOptimize(id.index);
        // Steps through the names and returns to 0 after index 999; a comparison avoids the
        // division of a modulo in the timed loop.
        next = next + 1 == names.size() ? 0 : next + 1;
    }
}
BENCHMARK(BM_FastPropertyNameInitExisting);

void BM_StdMapFind(benchmark::State& state)
{
    const std::vector<std::string> names = MakeNames();
    std::map<std::string, int> map;
    for (size_t i = 0; i < names.size(); ++i)
        map.emplace(names[i], static_cast<int>(i));
    size_t next = 0;
    for (auto _ : state)
    {
        // The names looked up are the ones inserted above, so the iterator is dereferenced without
        // a test for end().
        std::map<std::string, int>::const_iterator found = map.find(names[next]);
        benchmark::DoNotOptimize(found->second);
        next = next + 1 == names.size() ? 0 : next + 1;
    }
}
BENCHMARK(BM_StdMapFind);
// The hook has an empty body, so this program adds no work of its own.
class BenchGpuProgram : public GpuProgram
{
public:
    void ProgramHookA(int) override {}
};

// Makes a supported program for every text and frees the sub-programs it is handed back.
class BenchGfxDevice : public RecordingGfxDevice
{
public:
    // Ignores the text and the error list, so creation does not depend on valid source; that is
    // why VariantFixture can pass just "bench".
    GpuProgram* CreateGpuProgram(ShaderLang::SubProgram&, const std::string&, ShaderErrors&) override
    {
        return new BenchGpuProgram();
    }
    // Matches the plain new with which VariantFixture allocates its sub-programs.
    void DestroySubProgram(ShaderLang::SubProgram* subProgram) override { delete subProgram; }
};

constexpr int kVariantCount = 64;

// 64 variants, variant i compiled for keyword i % 19 and, for odd i, keyword (i + 5) % 19.
struct VariantFixture
{
    VariantFixture()
    {
        // Installed first, so that whatever is built below finds this device in place.
        SetGfxDevice(&device);
        program = new ShaderLang::Program(kVariantCount);
        ShaderErrors errors;
        for (int i = 0; i < kVariantCount; ++i)
        {
            // For i = 20 the set is keyword 1 alone; for i = 21 it is 2 and 26 % 19 = 7. The
            // pattern repeats after 38 variants, so 0 and 38 carry the same set.
            ShaderKeywordSet keywords;
            keywords.Enable(i % 19);
            if (i % 2 == 1)
                keywords.Enable((i + 5) % 19);
            program->AddSubProgram(new ShaderLang::SubProgram("bench", errors), keywords);
        }
    }
    ~VariantFixture()
    {
        // The program goes while the device is still installed, because the device is what deletes
        // the sub-programs. The keywords are global and would otherwise carry over into the next
        // benchmark. The device member itself is destroyed after this body has run.
        program->Release();
        GlobalShaderKeywords.Reset();
        SetGfxDevice(nullptr);
    }

    BenchGfxDevice device;
    ShaderLang::Program* program = nullptr;
};

void BM_SelectVariantCached(benchmark::State& state)
{
    VariantFixture fixture;
    GlobalShaderKeywords.Reset();
    // Keywords 3 and 8 are exactly the set of variant 3, since (3 + 5) % 19 = 8, so a full match
    // exists. They stay unchanged during the loop, which leaves the first call to make the choice
    // and the later ones to reuse it.
    GlobalShaderKeywords.Enable(3);
    GlobalShaderKeywords.Enable(8);
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture.program->SelectVariant());
}
BENCHMARK(BM_SelectVariantCached);

void BM_SelectVariantKeywordsChanged(benchmark::State& state)
{
    VariantFixture fixture;
    GlobalShaderKeywords.Reset();
    GlobalShaderKeywords.Enable(3);
    int toggle = 0;
    for (auto _ : state)
    {
        // Alternates between the sets {3, 8} and {3}, so no call sees the set of the call before.
        // Both have exact matches: variant 3 for the pair, variant 22 for keyword 3 alone. The
        // cost of switching the keyword is part of the time.
        toggle ^= 1;
        if (toggle)
            GlobalShaderKeywords.Enable(8);
        else
            GlobalShaderKeywords.Disable(8);
        benchmark::DoNotOptimize(fixture.program->SelectVariant());
    }
}
BENCHMARK(BM_SelectVariantKeywordsChanged);

constexpr int kSheetPropertyCount = 50;

// Registers 50 distinct names in scattered order: 31 shares no factor with 50, so i = 1, 2, 3 give
// suffixes 31, 12 and 43. Both sides of the vector lookup pair use this list.
std::vector<FastPropertyName> MakePropertyNames()
{
    std::vector<FastPropertyName> names;
    for (int i = 0; i < kSheetPropertyCount; ++i)
    {
        FastPropertyName name;
        name.Init(("_BenchVector" + std::to_string(i * 31 % kSheetPropertyCount)).c_str());
        names.push_back(name);
    }
    return names;
}

void BM_GetVectorPropertyHit(benchmark::State& state)
{
    const std::vector<FastPropertyName> names = MakePropertyNames();
    // The sheet receives each name that the loop asks for, so every lookup is a hit.
    ShaderLang::PropertySheet sheet;
    for (size_t i = 0; i < names.size(); ++i)
        sheet.SetVector(names[i], Vector4f(static_cast<float>(i), 0.0f, 0.0f, 1.0f));
    size_t next = 0;
    for (auto _ : state)
    {
        Vector4f value = ShaderLang::GetVectorProperty(&sheet, names[next]);
        benchmark::DoNotOptimize(value);
        next = next + 1 == names.size() ? 0 : next + 1;
    }
}
BENCHMARK(BM_GetVectorPropertyHit);

void BM_StdMapVectorFind(benchmark::State& state)
{
    const std::vector<FastPropertyName> names = MakePropertyNames();
    std::map<int, Vector4f> map;
    // Keyed by the integer index of the same names, so the map compares ints and not strings.
    for (size_t i = 0; i < names.size(); ++i)
        map.emplace(names[i].index, Vector4f(static_cast<float>(i), 0.0f, 0.0f, 1.0f));
    size_t next = 0;
    for (auto _ : state)
    {
        // Copies the vector out, as the sheet's lookup also yields a value. Each key was inserted
        // above, so no test for end() is needed.
        Vector4f value = map.find(names[next].index)->second;
        benchmark::DoNotOptimize(value);
        next = next + 1 == names.size() ? 0 : next + 1;
    }
}
BENCHMARK(BM_StdMapVectorFind);
// Console writer that drops its text, so that output does not count towards the measured time.
void DiscardConsole(const char*, size_t)
{
}

// The parse benchmark's text built into a runtime shader. Its fallback is not found (there is
// no name map), so the console is muted.
void BM_CreateShaderFromText(benchmark::State& state)
{
    BenchGfxDevice device;
    // Device and console writer are in place before the shader library starts. After the loop the
    // library is cleaned up first and the device taken out last; the device is a local, so its
    // global pointer must be cleared before this function returns.
    SetGfxDevice(&device);
    SetConsoleWriter(&DiscardConsole);
    ShaderLang::InitShaderLang();
    const std::string& text = ShaderText();
    for (auto _ : state)
    {
        ShaderErrors errors;
        // Declared before shader and hence destroyed after it, so the parsed tree outlives the
        // shader built from it. Both destructions fall within the measured time.
        std::unique_ptr<ShaderLang::ParserShader> parsed;
        std::unique_ptr<ShaderLang::IntShader> shader(
            ShaderLang::CreateShaderFromText(text.data(), text.size(), parsed, errors, kRendererGLES20));
        if (shader == nullptr)
            state.SkipWithError("the benchmark text does not build");
        benchmark::DoNotOptimize(shader.get());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    ShaderLang::CleanupShaderLang();
    SetConsoleWriter(nullptr);
    SetGfxDevice(nullptr);
}
BENCHMARK(BM_CreateShaderFromText);

// 48 float and colour properties and 2 textures, one fixed-function pass sampling both.
std::string MakeMaterialShaderText()
{
    std::string text = "Shader \"Bench/Material\" { Properties {\n";
    // 24 rounds of one float and one colour make the 48 properties, _F0 to _F23 and _C0 to _C23.
    // The pass names just _F0 and _C0 to _C2 of them; the other 44 fill the sheet.
    for (int i = 0; i < 24; ++i)
        text += " _F" + std::to_string(i) + " (\"f\", Float) = 1\n _C" + std::to_string(i) +
                " (\"c\", Color) = (1,1,1,1)\n";
    text += " _MainTex (\"a\", 2D) = \"white\" {}\n _Detail (\"b\", 2D) = \"gray\" {}\n}\n"
            "SubShader { Pass { Material { Diffuse [_C0] Ambient [_C1] Shininess [_F0] } Lighting On\n"
            " SetTexture [_MainTex] { ConstantColor [_C2] Combine texture * primary double, texture * constant }\n"
            " SetTexture [_Detail] { Combine previous * texture, previous } } } }";
    return text;
}

// A material, its shader and the device they run on, shared in form by both sides of the SetPass
// comparison, so each starts from the same warmed state.
struct MaterialFixture
{
    MaterialFixture()
    {
        SetGfxDevice(&device);
        // Class registration is for the whole process, whereas this fixture is built anew each
        // time a benchmark function runs; the flag keeps the registration to one time.
        static bool registered = false;
        if (!registered)
        {
            RegisterAllClasses();
            Object::InitializeAllClasses();
            registered = true;
        }
        material = Tovak::Material::CreateMaterialFromText(MakeMaterialShaderText().c_str(), 0);
        // Kept separately because the destructor still needs the shader once the material is gone.
        shader = material->GetShader();
        material->SetPass(0, 0); // warm: the sheet and the pass's combiners exist
    }
    ~MaterialFixture()
    {
        // Goes from user to used: the material, then the shader it draws with, then the shared
        // shader state, and the device last.
        DestroySingleObject(material);
        DestroySingleObject(shader);
        Shader::Cleanup();
        SetGfxDevice(nullptr);
    }

    BenchGfxDevice device;
    Tovak::Material* material = nullptr;
    Shader* shader = nullptr;
};

void BM_MaterialSetPass(benchmark::State& state)
{
    MaterialFixture fixture;
    // After this call the timed loop is skipped and the benchmark shows the message instead of a
    // figure.
    if (!fixture.shader->IsSupported())
        state.SkipWithError("the material shader does not build");
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(fixture.material->SetPass(0, 0));
        // Emptied per iteration so the device's record does not grow with the iteration count.
        // BM_PassApplyPass does the same, so both sides carry this cost.
        fixture.device.ClearCalls();
    }
}
BENCHMARK(BM_MaterialSetPass);

void BM_PassApplyPass(benchmark::State& state)
{
    MaterialFixture fixture;
    if (!fixture.shader->IsSupported())
        state.SkipWithError("the material shader does not build");
    // The text has one subshader with one pass, so this is the pass that SetPass(0, 0) selects.
    // Taking pass and sheet out before the loop leaves the material's own work as the difference
    // between the two benchmarks. Both pointers belong to the fixture's objects and are not freed
    // here.
    ShaderLang::Pass* pass = fixture.shader->GetShaderLangShader()->GetSubShader(0)->GetPass(0);
    const ShaderLang::PropertySheet* sheet = &fixture.material->GetProperties();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(pass->ApplyPass(sheet));
        fixture.device.ClearCalls();
    }
}
BENCHMARK(BM_PassApplyPass);
} // namespace

BENCHMARK_MAIN();
