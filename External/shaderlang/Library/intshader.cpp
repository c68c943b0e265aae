/*
 * Builds a shader's run-time form from its subshaders and passes, and decides which subshader
 * serves each render path. ResolveFallback comes first, as it appends subshaders that
 * ResolveDependencies then tests for support and prunes; PostLoad comes last, because the choices
 * it stores are indices into the pruned list. The order of the subshaders is their priority, as
 * the first that fits wins. A shader owns its subshaders outright, while passes are reference
 * counted and may be shared between copies of a subshader.
 */
#include "External/shaderlang/Library/intshader.h"

#include "External/shaderlang/Library/ShaderLibrary.h"
#include "External/shaderlang/Library/properties.h"
#include "External/shaderlang/ShaderParser.h"
#include "External/shaderlang/ShaderTags.h"
#include "Runtime/Shaders/Pass.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <climits>
#include <cstdint>
#include <cstring>

namespace ShaderLang
{
namespace
{
const char* const kIntShaderSourceFile = "intshader";
constexpr int kUndefinedQueueLine = 188;

struct QueueName
{
    const char* name;
    int value;
};
constexpr QueueName kQueueNames[] = {
    {"BACKGROUND", 1000}, {"GEOMETRY", 2000}, {"ALPHATEST", 2450}, {"TRANSPARENT", 3000}, {"OVERLAY", 4000},
};

std::string LightModeTagText(const Pass& pass)
{
    const std::map<int, int>& tags = pass.GetTags();
    const std::map<int, int>::const_iterator it = tags.find(GetTagID("LIGHTMODE"));
    return it != tags.end() ? GetTagName(it->second) : std::string();
}

// Optional sign and decimal digits at the start of text; false when no digit follows.
bool ParseSaturatedInteger(const char* text, int64_t& value)
{
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    if (*text < '0' || *text > '9')
        return false;
    int64_t magnitude = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
    {
        magnitude = magnitude * 10 + (*text - '0');
        // Capped at 2147483648 after each digit, so a long run of digits can't overflow 64 bits
        // and -2147483648 still comes out exact. A positive value is cut to 2147483647 below.
        if (magnitude > static_cast<int64_t>(INT_MAX) + 1)
            magnitude = static_cast<int64_t>(INT_MAX) + 1;
    }
    value = negative ? -magnitude : magnitude;
    if (value > INT_MAX)
        value = INT_MAX;
    return true;
}
} // namespace

// Case is ignored, and queue is written only on success. "Geometry+10" gives 2000 + 10 = 2010 and
// "Transparent-1" gives 2999. "Geometry10" is read as 2010 too, since the sign is optional, and
// text after the digits is ignored.
bool ParseQueueValue(const std::string& text, int& queue)
{
    std::string upper = text;
    for (char& c : upper)
        c = ToUpper(c);
    for (const QueueName& entry : kQueueNames)
    {
        const size_t length = std::strlen(entry.name);
        if (upper.compare(0, length, entry.name) != 0)
            continue;
        if (upper.size() == length)
        {
            queue = entry.value;
            return true;
        }
        int64_t offset = 0;
        if (!ParseSaturatedInteger(upper.c_str() + length, offset))
            continue;
        // Added in 64 bits: 4000 + 2147483647 would overflow an int, and is cut to 2147483647.
        int64_t sum = entry.value + offset;
        if (sum > INT_MAX)
            sum = INT_MAX;
        if (sum < INT_MIN)
            sum = INT_MIN;
        queue = static_cast<int>(sum);
        return true;
    }
    return false;
}

// Shares the passes and takes a reference on each. The valid count starts again from the full
// list, as IsSupported run on the copy subtracts for itself. The render path fields are not
// copied; ComputeRenderPaths fills them.
SubShader::SubShader(const SubShader& other)
    : m_Passes(other.m_Passes),
      m_ValidPassCount(static_cast<int>(other.m_Passes.size())),
      m_Tags(other.m_Tags),
      m_UsedChannels(other.m_UsedChannels),
      m_LOD(other.m_LOD),
      m_UsedProperties(other.m_UsedProperties)
{
    for (Pass* pass : m_Passes)
        pass->Retain();
}

SubShader::~SubShader()
{
    for (Pass* pass : m_Passes)
        pass->Release();
}

// Takes over the caller's reference: there is no Retain here, though the destructor releases each
// pass.
void SubShader::AddPass(Pass* pass)
{
    if (pass == nullptr)
        return;
    m_Passes.push_back(pass);
    ++m_ValidPassCount;
}

int SubShader::GetTag(int tagID) const
{
    const std::map<int, int>::const_iterator it = m_Tags.find(tagID);
    return it != m_Tags.end() ? it->second : -1;
}

// Besides answering, this edits the pass list and the valid count, so it has to run just once for
// a subshader: a second run would subtract the unsupported shadow passes again, as they stay in
// the list.
bool SubShader::IsSupported(const PropertySheet* sheet)
{
    for (size_t i = 0; i < m_Passes.size();)
    {
        Pass* pass = m_Passes[i];
        if (pass->IsSupported(sheet))
        {
            ++i;
            continue;
        }
        const std::string lightMode = LightModeTagText(*pass);
        if (CompareIgnoreCase(lightMode, "SHADOWCASTER") == 0 || CompareIgnoreCase(lightMode, "SHADOWCOLLECTOR") == 0)
        {
            // An unsupported shadow pass doesn't rule out the subshader. It stays in the list but
            // leaves the count: three passes with one such give a list of 3 and a count of 2.
            --m_ValidPassCount;
            ++i;
            continue;
        }
        if (lightMode == "VertexLMRGBM")
        {
            // This pass is dropped entirely. The erase moves the next pass into slot i, so i isn't
            // advanced.
            pass->Release();
            m_Passes.erase(m_Passes.begin() + static_cast<std::ptrdiff_t>(i));
            --m_ValidPassCount;
            continue;
        }
        return false;
    }
    return true;
}

void SubShader::ComputeRenderPaths()
{
    m_RenderPathMask = 0;
    m_HasForwardAdd = 0;
    m_ForwardAddShadows = 0;
    bool hasAlways = false;
    for (Pass* pass : m_Passes)
    {
        switch (pass->ComputeLightMode())
        {
        case kLightModeVertex:
            m_RenderPathMask |= 1 << kRenderPathVertexLit;
            break;
        case kLightModeVertexLM:
        case kLightModeVertexLMRGBM:
            m_RenderPathMask |= 1 << kRenderPathVertexLitLightmaps;
            break;
        case kLightModeForwardBase:
            m_RenderPathMask |= 1 << kRenderPathForward;
            break;
        case kLightModePrePassBase:
        case kLightModePrePassFinal:
            m_RenderPathMask |= 1 << kRenderPathDeferred;
            break;
        case kLightModeForwardAdd:
            m_HasForwardAdd = 1;
            if (pass->GetState().HasShadowVariants())
                m_ForwardAddShadows = 1;
            break;
        case kLightModeAlways:
            hasAlways = true;
            break;
        default:
            break;
        }
    }
    // Passes of the always mode count only when no other pass set a bit; beside a vertex pass, for
    // instance, they add nothing.
    if (m_RenderPathMask == 0 && hasAlways)
        m_RenderPathMask = (1 << kRenderPathVertexLit) | (1 << kRenderPathForward);
}

void SubShader::ComputeChannels(const PropertySheet* sheet)
{
    m_UsedChannels = 0;
    for (Pass* pass : m_Passes)
        m_UsedChannels |= pass->GetChannels(sheet);
}

void SubShader::CollectPassesNamed(const std::string& name, std::vector<Pass*>& out) const
{
    for (Pass* pass : m_Passes)
    {
        if (pass->GetName() != name)
            continue;
        // Each pass handed out carries its own reference, which the caller must release or pass
        // on, for example to AddPass.
        pass->Retain();
        out.push_back(pass);
    }
}

IntShader::IntShader() = default;

IntShader::~IntShader()
{
    if (m_DefaultProperties != nullptr)
        m_DefaultProperties->Release();
    for (SubShader* subShader : m_SubShaders)
        delete subShader;
}

void IntShader::AddSubShader(SubShader* subShader)
{
    if (subShader != nullptr)
        m_SubShaders.push_back(subShader);
}

void IntShader::SetDefaultProperties(PropertySheet* sheet)
{
    if (m_DefaultProperties != nullptr)
        m_DefaultProperties->Release();
    m_DefaultProperties = sheet;
}

void IntShader::ResolveFallback()
{
    if (m_FallbackName.empty())
        return;
    int instanceID = 0;
    const IntShader* fallback = FindShaderLangShader(m_FallbackName, &instanceID);
    if (fallback == nullptr)
    {
        ConsolePrintf("Shader '%s': fallback shader '%s' not found\n", CurrentShaderName.c_str(),
                      m_FallbackName.c_str());
        return;
    }
    m_SubShaders.reserve(m_SubShaders.size() + fallback->m_SubShaders.size());
    // Copied, because each shader deletes its own subshaders and prunes their passes. The copies
    // go after the shader's own, which therefore win wherever they fit.
    for (const SubShader* subShader : fallback->m_SubShaders)
        m_SubShaders.push_back(new SubShader(*subShader));
    m_UsedShaders.push_back(instanceID);
}

void IntShader::ResolveDependencies()
{
    for (const std::pair<std::string, std::string>& dependency : m_Dependencies)
    {
        int instanceID = 0;
        if (FindShaderLangShader(dependency.second, &instanceID) != nullptr)
            m_UsedShaders.push_back(instanceID);
        else
            ConsolePrintf("Shader '%s': dependency '%s' shader '%s' not found\n", CurrentShaderName.c_str(),
                          dependency.first.c_str(), dependency.second.c_str());
    }
    // Runs from the back, so that an erase shifts just the entries already tested.
    for (size_t i = m_SubShaders.size(); i-- > 0;)
    {
        if (m_SubShaders[i]->IsSupported(m_DefaultProperties))
            continue;
        delete m_SubShaders[i];
        m_SubShaders.erase(m_SubShaders.begin() + static_cast<std::ptrdiff_t>(i));
    }
    for (SubShader* subShader : m_SubShaders)
        subShader->ComputeChannels(m_DefaultProperties);
}

void IntShader::PostLoad()
{
    for (SubShader* subShader : m_SubShaders)
        subShader->ComputeRenderPaths();

    const int limit = m_MaximumLOD != -1 ? m_MaximumLOD : GetGlobalMaximumLOD();
    for (int path = 0; path < kRenderPathCount; ++path)
    {
        int choice = -1;
        for (size_t i = 0; i < m_SubShaders.size(); ++i)
        {
            const SubShader& subShader = *m_SubShaders[i];
            if (subShader.GetLOD() <= limit && ((subShader.GetRenderPathMask() >> path) & 1) != 0)
            {
                choice = static_cast<int>(i);
                break;
            }
        }
        // Forward and deferred only when no earlier subshader already serves an earlier path.
        if (path != kRenderPathVertexLitLightmaps)
            for (int earlier = 0; earlier < path; ++earlier)
                if (m_RenderPathChoice[earlier] != -1 && m_RenderPathChoice[earlier] < choice)
                    choice = -1;
        // The loop above reads choices stored by this same run. If an earlier path took subshader
        // 0 and this path found 1, the result is -1; if the earlier path took 1 and this one found
        // 0, the 0 stays.
        m_RenderPathChoice[path] = choice;
    }

    // With no subshader left, the path choices are all -1, and the queue and projector setting
    // keep their former values.
    if (m_SubShaders.empty())
        return;
    // Queue and projector setting come from the first subshader in the list, whichever ones the
    // paths chose.
    const SubShader& first = *m_SubShaders.front();
    m_Queue = kDefaultQueue;
    const int queueTag = first.GetTag(GetTagID("QUEUE"));
    if (queueTag != -1)
    {
        const std::string text = GetTagName(queueTag);
        int queue = kDefaultQueue;
        if (ParseQueueValue(text, queue))
            m_Queue = queue;
        else
            LogMessageString("Undefined Queue: '" + text + "'", 0, kIntShaderSourceFile, kUndefinedQueueLine,
                             kLogModeError);
    }
    const int ignoreProjector = first.GetTag(GetTagID("IGNOREPROJECTOR"));
    // Compared by text so that a lookup never interns a new tag word.
    m_IgnoreProjector = ignoreProjector != -1 && CompareIgnoreCase(GetTagName(ignoreProjector), "true") == 0;
}

// Reruns PostLoad, since the limit decides the choices. A value of -1 returns to the global limit.
void IntShader::SetMaximumLOD(int lod)
{
    if (lod == m_MaximumLOD)
        return;
    m_MaximumLOD = lod;
    PostLoad();
}

PropertySheet* IntShader::CreatePropertySheet() const
{
    return m_DefaultProperties != nullptr ? new PropertySheet(*m_DefaultProperties) : new PropertySheet();
}

int IntShader::GetTag(int tagID, bool currentSubShaderOnly) const
{
    if (currentSubShaderOnly)
        return m_SubShaders.empty() ? -1 : m_SubShaders.front()->GetTag(tagID);
    for (const SubShader* subShader : m_SubShaders)
    {
        const int value = subShader->GetTag(tagID);
        if (value != -1)
            return value;
    }
    return -1;
}

// A valueID of -1 finds the first subshader without the tag, since SubShader::GetTag returns -1
// for it.
int IntShader::FindSubShaderWithTag(int tagID, int valueID) const
{
    for (size_t i = 0; i < m_SubShaders.size(); ++i)
        if (m_SubShaders[i]->GetTag(tagID) == valueID)
            return static_cast<int>(i);
    return -1;
}

// The match is exact, case included, and the first entry wins among duplicates. The pointer leads
// into the shader's own list and holds while that list is unchanged.
const std::string* IntShader::GetDependency(const std::string& name) const
{
    for (const std::pair<std::string, std::string>& dependency : m_Dependencies)
        if (dependency.first == name)
            return &dependency.second;
    return nullptr;
}
} // namespace ShaderLang
