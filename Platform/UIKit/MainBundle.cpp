/*
 * Holds the path and property list of one main bundle for the whole process and answers lookups in
 * them. OpenMainBundle reads Info.plist into a string, ParseInfoPlist walks it with a PlistReader
 * one tag at a time, and SetMainBundle stores the result. The readers lock the shared state and
 * return copies, so a result stays valid after the bundle is replaced; two calls in a row may see
 * different bundles.
 */
#include "Platform/UIKit/MainBundle.h"

#include "Runtime/Utilities/LogAssert.h"

#include <sys/stat.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <utility>

namespace
{
struct BundleState
{
    std::mutex mutex;
    std::string path;
    InfoDictionary info;
};

BundleState& GetBundleState()
{
    static BundleState state;
    return state;
}
} // namespace

void SetMainBundle(const std::string& bundlePath, const InfoDictionary& info)
{
    BundleState& state = GetBundleState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.path = bundlePath;
    state.info = info;
}

std::string GetMainBundlePath()
{
    BundleState& state = GetBundleState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.path;
}

InfoDictionary GetMainBundleInfoDictionary()
{
    BundleState& state = GetBundleState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.info;
}

bool GetInfoPlistString(const std::string& key, std::string& value)
{
    BundleState& state = GetBundleState();
    std::lock_guard<std::mutex> lock(state.mutex);
    auto found = state.info.find(key);
    // value keeps its former content on failure, so a caller may set a default first.
    if (found == state.info.end() || found->second.isArray)
        return false;
    value = found->second.string;
    return true;
}

std::vector<std::string> GetInfoPlistArray(const std::string& key)
{
    BundleState& state = GetBundleState();
    std::lock_guard<std::mutex> lock(state.mutex);
    auto found = state.info.find(key);
    if (found == state.info.end() || !found->second.isArray)
        return {};
    return found->second.array;
}

namespace
{
// A forward-only reader over text it holds by reference, so the text must outlive it. m_Pos never
// goes past the end, which compare needs: it throws for a start beyond the size.
class PlistReader
{
public:
    explicit PlistReader(const std::string& text) : m_Text(text) {}

    void SkipSpaceAndComments()
    {
        for (;;)
        {
            while (m_Pos < m_Text.size() && std::isspace(static_cast<unsigned char>(m_Text[m_Pos])))
                ++m_Pos;
            // Comments must be tested before the plain "<!" of a DOCTYPE: in "<!-- a > b -->" the
            // shorter test would stop at the first '>' and leave " b -->" to be read as content.
            if (m_Text.compare(m_Pos, 2, "<?") == 0)
                SkipPast("?>");
            else if (m_Text.compare(m_Pos, 4, "<!--") == 0)
                SkipPast("-->");
            else if (m_Text.compare(m_Pos, 2, "<!") == 0)
                SkipPast(">");
            else
                return;
        }
    }
    // The next tag's name ("dict", "/dict", "true/"), or empty when none follows.
    std::string NextTag()
    {
        SkipSpaceAndComments();
        if (m_Pos >= m_Text.size() || m_Text[m_Pos] != '<')
            return std::string();
        const size_t end = m_Text.find('>', m_Pos);
        if (end == std::string::npos)
            return std::string();
        std::string tag = m_Text.substr(m_Pos + 1, end - m_Pos - 1);
        m_Pos = end + 1;
        // Drops attributes but keeps the slash of a self-closing tag: a plist tag with a version
        // attribute becomes "plist", and "true /" becomes "true/".
        const size_t space = tag.find_first_of(" \t\r\n");
        if (space != std::string::npos)
        {
            const bool selfClosing = !tag.empty() && tag.back() == '/';
            tag = tag.substr(0, space) + (selfClosing ? "/" : "");
        }
        return tag;
    }
    // The text up to the closing tag of name, entities decoded; false when it does not close.
    bool Text(const std::string& name, std::string& value)
    {
        const std::string closing = "</" + name + ">";
        const size_t end = m_Text.find(closing, m_Pos);
        if (end == std::string::npos)
            return false;
        value = Decode(m_Text.substr(m_Pos, end - m_Pos));
        m_Pos = end + closing.size();
        return true;
    }

private:
    void SkipPast(const char* marker)
    {
        const size_t end = m_Text.find(marker, m_Pos);
        // A marker that never comes moves to the end, so the next tag is empty and the parse fails
        // instead of looping.
        m_Pos = end == std::string::npos ? m_Text.size() : end + std::strlen(marker);
    }
    static std::string Decode(const std::string& text)
    {
        static const std::pair<const char*, char> kEntities[] = {
            {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
        std::string out;
        // One pass, so decoded output is not decoded again: "&amp;lt;" gives "&lt;", not "<".
        // Unlisted entities are copied unchanged.
        for (size_t i = 0; i < text.size();)
        {
            bool replaced = false;
            if (text[i] == '&')
            {
                for (const auto& [entity, character] : kEntities)
                {
                    if (text.compare(i, std::strlen(entity), entity) == 0)
                    {
                        out += character;
                        i += std::strlen(entity);
                        replaced = true;
                        break;
                    }
                }
            }
            if (!replaced)
                out += text[i++];
        }
        return out;
    }

    const std::string& m_Text;
    size_t m_Pos = 0;
};

// A scalar value whose opening tag was read.
bool ReadScalar(PlistReader& reader, const std::string& tag, std::string& value)
{
    if (tag == "true/" || tag == "false/")
    {
        value = tag == "true/" ? "true" : "false";
        return true;
    }
    // An empty string written as one tag has no closing tag; passing it to Text would swallow
    // everything up to the end of some later string.
    if (tag == "string/")
    {
        value.clear();
        return true;
    }
    if (tag == "string" || tag == "integer" || tag == "real")
        return reader.Text(tag, value);
    return false;
}
} // namespace

bool ParseInfoPlist(const std::string& text, InfoDictionary& info, std::string& error)
{
    PlistReader reader(text);
    std::string tag = reader.NextTag();
    if (tag == "plist")
        tag = reader.NextTag();
    if (tag != "dict")
    {
        error = "the property list has no top dictionary";
        return false;
    }
    InfoDictionary parsed;
    // A text cut short gives an empty tag, which is not "key", so the loop always ends. What
    // follows the end of the top dictionary is not read.
    for (;;)
    {
        tag = reader.NextTag();
        if (tag == "/dict")
            break;
        std::string key;
        if (tag != "key" || !reader.Text("key", key))
        {
            error = "a dictionary entry does not start with a key";
            return false;
        }
        InfoPlistValue value;
        tag = reader.NextTag();
        if (tag == "array" || tag == "array/")
        {
            value.isArray = true;
            // An empty array written as one tag has no closing tag, so the loop starts with
            // "/array" and runs zero times.
            for (tag = tag == "array/" ? "/array" : reader.NextTag(); tag != "/array"; tag = reader.NextTag())
            {
                std::string item;
                if (!ReadScalar(reader, tag, item))
                {
                    error = "the array of \"" + key + "\" holds a value that is not a string";
                    return false;
                }
                value.array.push_back(item);
            }
        }
        else if (!ReadScalar(reader, tag, value.string))
        {
            error = "the value of \"" + key + "\" is neither a string nor an array of strings";
            return false;
        }
        // A key that appears twice keeps its last value.
        parsed[key] = value;
    }
    info = std::move(parsed);
    return true;
}

void OpenMainBundle(const std::string& bundlePath)
{
    InfoDictionary info;
    const std::string path = bundlePath + "/Info.plist";
    std::ifstream file(path, std::ios::binary);
    if (file)
    {
        std::ostringstream text;
        text << file.rdbuf();
        std::string error;
        if (file.bad() || !ParseInfoPlist(text.str(), info, error))
        {
            // error is empty only when the read failed, since ParseInfoPlist sets a reason each
            // time it returns false.
            ErrorString(("Could not read " + path + ": " + (error.empty() ? "read error" : error)).c_str());
            info.clear();
        }
    }
    // Runs whether or not the file was read, so the bundle path is set and image lookup works even
    // without a usable dictionary.
    SetMainBundle(bundlePath, info);
}

// Asks the file system on each call and accepts only a regular file, so a folder called "icon.png"
// does not count for "icon".
std::string FindBundleImage(const std::string& name)
{
    if (name.empty())
        return std::string();
    const std::string path = GetMainBundlePath() + "/" + name + ".png";
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) ? path : std::string();
}
