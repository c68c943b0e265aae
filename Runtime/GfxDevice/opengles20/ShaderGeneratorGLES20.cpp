/*
 * Turns a fixed-function state into GLSL ES text for a vertex and a fragment shader, and keeps the
 * compiled shaders and linked programs in caches. A lookup tries the program cache first; on a
 * miss it takes each shader from its own cache, or generates and compiles it, then links the pair
 * and stores the result. Both generators must declare the same varyings for a state. Each
 * generator reads just the fields that its cache's order compares, so states that differ elsewhere
 * share a shader. In the fragment shader, each texture unit's combiner words are decoded into one
 * or two colour statements.
 */
#include "Runtime/GfxDevice/opengles20/ShaderGeneratorGLES20.h"

#include "Platform/GLES/GLFunctions.h"
#include "Runtime/GfxDevice/opengles20/FixedFunctionProgramGLES20.h"
#include "Runtime/GfxDevice/opengles20/GpuProgramsGLES20.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

namespace
{
// Two-argument operations carry the value of the word's operation byte; three-argument ones are
// 0x100 plus the two function bits. That byte is read only while bit 15 is clear, so it stays
// below 0x80 and the two ranges cannot meet.
enum CombinerOperation
{
    kOpReplace = 0,
    kOpModulate = 1,
    kOpAdd = 2,
    kOpAddSigned = 3,
    kOpSubtract = 4,
    kOpDot3 = 6,
    kOpDot3RGBA = 7,
    // Three-argument functions, numbered past the byte range.
    kOpLerp = 0x100,
    kOpMultiplyAdd = 0x101,
    // 0x102 has no entry: EmitCombinerStatementGLES20 replaces function 2 by 0, a lerp, before it
    // forms the operation.
    kOpMultiplySubtract = 0x103,
};

// The count is clamped because it bounds loops over arrays of kMaxFixedFunctionUnitsGLES20
// entries; a negative count gives no units.
int UnitCount(const FixedFunctionStateGLES20& s)
{
    return std::clamp(static_cast<int>(s.texUnitCount), 0, kMaxFixedFunctionUnitsGLES20);
}

std::string Num(int value)
{
    return std::to_string(value);
}

std::string TextureMatrixName(int unit)
{
    return "glstate_matrix_texture" + Num(unit);
}

struct LightSlotNames
{
    std::string color, position, spotDirection, atten;
};

// The declarations and the copies in main both take their names from here, so they cannot drift
// apart. Slot 0 gives tovak_LightColor0, tovak_LightPosition0, glstate_light0_spotDirection and
// tovak_LightAtten0.
LightSlotNames LightSlot(int k)
{
    return {"tovak_LightColor" + Num(k), "tovak_LightPosition" + Num(k), "glstate_light" + Num(k) + "_spotDirection",
            "tovak_LightAtten" + Num(k)};
}

// One step of a lexicographic comparison: returns from the enclosing function when the field
// differs and falls through to the next field when it is equal. It expects parameters named a and
// b.
#define TOVAK_LESS_FIELD(field)                                                                                         \
    if (a.field != b.field)                                                                                            \
        return a.field < b.field;
} // namespace

// Fills every unit, including those beyond texUnitCount, so raising the count later never exposes
// an unset value.
void FixedFunctionStateGLES20::Init()
{
    for (int i = 0; i < kMaxFixedFunctionUnitsGLES20; ++i)
    {
        colorCombiner[i] = 0xFFFFFFFFu;
        alphaCombiner[i] = 0xFFFFFFFFu;
        isCube[i] = 0;
        texGen[i] = 0;
    }
    texUnitCount = 0;
    lightingOn = 0;
    specularOn = 1;
    onlyDirectionalLights = 0;
    lightCount = 0;
    fogMode = 0;
    alphaTestFunc = 0;
    useConstantColor = 0;
    colorMaterialAmbientDiffuse = 0;
    colorMaterialEmission = 0;
}

// Compares every field, with the combiner and texture fields taken just for the units in use.
// texUnitCount has to come before the loop: once it is known to be equal, UnitCount(a) bounds b as
// well and the order stays consistent for std::map.
bool FixedFunctionStateGLES20::LessFull(const FixedFunctionStateGLES20& a, const FixedFunctionStateGLES20& b)
{
    TOVAK_LESS_FIELD(lightingOn)
    TOVAK_LESS_FIELD(specularOn)
    TOVAK_LESS_FIELD(onlyDirectionalLights)
    TOVAK_LESS_FIELD(lightCount)
    TOVAK_LESS_FIELD(useConstantColor)
    TOVAK_LESS_FIELD(colorMaterialAmbientDiffuse)
    TOVAK_LESS_FIELD(colorMaterialEmission)
    TOVAK_LESS_FIELD(fogMode)
    TOVAK_LESS_FIELD(texUnitCount)
    for (int i = 0; i < UnitCount(a); ++i)
    {
        TOVAK_LESS_FIELD(isCube[i])
        TOVAK_LESS_FIELD(texGen[i])
        TOVAK_LESS_FIELD(colorCombiner[i])
        TOVAK_LESS_FIELD(alphaCombiner[i])
    }
    return a.alphaTestFunc < b.alphaTestFunc;
}

// Leaves out the combiners and alphaTestFunc, which the vertex generator does not read. A field
// newly read by GenerateVertexShaderGLES20 must be added here and to LessFull, or a cached shader
// with the wrong text is returned for it.
bool FixedFunctionStateGLES20::LessVertex(const FixedFunctionStateGLES20& a, const FixedFunctionStateGLES20& b)
{
    TOVAK_LESS_FIELD(lightingOn)
    TOVAK_LESS_FIELD(specularOn)
    TOVAK_LESS_FIELD(onlyDirectionalLights)
    TOVAK_LESS_FIELD(lightCount)
    TOVAK_LESS_FIELD(useConstantColor)
    TOVAK_LESS_FIELD(colorMaterialAmbientDiffuse)
    TOVAK_LESS_FIELD(colorMaterialEmission)
    TOVAK_LESS_FIELD(fogMode)
    TOVAK_LESS_FIELD(texUnitCount)
    for (int i = 0; i < UnitCount(a); ++i)
    {
        TOVAK_LESS_FIELD(isCube[i])
        TOVAK_LESS_FIELD(texGen[i])
    }
    return false;
}

// Holds what the fragment generator reads: fog, units, combiners and alpha test. Lighting and
// material fields are absent because their result arrives in v_color. The same rule applies as for
// LessVertex: a field the generator starts to read must be compared here too.
bool FixedFunctionStateGLES20::LessFragment(const FixedFunctionStateGLES20& a, const FixedFunctionStateGLES20& b)
{
    TOVAK_LESS_FIELD(fogMode)
    TOVAK_LESS_FIELD(texUnitCount)
    for (int i = 0; i < UnitCount(a); ++i)
    {
        TOVAK_LESS_FIELD(isCube[i])
        TOVAK_LESS_FIELD(texGen[i])
        TOVAK_LESS_FIELD(colorCombiner[i])
        TOVAK_LESS_FIELD(alphaCombiner[i])
    }
    return a.alphaTestFunc < b.alphaTestFunc;
}

#undef TOVAK_LESS_FIELD

// Builds the text in two passes over the state, first declarations and lighting functions, then
// main. The conditions around a declaration must cover every use in main, otherwise the shader
// names something undeclared and fails to compile.
std::string GenerateVertexShaderGLES20(const FixedFunctionStateGLES20& s)
{
    const int units = UnitCount(s);
    bool texGenReflect = false;
    for (int j = 0; j < units; ++j)
        texGenReflect = texGenReflect || s.texGen[j] == 4;
    // The eye-space position is needed by lights that are not directional, by fog distance and by
    // reflection (texGen 4). Without any of these the modelview uniform and its multiplication are
    // left out.
    const bool eye = (s.lightingOn && s.lightCount >= 1 && !s.onlyDirectionalLights) || s.fogMode > 0 || texGenReflect;
    // These three strings are GLSL expressions pasted into the text. The material variants refer
    // to _glesFrontMaterial, which is declared just when lighting is on, so they may be used only
    // in lighting code.
    const std::string diffuse = s.colorMaterialAmbientDiffuse ? "vertexColor" : "_glesFrontMaterial.diffuse";
    const std::string ambient = s.colorMaterialAmbientDiffuse ? "vertexColor" : "_glesFrontMaterial.ambient";
    const std::string emission = s.colorMaterialEmission ? "vertexColor" : "_glesFrontMaterial.emission";

    std::string o;
    o.reserve(4096);
    o += "uniform highp mat4 glstate_matrix_mvp;\n";
    if (eye)
        o += "uniform highp mat4 glstate_matrix_modelview0;\n";
    o += "attribute highp vec4 _glesVertex;\n";
    o += "attribute mediump vec3 _glesNormal;\n";
    o += s.useConstantColor ? "uniform lowp vec4 _glesFFColor;\n" : "attribute lowp vec4 _glesColor;\n";
    o += "varying lowp vec4 v_color;\n";
    if (s.fogMode > 0)
    {
        o += "uniform highp vec4 _glesFogParams;\n";
        o += "varying lowp float _glesFogFactor;\n";
    }
    for (int j = 0; j < units; ++j)
    {
        o += "attribute highp vec4 _glesMultiTexCoord" + Num(j) + ";\n";
        // The choice of varying, cube first, then texGen 2, then plain 2D, is repeated in main and
        // in the fragment generator. All three places must agree, as a varying whose type differs
        // between the stages makes the link fail.
        if (s.isCube[j])
            o += "varying highp vec3 v_texCoord" + Num(j) + ";\n";
        else if (s.texGen[j] == 2)
            o += "varying highp vec4 v_texGenObjCoord" + Num(j) + ";\n";
        else
            o += "varying highp vec2 v_texCoord" + Num(j) + ";\n";
        o += "uniform highp mat4 " + TextureMatrixName(j) + ";\n";
    }
    if (s.lightingOn)
    {
        o += "struct LightModelParameters {\n"
             "    vec4 ambient;\n"
             "};\n"
             "struct MaterialParameters {\n"
             "    vec4 emission;\n"
             "    vec4 ambient;\n"
             "    vec4 diffuse;\n"
             "    vec4 specular;\n"
             "    float shininess;\n"
             "};\n"
             "uniform LightModelParameters _glesLightModel;\n"
             "uniform MaterialParameters _glesFrontMaterial;\n";
        if (s.lightCount > 0)
        {
            o += "struct LightSourceParameters {\n"
                 "    vec4 diffuse;\n"
                 "    vec4 position;\n"
                 "    vec3 spotDirection;\n"
                 "    vec4 atten;\n"
                 "};\n";
            o += "uniform vec4 glstate_lightmodel_ambient;\n";
            // All four slots are declared whatever lightCount is; main copies just the first
            // lightCount of them.
            for (int k = 0; k < 4; ++k)
            {
                const LightSlotNames slot = LightSlot(k);
                o += "uniform vec4 " + slot.color + ";\n";
                o += "uniform vec4 " + slot.position + ";\n";
                o += "uniform vec4 " + slot.spotDirection + ";\n";
                o += "uniform vec4 " + slot.atten + ";\n";
            }
            o += "uniform mat3 _glesNormalMatrix;\n";
            // Homogeneous difference that avoids a division by w. With both w at 1 it is the plain
            // vector between the points; with to.w at 0 and from.w at 1 it is to.xyz itself, so a
            // light at infinity works too.
            o += "\nvec3 direction (vec4 from, vec4 to)\n"
                 "{\n"
                 "    return (to.xyz * from.w - from.xyz * to.w);\n"
                 "}\n";
            // vertexColor is a parameter because the diffuse expression pasted below may be that
            // very name, which is otherwise local to main.
            o += "\nvec3 computeLighting(LightSourceParameters light, vec3 dirToLight, vec3 eyeNormal, vec4 vertexColor)\n"
                 "{\n"
                 "    float NdotL = max(dot(eyeNormal, dirToLight), 0.0);\n"
                 "    vec3 color = NdotL * " +
                 diffuse + ".rgb * light.diffuse.rgb;\n";
            // The highlight uses a half vector with a fixed viewer direction of (0, 0, 1) in eye
            // space, so it needs no eye position. The NdotL test keeps highlights off surfaces
            // facing away from the light.
            if (s.specularOn)
                o += "    if (NdotL > 0.0)\n"
                     "    {\n"
                     "        vec3 h = normalize(dirToLight + vec3(0.0, 0.0, 1.0));\n"
                     "\t\tfloat HdotN = max(dot(eyeNormal, h), 0.0);\n"
                     "        color += pow(HdotN, _glesFrontMaterial.shininess) * _glesFrontMaterial.specular.rgb * "
                     "light.diffuse.rgb;\n"
                     "    }\n";
            o += "    return color;\n"
                 "}\n";
            // The position's xyz serves directly as the direction to the light and is not
            // normalized here, so it must arrive with unit length.
            o += "\nvec3 computeDirLight(LightSourceParameters light, vec3 eyeNormal, vec4 vertexColor)\n"
                 "{\n"
                 "    vec3 dirToLight = light.position.xyz;\n"
                 "    return clamp(computeLighting(light, dirToLight, eyeNormal, vertexColor), 0.0, 1.0);\n"
                 "}\n";
            // Distance attenuation is 1 / (1 + atten.z * d * d): atten.z 0.25 at distance 2 gives
            // 0.5. The cone term is (rho - atten.x) * atten.y clamped to 0..1: with x 0.5 and y 4,
            // a rho of 0.625 gives 0.5. With x -1 and y 1 the cone has no effect, since rho is at
            // least 0.
            o += "\nvec3 computeSpotLight(LightSourceParameters light, vec4 eyePosition, vec3 eyeNormal, vec4 "
                 "vertexColor)\n"
                 "{\n"
                 "    vec3 dirToLight = direction(eyePosition, light.position);\n"
                 "    float distSqr = dot(dirToLight, dirToLight);\n"
                 "    float att = 1.0 / (1.0 + light.atten.z * distSqr);\n"
                 "    dirToLight *= inversesqrt(distSqr);\n"
                 "    float rho = max(dot(dirToLight, light.spotDirection), 0.0);\n"
                 "    float spotAtt = (rho - light.atten.x) * light.atten.y;\n"
                 "    spotAtt = clamp(spotAtt, 0.0, 1.0);\n"
                 "    return clamp(att * spotAtt * computeLighting(light, dirToLight, eyeNormal, vertexColor), 0.0, "
                 "1.0);\n"
                 "}\n";
        }
    }

    o += "\nvoid main()\n";
    o += "{\n";
    o += "    gl_Position = glstate_matrix_mvp * _glesVertex;\n";
    o += s.useConstantColor ? "    vec4 vertexColor = _glesFFColor;\n" : "    vec4 vertexColor = _glesColor;\n";
    if (eye)
        o += "    highp vec4 eyePosition  = glstate_matrix_modelview0 * _glesVertex;\n";

    for (int j = 0; j < units; ++j)
    {
        const std::string n = Num(j);
        const std::string m = TextureMatrixName(j);
        if (s.isCube[j])
        {
            o += "    v_texCoord" + n + " = vec3(" + m + " * _glesMultiTexCoord" + n + ");\n";
            // Reflection takes the transformed coordinate as the normal and overwrites it with the
            // reflected eye vector. The emitted braces give each unit its own n, so several
            // reflecting units do not redeclare it.
            if (s.texGen[j] == 4)
                o += "{\n"
                     "    vec3 n = v_texCoord" +
                     n + ".xyz;\n" + "    v_texCoord" + n + " = reflect(eyePosition.xyz * eyePosition.w, n);\n" + "}\n";
        }
        else if (s.texGen[j] == 2)
        {
            // The full vec4 is passed on and divided by w in the fragment shader, which keeps
            // projected coordinates correct across a triangle.
            o += "    v_texGenObjCoord" + n + " = (" + m + " * _glesMultiTexCoord" + n + ").xyzw;\n";
        }
        else
        {
            o += "    vec4 tmpTexCoord" + n + " = (" + m + " * _glesMultiTexCoord" + n + ").xyzw;\n";
            // Here the division by w happens per vertex, so the varying can be a vec2.
            o += "    v_texCoord" + n + " = tmpTexCoord" + n + ".xy / tmpTexCoord" + n + ".w;\n";
        }
    }

    // The factor is 1 for no fog and 0 for full fog. With the linear terms of
    // ComputeFogParamsGLES20, start 10 and end 110 give z -0.01 and w 1.1, so a distance of 60
    // yields -0.6 + 1.1 = 0.5.
    if (s.fogMode == 1)
    {
        o += "\tfloat fogFragCoord = length(eyePosition.xyz);\n";
        o += "\t_glesFogFactor = clamp(_glesFogParams.z * fogFragCoord + _glesFogParams.w, 0.0, 1.0);\n";
    }
    else if (s.fogMode == 2)
    {
        o += "\tfloat fogFragCoord = length(eyePosition.xyz);\n";
        // The y term is density / ln 2, so exp2(-y * distance) equals e to the power of -(density
        // * distance).
        o += "\tfloat _fogArg = _glesFogParams.y * fogFragCoord;\n";
        o += "\t_glesFogFactor = clamp(exp2(-_fogArg), 0.0, 1.0);\n";
    }
    else if (s.fogMode == 3)
    {
        o += "\tfloat fogFragCoord = length(eyePosition.xyz);\n";
        // The x term is density / sqrt(ln 2); squaring the product leaves one division by ln 2, so
        // the result is e to the power of -(density * distance) squared.
        o += "\tfloat _fogArg = _glesFogParams.x * fogFragCoord;\n";
        o += "\t_glesFogFactor = clamp(exp2(-_fogArg*_fogArg), 0.0, 1.0);\n";
    }

    if (s.lightingOn)
    {
        // Emission and ambient form the base colour, and each light adds its own clamped share to
        // it. With no lights this base is the whole result.
        o += "    vec3 color        = " + emission + ".rgb + " + ambient + ".rgb * _glesLightModel.ambient.rgb;\n";
        if (s.lightCount > 0)
        {
            o += "    vec3 eyeNormal    = normalize(_glesNormalMatrix * _glesNormal);\n";
            for (int k = 0; k < s.lightCount && k < 4; ++k)
            {
                const std::string n = Num(k);
                const LightSlotNames slot = LightSlot(k);
                o += "    LightSourceParameters light" + n + ";\n";
                o += "    light" + n + ".diffuse = " + slot.color + ";\n";
                o += "    light" + n + ".position = " + slot.position + ";\n";
                o += "    light" + n + ".spotDirection = " + slot.spotDirection + ".xyz;\n";
                o += "    light" + n + ".atten = " + slot.atten + ";\n";
                if (s.onlyDirectionalLights)
                    o += "    color += computeDirLight(light" + n + ", eyeNormal, vertexColor);\n";
                else
                    o += "    color += computeSpotLight(light" + n + ", eyePosition, eyeNormal, vertexColor);\n";
            }
        }
        // Alpha comes from the diffuse colour alone; lights do not change it.
        o += "    float alpha = " + diffuse + ".a;\n";
        o += "    v_color = vec4(color, alpha);\n";
    }
    else
    {
        o += "    v_color = vertexColor;\n";
    }
    o += "}\n";
    return o;
}

// Every float declaration in this text carries its own precision, because GLSL ES has no default
// float precision in fragment shaders and no precision line is added here. A new declaration needs
// one too.
std::string GenerateFragmentShaderGLES20(const FixedFunctionStateGLES20& s)
{
    const int units = UnitCount(s);
    // Functions 0 and 8 let every fragment pass, so neither the uniform nor the test is emitted
    // for them.
    const bool alphaTest = s.alphaTestFunc != 0 && s.alphaTestFunc != 8;
    std::string o;
    o.reserve(2048);
    o += "varying lowp vec4 v_color;\n";
    if (alphaTest)
        o += "uniform lowp float _glesAlphaTestReference;\n";
    if (s.fogMode > 0)
    {
        o += "uniform lowp vec4 _glesFogColor;\n";
        o += "varying lowp float _glesFogFactor;\n";
    }
    for (int i = 0; i < units; ++i)
    {
        const std::string n = Num(i);
        if (s.isCube[i])
        {
            o += "varying highp vec3 v_texCoord" + n + ";\n";
            o += "uniform samplerCube u_sampler" + n + ";\n";
        }
        else
        {
            if (s.texGen[i] == 2)
                o += "varying highp vec4 v_texGenObjCoord" + n + ";\n";
            else
                o += "varying highp vec2 v_texCoord" + n + ";\n";
            o += "uniform sampler2D u_sampler" + n + ";\n";
        }
        o += "uniform mediump vec4 _glesTextureEnvColor" + n + ";\n";
    }
    o += "\nvoid main()\n";
    o += "{\n";
    o += "    lowp vec4 color = v_color;\n";
    for (int i = 0; i < units; ++i)
    {
        // For texGen 2 a local takes the name the plain varying would have had, so the sampling
        // line below needs no special case. Cube units are skipped because they have a vec3
        // varying whatever their texGen is.
        if (s.isCube[i] || s.texGen[i] != 2)
            continue;
        const std::string n = Num(i);
        o += "\thighp vec2 v_texCoord" + n + " = v_texGenObjCoord" + n + ".xy / v_texGenObjCoord" + n + ".w;\n";
    }
    for (int i = 0; i < units; ++i)
    {
        const std::string n = Num(i);
        o += "    {\n        /* Combiner " + n + " */\n";
        o += std::string("        lowp vec4 texture = ") + (s.isCube[i] ? "textureCube" : "texture2D") + "(u_sampler" + n +
             ", v_texCoord" + n + ");\n";
        // The statements read the previous result through this copy. The alpha statement therefore
        // still sees the old value after the rgb statement has written to color.
        o += std::string("        lowp vec4 prev = ") + (i == 0 ? "v_color" : "color") + ";\n";
        // Differing words need an rgb statement and an alpha statement; equal words share one
        // statement for all four components. Colour must come first, because a dot3 colour
        // statement also writes alpha, which the alpha statement may then replace.
        if (s.colorCombiner[i] != s.alphaCombiner[i])
        {
            EmitCombinerStatementGLES20(o, i, s.colorCombiner[i], 1);
            EmitCombinerStatementGLES20(o, i, s.alphaCombiner[i], 2);
        }
        else
        {
            EmitCombinerStatementGLES20(o, i, s.alphaCombiner[i], 0);
        }
        o += "    }\n";
    }
    if (s.fogMode > 0)
        o += "    gl_FragColor = vec4 (mix(_glesFogColor.rgb, color.rgb, _glesFogFactor), color.a);\n";
    else
        o += "    gl_FragColor = color;\n";
    if (alphaTest)
    {
        // Indexed by the test function, each entry is the opposite of the comparison that passes.
        // Function 5 passes on greater, so it discards on "<=": with a reference of 0.5, an alpha
        // of exactly 0.5 is dropped. Function 1 never passes and is handled apart.
        static const char* const kRejecting[] = {nullptr, nullptr, ">=", "!=", ">", "<=", "==", "<"};
        if (s.alphaTestFunc == 1)
            o += "        discard;\n";
        else if (s.alphaTestFunc >= 2 && s.alphaTestFunc <= 7)
        {
            o += std::string("    if (color.a ") + kRejecting[s.alphaTestFunc] + "_glesAlphaTestReference)\n";
            o += "        discard;\n";
        }
    }
    o += "}\n";
    return o;
}

// Writes one argument as a parenthesised source followed by a swizzle. Operands 0 and 2 select the
// colour, 1 and 3 the alpha, and 2 and 3 invert the source first. Source 1 with operand 3 and part
// 1 becomes "(vec4(1.0) - texture).aaa".
void EmitCombinerOperandGLES20(std::string& out, int unit, int part, int operand, int source)
{
    out += "(";
    if (operand == 2 || operand == 3)
        out += "vec4(1.0) - ";
    switch (source)
    {
    case 0:
        out += "prev";
        break;
    case 1:
        out += "texture";
        break;
    case 2:
        out += "_glesTextureEnvColor" + Num(unit);
        break;
    default:
        out += "v_color";
        break;
    }
    out += ")";
    // The swizzle's width has to match the part, four, three or one components, or the assignment
    // does not type-check. For part 2 each of these operands reads alpha.
    if (operand == 0 || operand == 2)
        out += part == 0 ? ".rgba" : part == 1 ? ".rgb" : ".a";
    else if (operand == 1 || operand == 3)
        out += part == 0 ? ".aaaa" : part == 1 ? ".aaa" : ".a";
}

// Decodes one combiner word and appends one assignment to color, or nothing for the alpha part of
// a dot3. Word 0x01010100 has scale 1, A from source 1, operation 1 and B from source 0, so part 0
// gives "color = (texture).rgba * (prev).rgba;".
void EmitCombinerStatementGLES20(std::string& out, int unit, std::uint32_t word, int part)
{
    int operation;
    int sourceC = 0;
    int operandC = 0;
    // Bit 15 marks the three-argument form, where bits 8 to 14 hold source C, operand C and the
    // function in place of an operation number. Word 0x01018100 is a lerp and gives
    // "mix((prev).rgba, (texture).rgba, (texture).a)".
    if (word & 0x8000u)
    {
        int function = static_cast<int>((word >> 13) & 3u);
        if (function == 2)
        {
            ErrorString("Combiner function not supported by OpenGLES, defaulting to LERP!");
            function = 0;
        }
        operation = kOpLerp + function;
        sourceC = static_cast<int>((word >> 8) & 3u);
        // Setting the lowest bit turns a colour operand into the matching alpha operand, 0 into 1
        // and 2 into 3, so the third argument is read from alpha even in an rgb statement.
        operandC = static_cast<int>(((word >> 10) & 7u) | 1u);
    }
    else
    {
        operation = static_cast<int>((word >> 8) & 0xFFu);
    }
    const int sourceB = static_cast<int>(word & 3u);
    const int operandB = static_cast<int>((word >> 2) & 0x3Fu);
    const int sourceA = static_cast<int>((word >> 16) & 3u);
    const int operandA = static_cast<int>((word >> 18) & 0x3Fu);
    const int scale = static_cast<int>(word >> 24);

    if (operation == kOpDot3 || operation == kOpDot3RGBA)
    {
        // The colour statement of a dot3 writes alpha too.
        if (part == 2)
            return;
        // Forces the unsuffixed vec4 form, since both dot3 expressions build four components.
        part = 0;
    }
    static const char* const kSuffix[] = {"", ".rgb", ".a"};
    static const char* const kType[] = {"vec4", "vec3", "float"};
    const char* type = kType[part];

    const auto A = [&](int p) { EmitCombinerOperandGLES20(out, unit, p, operandA, sourceA); };
    const auto B = [&](int p) { EmitCombinerOperandGLES20(out, unit, p, operandB, sourceB); };
    const auto C = [&](int p) { EmitCombinerOperandGLES20(out, unit, p, operandC, sourceC); };

    // "(" first op second tail ")"
    const auto Parenthesised = [&](const auto& first, int firstPart, const char* op, const auto& second, int secondPart,
                                   const std::string& tail = std::string()) {
        out += "(";
        first(firstPart);
        out += op;
        second(secondPart);
        out += tail;
        out += ")";
    };

    out += "        color";
    out += kSuffix[part];
    out += " = ";
    switch (operation)
    {
    case kOpReplace:
        A(part);
        break;
    case kOpModulate:
        A(part);
        out += " * ";
        B(part);
        break;
    case kOpAdd:
        Parenthesised(A, part, " + ", B, part);
        break;
    case kOpAddSigned:
        // The constant takes the type of the part, since GLSL ES does not mix a vec3 with a vec4
        // in a subtraction.
        Parenthesised(A, part, " + ", B, part, std::string(" - ") + type + "(0.5)");
        break;
    case kOpSubtract:
        Parenthesised(A, part, " - ", B, part);
        break;
    case kOpLerp:
        // mix returns its first argument at weight 0, so B comes first: C at 1 gives A, and C at 0
        // gives B.
        out += "mix(";
        B(part);
        out += ", ";
        A(part);
        out += ", ";
        C(2);
        out += ")";
        break;
    case kOpMultiplyAdd:
    case kOpMultiplySubtract:
        // (A * C +/- B)
        out += "(";
        A(part);
        out += " * ";
        C(part);
        out += operation == kOpMultiplyAdd ? " + " : " - ";
        B(part);
        out += ")";
        break;
    case kOpDot3:
        // Both arguments are moved from 0..1 to a range around zero and the factor 4 restores the
        // scale: two inputs of (0.5, 0.5, 1.0) give 4 * 0.25 = 1. Alpha is taken from A, whereas
        // the RGBA form puts the dot product there as well.
        out += "vec4(vec3(4.0 * dot(";
        A(1);
        out += " - vec3(0.5), ";
        B(1);
        out += " - vec3(0.5))), ";
        A(2);
        out += ")";
        break;
    case kOpDot3RGBA:
        out += "vec4(4.0 * dot(";
        A(1);
        out += " - vec3(0.5), ";
        B(1);
        out += " - vec3(0.5)))";
        break;
    default:
    {
        // Operation byte 5 (a lerp without its third argument) lands here too.
        char message[64];
        std::snprintf(message, sizeof(message), "Error: Unsupported combiner operation %d\n", operation);
        ErrorString(message);
        // A constant of the right type keeps the statement valid, so the shader still compiles and
        // the unit yields white or full alpha before scaling.
        out += std::string(type) + "(1.0)";
        break;
    }
    }
    // The scale is the word's top byte. A scale of 1 emits nothing; a scale of 0 does emit a
    // factor and makes the result zero.
    if (scale != 1)
        out += " * float(" + Num(scale) + ".0)";
    out += ";\n";
}

namespace
{
struct FullOrder
{
    bool operator()(const FixedFunctionStateGLES20& a, const FixedFunctionStateGLES20& b) const
    {
        return FixedFunctionStateGLES20::LessFull(a, b);
    }
};
struct VertexOrder
{
    bool operator()(const FixedFunctionStateGLES20& a, const FixedFunctionStateGLES20& b) const
    {
        return FixedFunctionStateGLES20::LessVertex(a, b);
    }
};
struct FragmentOrder
{
    bool operator()(const FixedFunctionStateGLES20& a, const FixedFunctionStateGLES20& b) const
    {
        return FixedFunctionStateGLES20::LessFragment(a, b);
    }
};

// Process-wide: every device of the run shares the generated programs.
struct FixedFunctionCaches
{
    // Owns the programs and is keyed by the full state. Two states that differ just in
    // alphaTestFunc get two entries here and two fragment shaders, but share one vertex shader.
    std::map<FixedFunctionStateGLES20, std::unique_ptr<FixedFunctionProgramGLES20>, FullOrder> programs;
    std::map<FixedFunctionStateGLES20, GLuint, VertexOrder> vertexShaders;
    std::map<FixedFunctionStateGLES20, GLuint, FragmentOrder> fragmentShaders;
};

FixedFunctionCaches& GetCaches()
{
    static FixedFunctionCaches caches;
    return caches;
}

template <class Map>
GLuint FindOrCompileShader(Map& cache, const FixedFunctionStateGLES20& state, GLenum kind,
                           std::string (*generate)(const FixedFunctionStateGLES20&))
{
    // operator[] inserts 0 for a new key, so 0 means not created yet. The reference stays valid
    // because std::map does not move its elements.
    GLuint& shader = cache[state];
    if (shader != 0)
        return shader;
    shader = GL().CreateShader(kind);
    // The compile result is not checked: the shader name stays cached either way, so a text that
    // fails is not compiled again on each lookup.
    CompileGLSLShader(shader, generate(state));
    return shader;
}
} // namespace

// The returned pointer belongs to the cache and is valid until EmptyFixedFunctionCaches runs, so
// callers must neither delete it nor hold it past that point. A miss makes GL calls and needs a
// current context.
FixedFunctionProgramGLES20* GetFixedFunctionProgramGLES20(const FixedFunctionStateGLES20& state)
{
    FixedFunctionCaches& caches = GetCaches();
    const auto found = caches.programs.find(state);
    if (found != caches.programs.end())
        return found->second.get();
    const GLuint vertexShader =
        FindOrCompileShader(caches.vertexShaders, state, GL_VERTEX_SHADER, &GenerateVertexShaderGLES20);
    const GLuint fragmentShader =
        FindOrCompileShader(caches.fragmentShaders, state, GL_FRAGMENT_SHADER, &GenerateFragmentShaderGLES20);
    std::unique_ptr<FixedFunctionProgramGLES20> program = std::make_unique<FixedFunctionProgramGLES20>();
    program->Link(vertexShader, fragmentShader);
    // Taken before the move, which leaves program empty.
    FixedFunctionProgramGLES20* result = program.get();
    caches.programs.emplace(state, std::move(program));
    return result;
}

// Needs a current GL context for the deletions. Shaders can go before the programs, because GL
// keeps a deleted shader alive while it is attached to a program. Clearing the map destroys the
// program objects, so pointers handed out earlier become invalid.
void EmptyFixedFunctionCaches()
{
    FixedFunctionCaches& caches = GetCaches();
    for (const auto& entry : caches.vertexShaders)
        if (entry.second != 0)
            GL().DeleteShader(entry.second);
    for (const auto& entry : caches.fragmentShaders)
        if (entry.second != 0)
            GL().DeleteShader(entry.second);
    caches.programs.clear();
    caches.vertexShaders.clear();
    caches.fragmentShaders.clear();
}

FixedFunctionCacheSizesGLES20 GetFixedFunctionCacheSizesGLES20()
{
    // Counts map entries, so shaders that failed to compile and programs that failed to link are
    // included.
    const FixedFunctionCaches& caches = GetCaches();
    return {caches.programs.size(), caches.vertexShaders.size(), caches.fragmentShaders.size()};
}
