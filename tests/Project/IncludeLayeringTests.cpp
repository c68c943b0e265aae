#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "TestSupport/TestPaths.h"

// The base of the runtime sits at the bottom with the platform layers beside it: the base includes only
// the base and the platform layers, and a platform layer only other platform layers and the base, so that
// a platform layer stays the one place to swap for a real device service.
namespace
{
namespace fs = std::filesystem;

const std::regex kProjectInclude(R"re(^\s*#\s*include\s*"((Classes|Runtime|Platform|PlatformDependent|External|api|game|tools|tests)/[^"]*)")re");
const std::regex kBaseHeader(R"(^Runtime/(Utilities|Threads|Math|Allocator)/)");

struct LayerRule
{
    const char* folder;
    bool allowsPlatform;
};

bool IsSource(const fs::path& path)
{
    const std::string ext = path.extension().string();
    return ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".c" || ext == ".inl";
}

std::vector<std::string> BrokenIncludes(const fs::path& root, const LayerRule& rule)
{
    std::vector<std::string> broken;
    for (const auto& entry : fs::recursive_directory_iterator(root / rule.folder))
    {
        if (!entry.is_regular_file() || !IsSource(entry.path()))
            continue;
        std::ifstream in(entry.path());
        std::string line;
        int number = 0;
        while (std::getline(in, line))
        {
            ++number;
            std::smatch match;
            if (!std::regex_search(line, match, kProjectInclude))
                continue;
            const std::string target = match[1].str();
            const bool allowed = std::regex_search(target, kBaseHeader) ||
                                 (rule.allowsPlatform && target.rfind("Platform/", 0) == 0);
            if (!allowed)
                broken.push_back(fs::relative(entry.path(), root).string() + ":" + std::to_string(number) +
                                 " includes \"" + target + "\"");
        }
    }
    return broken;
}
} // namespace

TEST(IncludeLayering, TheBaseAndThePlatformLayersIncludeNothingAboveThem)
{
    const fs::path root = TovakTestPaths::SourceDir();
    const LayerRule rules[] = {
        {"Runtime/Utilities", true}, {"Runtime/Threads", true}, {"Runtime/Math", true},
        {"Runtime/Allocator", true}, {"Platform", true},
    };
    for (const LayerRule& rule : rules)
    {
        ASSERT_TRUE(fs::is_directory(root / rule.folder)) << rule.folder;
        for (const std::string& broken : BrokenIncludes(root, rule))
            ADD_FAILURE() << broken;
    }
}
