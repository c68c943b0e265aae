#include "External/shaderlang/ShaderErrors.h"
#include "External/shaderlang/ShaderParser.h"
#include "External/shaderlang/ShaderScanner.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// Parsing a fixed-function shader of 5 subshaders and 20 passes against a scanner-only pass
// over the same text: the parser should cost at most 3x the scan. Looking up an already
// registered property name among 1000 against std::map<std::string, int>::find of the same
// names: at most 2x, lock included.

namespace
{
constexpr int kRendererGLES20 = 8;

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
        text += "SubShader {\n Tags { \"Queue\" = \"Geometry\" \"RenderType\" = \"Opaque\" }\n LOD " +
                std::to_string(100 * (subShader + 1)) + "\n";
        for (int pass = 0; pass < 4; ++pass)
        {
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
        ShaderErrors errors;
        std::unique_ptr<ShaderLang::ParserShader> shader =
            ParseShaderText(text.data(), text.size(), kRendererGLES20, errors);
        if (shader == nullptr)
            state.SkipWithError("the benchmark text does not parse");
        benchmark::DoNotOptimize(shader.get());
    }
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
    for (int i = 0; i < 1000; ++i)
        names.push_back("_BenchProperty" + std::to_string(i * 7919 % 1000));
    return names;
}

void BM_FastPropertyNameInitExisting(benchmark::State& state)
{
    const std::vector<std::string> names = MakeNames();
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
        std::map<std::string, int>::const_iterator found = map.find(names[next]);
        benchmark::DoNotOptimize(found->second);
        next = next + 1 == names.size() ? 0 : next + 1;
    }
}
BENCHMARK(BM_StdMapFind);
} // namespace

BENCHMARK_MAIN();
