/*
 * Checks documentation links by reading the Markdown as plain text with regular expressions.
 * BrokenLinks takes the targets from a page, resolves them against that page's folder and compares
 * fragments with the names that Anchors builds from the target's headings. HeadingAnchor decides
 * those names, so it has a table test of its own: an error there would report good links as
 * broken.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport/TestPaths.h"

// Every relative link of the README and the docs pages points at a file that exists and, with a
// fragment, at one of that page's headings (named as Markdown renderers name them).
namespace
{
namespace fs = std::filesystem;

// A file that cannot be opened gives an empty text and no error, so callers check that it exists.
std::string ReadText(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Lower case; letters, digits, spaces, '-' and '_' kept (bytes of non-ASCII letters too); spaces to '-'.
std::string HeadingAnchor(const std::string& heading)
{
    std::string anchor;
    // The bytes are read as unsigned because isalnum is undefined for negative values and the test
    // against 0x80 could never be true for them.
    for (unsigned char c : heading)
    {
        if (std::isalnum(c) || c == '-' || c == '_' || c >= 0x80)
            anchor += static_cast<char>(std::tolower(c));
        else if (c == ' ')
            anchor += '-';
    }
    return anchor;
}

std::set<std::string> Anchors(const fs::path& page)
{
    std::set<std::string> anchors;
    std::map<std::string, int> seen;
    std::istringstream lines(ReadText(page));
    std::string line;
    bool fenced = false;
    // The lazy group leaves closing hashes out, so "## Usage ##" yields "Usage".
    static const std::regex heading(R"re(^#{1,6}\s+(.*?)\s*#*\s*$)re");
    while (std::getline(lines, line))
    {
        // Inside a fence, a shell comment such as "# build" would otherwise count as a heading.
        if (line.rfind("```", 0) == 0)
            fenced = !fenced;
        std::smatch match;
        if (fenced || !std::regex_match(line, match, heading))
            continue;
        const std::string base = HeadingAnchor(match[1].str());
        // Repeated headings are numbered from the second on: three called Usage give usage,
        // usage-1 and usage-2.
        const int count = seen[base]++;
        anchors.insert(count == 0 ? base : base + "-" + std::to_string(count));
    }
    return anchors;
}

std::vector<std::string> BrokenLinks(const fs::path& root, const fs::path& page)
{
    std::vector<std::string> broken;
    const std::string text = ReadText(page);
    // Inline links and images: ](target) or ](target "title"); code spans are left out.
    static const std::regex code(R"re(`[^`\n]*`)re");
    const std::string prose = std::regex_replace(text, code, "");
    static const std::regex link(R"re(\]\(\s*<?([^)\s>]*)>?(?:\s+"[^"]*")?\s*\))re");
    for (std::sregex_iterator it(prose.begin(), prose.end(), link), end; it != end; ++it)
    {
        const std::string target = (*it)[1].str();
        // Targets with a scheme are skipped, so the test needs no network.
        if (target.empty() || target.find("://") != std::string::npos || target.rfind("mailto:", 0) == 0)
            continue;
        const size_t hash = target.find('#');
        // Without a hash, the position is npos and substr returns the whole target. For "#setup"
        // the file part is empty and the page itself is searched.
        const std::string file = target.substr(0, hash);
        const std::string fragment = hash == std::string::npos ? "" : target.substr(hash + 1);
        const fs::path resolved = file.empty() ? page : (page.parent_path() / file).lexically_normal();
        const std::string where = fs::relative(page, root).string() + ": (" + target + ")";
        if (!fs::exists(resolved))
        {
            broken.push_back(where + " names no file");
            continue;
        }
        // Only Markdown targets have headings to compare; a fragment on another file type is
        // accepted.
        if (!fragment.empty() && resolved.extension() == ".md" && Anchors(resolved).count(fragment) == 0)
            broken.push_back(where + " names no heading of " + fs::relative(resolved, root).string());
    }
    return broken;
}
} // namespace

TEST(DocLinks, EveryRelativeLinkOfTheReadmeAndTheDocsResolves)
{
    const fs::path root = TovakTestPaths::SourceDir();
    std::vector<fs::path> pages = {root / "README.md"};
    // Only pages directly in docs are gathered, not those in its subfolders.
    if (fs::is_directory(root / "docs"))
        for (const auto& entry : fs::directory_iterator(root / "docs"))
            if (entry.path().extension() == ".md")
                pages.push_back(entry.path());
    for (const fs::path& page : pages)
    {
        ASSERT_TRUE(fs::exists(page)) << page;
        for (const std::string& broken : BrokenLinks(root, page))
            ADD_FAILURE() << broken;
    }
}

TEST(DocLinks, HeadingsAreNamedAsRenderersNameThem)
{
    // Punctuation vanishes without leaving a dash, so "content/scenes/" becomes "contentscenes",
    // while the hyphen in "unit-upgrade" stays.
    const struct
    {
        const char* heading;
        const char* anchor;
    } cases[] = {
        {"Store and ad answers", "store-and-ad-answers"},
        {"Scene descriptions (`content/scenes/`)", "scene-descriptions-contentscenes"},
        {"Sandbox, preferences and environment", "sandbox-preferences-and-environment"},
        {"`TovakNetPeer`", "tovaknetpeer"},
        {"Leader, recruitment, movement and unit-upgrade panels", "leader-recruitment-movement-and-unit-upgrade-panels"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HeadingAnchor(c.heading), c.anchor) << c.heading;
}
