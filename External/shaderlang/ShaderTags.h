#pragma once

#include <string>

namespace ShaderLang
{
// Tag words of shader text as small integers, compared without regard to letter case. IDs are
// handed out in order of first use and stay fixed until CleanupShaderTags.
int GetTagID(const std::string& word);
// The word as first spelled, or "<unknown tag>".
std::string GetTagName(int id);
void CleanupShaderTags();
} // namespace ShaderLang
