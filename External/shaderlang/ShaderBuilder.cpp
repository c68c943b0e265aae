/*
 * Turns shader text into the runtime shader. CreateShaderFromText parses first and builds only
 * from a tree without errors; the tree's Create functions then work downwards through subshaders,
 * passes, programs and subprograms. Each level makes its own runtime object and hands it to the
 * one above, while the property names used by ordinary passes are gathered upwards into their
 * subshader. A UsePass line takes its passes from another shader found by name, and one that adds
 * none costs the whole subshader.
 */
#include "External/shaderlang/ShaderBuilder.h"

#include "External/shaderlang/Library/intshader.h"
#include "External/shaderlang/Library/properties.h"
#include "External/shaderlang/Library/texenv.h"
#include "External/shaderlang/ParserShader.h"
#include "External/shaderlang/ShaderErrors.h"
#include "External/shaderlang/ShaderParser.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/GfxDevice/GpuProgramParamTable.h"
#include "Runtime/GfxDevice/GpuProgramSource.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Pass.h"
#include "Runtime/Shaders/Program.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderState.h"
#include "Runtime/Utilities/StringUtility.h"

#include <cstdint>
#include <string>
#include <utility>

namespace ShaderLang
{
namespace
{
// Longer shader names of a UsePass reference find no shader.
constexpr size_t kMaxUsePassShaderName = 255;

FastPropertyName PropertyName(const std::string& name)
{
    FastPropertyName id;
    id.Init(name.c_str());
    return id;
}

// The mask decides what is copied, not the source value: a target bound to an unknown source name
// holds -1 and still counts as bound.
void ConvertChannels(const ParserChannelAssigns& parsed, ChannelAssigns& channels)
{
    for (int target = 0; target < ParserChannelAssigns::kTargetCount; ++target)
        if (((parsed.targetMask >> target) & 1) != 0)
            channels.Bind(parsed.sources[target], target);
}

void RegisterValueParams(GpuProgramParamTable& table, const std::vector<ParserValueParam>& values,
                         const std::vector<ParserMatrixParam>& matrices)
{
    for (const ParserValueParam& value : values)
        table.AddVectorParam(value.index, value.components, value.name.c_str());
    for (const ParserMatrixParam& matrix : matrices)
        table.AddMatrixParam(matrix.index, matrix.name.c_str(), matrix.rows, 4);
}

// Adds the passes of the referenced shader's first subshader; false when none was added.
bool AddUsedPasses(const std::string& reference, SubShader& subShader, std::vector<int>& usedShaders,
                   ShaderErrors& errors)
{
    // The last slash splits the reference, because shader names may contain slashes themselves:
    // "Folder/Glow/BASE" means shader "Folder/Glow" and pass "BASE".
    const size_t slash = reference.rfind('/');
    // A slash at position 0 would leave an empty shader name, so it is reported like a missing
    // one.
    if (slash == std::string::npos || slash == 0)
    {
        errors.AddShaderError("UsePass: unable to separate shader/passname part in '" + reference + "'", -1, false,
                              false);
        return false;
    }
    // Unlike a reference that cannot be split, this case and the failures below return false
    // without recording a diagnostic.
    if (slash > kMaxUsePassShaderName)
        return false;
    const std::string shaderName = reference.substr(0, slash);
    const std::string passName = reference.substr(slash + 1);
    int instanceID = 0;
    const IntShader* shader = FindShaderLangShader(shaderName, &instanceID);
    if (shader == nullptr)
        return false;
    // The shader is noted as used as soon as it is found, even if no pass in it turns out to
    // match.
    usedShaders.push_back(instanceID);
    const SubShader* first = shader->GetSubShader(0);
    if (first == nullptr)
        return false;
    std::vector<Pass*> passes;
    first->CollectPassesNamed(passName, passes);
    for (Pass* pass : passes)
        subShader.AddPass(pass);
    return !passes.empty();
}
} // namespace

IntShader* CreateShaderFromText(const char* text, size_t length, std::unique_ptr<ParserShader>& parsed,
                                ShaderErrors& errors, int renderer)
{
    // Ordinary diagnostics of an earlier run have to go first, or HasErrors below would reject a
    // text that has since been corrected.
    errors.RemoveNonProgramErrors();
    parsed = ParseShaderText(text, length, renderer, errors);
    // Both tests are needed: a syntax error gives no tree, while mistakes such as a second program
    // of the same type are recorded but still leave one.
    if (parsed == nullptr || errors.HasErrors())
        return nullptr;
    IntShader* shader = parsed->CreateIntShader(errors);
    if (shader->GetSubShaderCount() == 0)
    {
        // This is a warning, so it does not change HasErrors, and a text that says Fallback Off
        // gets none. The parse tree stays with the caller although the shader is deleted.
        if (!parsed->fallbackOff)
            errors.AddShaderError("No subshaders can run on this graphics card", -1, true, false);
        delete shader;
        return nullptr;
    }
    return shader;
}

// Builds the shader in the order fallback name and dependencies, default property sheet,
// subshaders, and then resolves the fallback and the dependencies by name.
IntShader* ParserShader::CreateIntShader(ShaderErrors& errors) const
{
    IntShader* shader = new IntShader();
    // A shader naming itself as fallback gets a warning and no fallback. The empty check comes
    // first so that an unnamed shader without a fallback is not taken for that case.
    if (fallbackName.empty() || fallbackName != name)
        shader->SetFallbackName(fallbackName);
    else
        errors.AddShaderError(FormatString("can't fallback to the same shader name '%s'", name.c_str()), 0, true,
                              false);
    shader->GetDependencies() = dependencies;

    PropertySheet* sheet = new PropertySheet();
    for (const ParserProperty& property : properties)
    {
        const FastPropertyName id = PropertyName(property.name);
        switch (property.kind)
        {
        case ParserProperty::kColor:
            sheet->MarkAsColor(id);
            sheet->SetVector(id, property.values[0], property.values[1], property.values[2], property.values[3]);
            break;
        case ParserProperty::kVector:
            sheet->SetVector(id, property.values[0], property.values[1], property.values[2], property.values[3]);
            break;
        case ParserProperty::kFloat:
        case ParserProperty::kRange:
            // Only the default reaches the sheet; a range's minimum and maximum stay in values[1]
            // and values[2] of the parse tree.
            sheet->SetFloat(id, property.values[0]);
            break;
        case ParserProperty::kTexture:
        {
            // The entry has to exist before the environment is finished, because the scale and
            // offset pointer comes from it. The environment keeps that pointer and the one to the
            // sheet, and owns neither.
            PropertySheet::TexEntry& entry = sheet->GetOrCreateTexEntry(id);
            std::unique_ptr<TexEnv> texEnv = std::make_unique<TexEnv>(property.textureDefault);
            texEnv->SetOwner(sheet);
            texEnv->SetScaleOffsetValue(entry.scaleOffset);
            entry.texEnv = std::move(texEnv);
            break;
        }
        default:
            break;
        }
    }
    shader->SetDefaultProperties(sheet);

    for (const std::unique_ptr<ParserSubShader>& parsedSubShader : subShaders)
        shader->AddSubShader(parsedSubShader->CreateSubShader(shader->GetUsedShaders(), errors));

    shader->ResolveFallback();
    shader->ResolveDependencies();
    return shader;
}

// Builds the passes in text order. One UsePass that yields nothing deletes the half-built
// subshader and returns null, while shader IDs already added to usedShaders stay there.
SubShader* ParserSubShader::CreateSubShader(std::vector<int>& usedShaders, ShaderErrors& errors) const
{
    SubShader* subShader = new SubShader();
    subShader->ReservePasses(passes.size());
    for (const std::unique_ptr<ParserBasePass>& pass : passes)
    {
        switch (pass->kind)
        {
        case ParserBasePass::kUsePass:
            if (!AddUsedPasses(static_cast<const ParserUsePass&>(*pass).reference, *subShader, usedShaders, errors))
            {
                delete subShader;
                return nullptr;
            }
            break;
        case ParserBasePass::kGrabPass:
            subShader->AddPass(static_cast<const ParserGrabPass&>(*pass).CreatePass());
            break;
        default:
            subShader->AddPass(
                static_cast<const ParserPass&>(*pass).CreatePass(errors, subShader->GetUsedProperties()));
            break;
        }
    }
    subShader->GetTags() = tags;
    subShader->SetLOD(lod);
    return subShader;
}

Pass* ParserGrabPass::CreatePass() const
{
    Pass* pass = new Pass(Pass::kGrabPass);
    pass->SetName(name);
    pass->GetTags() = tags;
    // Without a texture name the pass is left as constructed, which stands for the default grab
    // texture.
    if (!textureName.empty())
        pass->SetGrabTextureName(PropertyName(textureName).index);
    return pass;
}

// Render state, programs and texture stages are filled in that order. Property names collect in
// the pass's own list first and are merged into usedProperties at the end, when the list is
// complete.
Pass* ParserPass::CreatePass(ShaderErrors& errors, std::vector<int>& usedProperties) const
{
    Pass* pass = new Pass(Pass::kNormalPass);
    std::vector<int>& passProperties = pass->GetUsedProperties();
    Pass::BuildRenderState(pass->GetState(), state, passProperties);
    ConvertChannels(state.channels, pass->GetChannelAssigns());
    pass->GetTags() = state.tags;
    pass->SetName(state.name);

    // The slot number also indexes programs, which has three elements, so kProgramSlotCount must
    // not exceed 3.
    for (int slot = 0; slot < ShaderState::kProgramSlotCount; ++slot)
    {
        if (programs[slot] == nullptr)
            continue;
        // CreateProgram hands over a reference that belongs to this function. It is dropped only
        // after the program has been attached and its channels added, the last uses of the pointer
        // here.
        Program* program = programs[slot]->CreateProgram(errors);
        pass->AddProgramChannels(pass->GetState().AttachProgram(slot, program));
        program->Release();
    }

    std::vector<TextureStage> stages(textureStages.size());
    for (size_t i = 0; i < textureStages.size(); ++i)
    {
        const ParserTextureStage& parsed = textureStages[i];
        TextureStage& stage = stages[i];
        stage.textureName = parsed.textureName;
        stage.matrixName = parsed.matrixName;
        CollectPropertyName(parsed.matrixName, passProperties);
        stage.colorCombiner = parsed.colorCombiner;
        stage.alphaCombiner = parsed.alphaCombiner;
        // Stages without a constant colour keep the default and contribute no colour property
        // names.
        if (parsed.hasConstantColor)
        {
            stage.constantColor = ResolveVectorVal(parsed.constantColor);
            stage.hasConstantColor = true;
            CollectVectorValNames(stage.constantColor, passProperties);
        }
    }
    pass->SetTextureStages(std::move(stages));
    for (int name : passProperties)
        CollectPropertyName(name, usedProperties);
    return pass;
}

// Adds one entry for each parsed subprogram in text order, including those for which
// CreateSubProgram returns null. A block whose subprograms were dropped while parsing gives an
// empty program.
Program* ParserProgram::CreateProgram(ShaderErrors& errors) const
{
    Program* program = new Program(static_cast<int>(subPrograms.size()));
    for (const std::unique_ptr<ParserSubProgram>& parsed : subPrograms)
    {
        // The upper word must be widened before the shift, since shifting a 32-bit value by 32 is
        // undefined. Keyword index 40 is bit 8 of keywordMask[1] and becomes bit 40 here.
        const uint64_t mask = uint64_t(parsed->keywordMask[0]) | (uint64_t(parsed->keywordMask[1]) << 32);
        program->AddSubProgram(parsed->CreateSubProgram(errors), ShaderKeywordSet(mask));
    }
    return program;
}

SubProgram* ParserSubProgram::CreateSubProgram(ShaderErrors& errors) const
{
    if (!IsGpuProgramSourceSupported(source))
        return nullptr;
    SubProgram* subProgram = new SubProgram(source, errors);
    ChannelAssigns& subChannels = subProgram->GetChannels();
    // Channels the new subprogram already has win over the Bind lines of the text. If neither
    // gives a target, source 0 (VERTEX) is bound to target 1 (vertex), so the map does not stay
    // empty.
    if (subChannels.GetTargetMap() == 0)
    {
        ConvertChannels(channels, subChannels);
        if (subChannels.GetTargetMap() == 0)
            subChannels.Bind(0, 1);
    }

    GpuProgramParamTable& table = subProgram->GetParams(0);
    RegisterValueParams(table, valueParams, matrixParams);
    if (!constantBuffers.empty())
        RegisterValueParams(table, constantBuffers.front().valueParams, constantBuffers.front().matrixParams);
    for (const ParserTextureParam& texture : textureParams)
        table.AddTextureParam(texture.index, texture.name.c_str(), texture.dimension);

    // The test compares the number of declared textures with the device limit, not their indices:
    // with 8 units, a ninth SetTexture line marks the subprogram as not supported.
    if (subProgram->GetGpuProgram() != nullptr &&
        static_cast<int>(textureParams.size()) > GetGraphicsCaps().maxTexImageUnits)
        subProgram->MarkNotSupported();
    return subProgram;
}
} // namespace ShaderLang
