/*
 * Reads a line-based text that makes the host's GL driver look like a weaker or different device,
 * and applies it to driver answers. Parse cuts the text into lines, ParseLine turns each into
 * settings for ES 1.1, ES 2.0 or both, and the filter and cap methods later consult the settings
 * of the API they are given. Settings accumulate over several Parse calls, starting with the
 * built-in text. A text with a bad line is rejected as a whole.
 */
#include "Platform/GLES/GLDeviceProfile.h"

#include "Runtime/Utilities/LogAssert.h"

#include <GLES/gl.h>
#include <GLES/glext.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

namespace
{
// Shared by all profiles. While it is null, set-capability lines are accepted with any field name
// and integer. The built-in text has no such line, so a profile can be constructed before a check
// is installed.
GLDeviceProfile::CapabilityFieldCheck s_CapabilityFieldCheck = nullptr;

// Measured on the host's ES 1.1 driver: the VAO entry points fail with GL_INVALID_OPERATION,
// and DXT1 uploads fail with GL_INVALID_ENUM although the format is listed.
const char kBuiltinProfile[] = "es1 hide-extension GL_OES_vertex_array_object\n"
                               "es1 hide-extension GL_EXT_texture_compression_dxt1\n";

struct LimitName
{
    const char* name;
    GLenum pname;
};

// The limits a cap line may name, spelled exactly as here. A limit absent from the table is
// reported as unknown.
const LimitName kLimits[] = {
    {"GL_MAX_TEXTURE_SIZE", GL_MAX_TEXTURE_SIZE},
    {"GL_MAX_CUBE_MAP_TEXTURE_SIZE", GL_MAX_CUBE_MAP_TEXTURE_SIZE},
    {"GL_MAX_RENDERBUFFER_SIZE", GL_MAX_RENDERBUFFER_SIZE},
    {"GL_MAX_TEXTURE_IMAGE_UNITS", GL_MAX_TEXTURE_IMAGE_UNITS},
    {"GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS", GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS},
    {"GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS", GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS},
    {"GL_MAX_VERTEX_ATTRIBS", GL_MAX_VERTEX_ATTRIBS},
    {"GL_MAX_VERTEX_UNIFORM_VECTORS", GL_MAX_VERTEX_UNIFORM_VECTORS},
    {"GL_MAX_FRAGMENT_UNIFORM_VECTORS", GL_MAX_FRAGMENT_UNIFORM_VECTORS},
    {"GL_MAX_VARYING_VECTORS", GL_MAX_VARYING_VECTORS},
    {"GL_MAX_TEXTURE_UNITS", GL_MAX_TEXTURE_UNITS},
    {"GL_MAX_LIGHTS", GL_MAX_LIGHTS},
    {"GL_MAX_CLIP_PLANES", GL_MAX_CLIP_PLANES},
    {"GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT", GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT},
    {"GL_MAX_SAMPLES_APPLE", GL_MAX_SAMPLES_APPLE},
};

// The carriage return counts as blank so that files with CRLF line ends parse the same. The
// newline is not needed, because Parse has already split on it.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Splits off the first blank-separated word; rest keeps what follows, trimmed.
std::string_view NextWord(std::string_view& rest)
{
    // Example: "cap GL_MAX_LIGHTS 4" returns "cap" and leaves "GL_MAX_LIGHTS 4". With nothing
    // left, the word is empty, which callers use as the end or as a missing argument.
    rest = Trim(rest);
    size_t end = 0;
    while (end < rest.size() && !IsBlank(rest[end]))
        ++end;
    std::string_view word = rest.substr(0, end);
    rest = Trim(rest.substr(end));
    return word;
}

bool ParseInt(std::string_view text, int& value)
{
    if (text.empty())
        return false;
    // from_chars takes no leading blank or plus sign and reports overflow as an error. The end
    // test rejects trailing characters, so "12x" fails instead of giving 12.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

bool FindLimit(std::string_view name, GLenum& pname)
{
    for (const LimitName& limit : kLimits)
    {
        if (name == limit.name)
        {
            pname = limit.pname;
            return true;
        }
    }
    return false;
}

// One line into the settings of the APIs it names; problem says why it did not parse.
bool ParseLine(std::string_view line, GLDeviceProfile::APISettings* settings[2], int& maxAPI, std::string& problem)
{
    // Every check comes before the setting is stored, so a line that fails changes none of its
    // targets.
    std::string_view rest = line;
    std::string_view key = NextWord(rest);
    // Range of indexes into settings, where 0 is ES 1.1 and 1 is ES 2.0. Without a prefix the line
    // applies to both.
    int first = 0;
    int last = 1;
    if (key == "max-api")
    {
        const std::string_view valueText = NextWord(rest);
        // A non-empty rest means extra words, which are an error here and in the other keys with a
        // fixed number of arguments.
        if (!rest.empty() || (valueText != "1" && valueText != "2"))
        {
            problem = "max-api takes 1 or 2";
            return false;
        }
        maxAPI = valueText == "1" ? 1 : 2;
        return true;
    }
    if (key == "es1" || key == "es2")
    {
        // The prefix narrows the range to one index, and the real key is the next word.
        first = last = key == "es1" ? 0 : 1;
        key = NextWord(rest);
        if (key.empty())
        {
            problem = "missing key after the API";
            return false;
        }
        if (key == "max-api")
        {
            problem = "max-api applies to the whole profile, not to one API";
            return false;
        }
    }

    // Runs the change once per selected API. The callbacks must not consume their captured values,
    // since a line without a prefix uses them twice.
    auto apply = [&](auto&& change) {
        for (int api = first; api <= last; ++api)
            change(*settings[api]);
    };

    if (key == "hide-extension")
    {
        const std::string_view name = NextWord(rest);
        if (name.empty() || !rest.empty())
        {
            problem = "hide-extension takes one extension name";
            return false;
        }
        // Names are appended without a check for duplicates; a name listed twice is hidden just
        // the same.
        apply([&](GLDeviceProfile::APISettings& s) { s.hiddenExtensions.emplace_back(name); });
        return true;
    }
    if (key == "renderer" || key == "vendor" || key == "version")
    {
        // The text is all that remains of the line, so it may contain blanks: "renderer My GPU"
        // stores "My GPU".
        if (rest.empty())
        {
            problem = std::string(key) + " needs a text";
            return false;
        }
        apply([&](GLDeviceProfile::APISettings& s) {
            // Assigned rather than appended, so the last line for a field wins.
            std::optional<std::string>& target = key == "renderer" ? s.renderer : key == "vendor" ? s.vendor : s.version;
            target = std::string(rest);
        });
        return true;
    }
    if (key == "cap")
    {
        const std::string_view name = NextWord(rest);
        const std::string_view valueText = NextWord(rest);
        GLenum pname = 0;
        int value = 0;
        if (name.empty() || valueText.empty() || !rest.empty())
        {
            problem = "cap takes a limit name and a value";
            return false;
        }
        if (!FindLimit(name, pname))
        {
            problem = "unknown limit '" + std::string(name) + "'";
            return false;
        }
        if (!ParseInt(valueText, value))
        {
            problem = "cap value '" + std::string(valueText) + "' is not an integer";
            return false;
        }
        // Zero is allowed and caps the limit to nothing; FindCap reports it apart from having no
        // cap.
        if (value < 0)
        {
            problem = "negative cap " + std::string(valueText);
            return false;
        }
        // Several caps for one limit may pile up here; FindCap settles which one counts.
        apply([&](GLDeviceProfile::APISettings& s) { s.caps.emplace_back(pname, value); });
        return true;
    }
    if (key == "set-capability")
    {
        const std::string_view field = NextWord(rest);
        const std::string_view valueText = NextWord(rest);
        int value = 0;
        if (field.empty() || valueText.empty() || !rest.empty() || !ParseInt(valueText, value))
        {
            problem = "set-capability takes a field name and an integer";
            return false;
        }
        if (s_CapabilityFieldCheck && !s_CapabilityFieldCheck(field, value))
        {
            problem = "unknown capability field or value '" + std::string(field) + " " + std::string(valueText) + "'";
            return false;
        }
        // Kept in line order, including repeated fields.
        apply([&](GLDeviceProfile::APISettings& s) { s.capabilitySettings.emplace_back(std::string(field), value); });
        return true;
    }
    problem = "unknown key '" + std::string(key) + "'";
    return false;
}

bool IsListedIn(const std::vector<std::string>& names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Several caps on one limit combine to the lowest: 4096 and then 2048 give 2048, in either order.
// The found flag is needed because 0 is both a valid cap and the result without one.
int FindCap(const GLDeviceProfile::APISettings& settings, GLenum pname, bool& found)
{
    found = false;
    int cap = 0;
    for (const auto& [capName, value] : settings.caps)
    {
        if (capName == pname)
        {
            cap = found ? std::min(cap, value) : value;
            found = true;
        }
    }
    return cap;
}
} // namespace

// The built-in lines go in first, and later texts add to them. No key removes a hidden extension,
// so these stay hidden whatever is parsed afterwards.
GLDeviceProfile::GLDeviceProfile()
{
    Parse(kBuiltinProfile, "<built-in profile>");
}

const char* GLDeviceProfile::GetBuiltinText()
{
    return kBuiltinProfile;
}

bool GLDeviceProfile::Parse(std::string_view text, const std::string& sourceName)
{
    // Works on copies of the current settings, so a failure halfway leaves the profile as it was
    // before the call, while a success keeps the earlier settings and adds the new ones.
    APISettings parsed[2] = {m_Settings[0], m_Settings[1]};
    APISettings* targets[2] = {&parsed[0], &parsed[1]};
    int maxAPI = m_MaxAPIVersion;
    int lineNumber = 0;
    while (!text.empty())
    {
        ++lineNumber;
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line needs no newline: without one, the remaining text becomes empty and the
        // loop ends after this line.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);

        // A '#' starts a comment anywhere in a line, so a renderer, vendor or version text cannot
        // contain one.
        const size_t comment = line.find('#');
        if (comment != std::string_view::npos)
            line = line.substr(0, comment);
        line = Trim(line);
        // Blank and comment lines are skipped after counting, so reported line numbers match the
        // text.
        if (line.empty())
            continue;

        std::string problem;
        if (!ParseLine(line, targets, maxAPI, problem))
        {
            ErrorString(("GL device profile " + sourceName + ":" + std::to_string(lineNumber) + ": " + problem).c_str());
            return false;
        }
    }
    // Reached only when all lines parsed; this is where the new settings take effect.
    m_Settings[0] = std::move(parsed[0]);
    m_Settings[1] = std::move(parsed[1]);
    m_MaxAPIVersion = maxAPI;
    return true;
}

bool GLDeviceProfile::ParseFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        ErrorString(("GL device profile " + path + ":0: cannot be read").c_str());
        return false;
    }
    std::ostringstream contents;
    contents << file.rdbuf();
    return Parse(contents.str(), path);
}

std::string GLDeviceProfile::FilterExtensions(int apiVersion, const char* driverList) const
{
    const APISettings& settings = GetSettings(apiVersion);
    std::string filtered;
    // A null list is treated as an empty one and gives an empty result.
    std::string_view rest = driverList ? driverList : "";
    while (true)
    {
        const std::string_view name = NextWord(rest);
        if (name.empty())
            break;
        // Compares whole names, so hiding one extension does not drop another whose name merely
        // begins with it.
        if (IsListedIn(settings.hiddenExtensions, name))
            continue;
        // Rebuilds the list with single spaces and none at the ends, whatever spacing the driver
        // used.
        if (!filtered.empty())
            filtered += ' ';
        filtered += name;
    }
    return filtered;
}

void GLDeviceProfile::CapInteger(int apiVersion, GLenum pname, GLint* values) const
{
    bool found = false;
    const int cap = FindCap(GetSettings(apiVersion), pname, found);
    // A cap only lowers: with 2048, a driver value of 4096 becomes 2048 and 1024 stays. Just the
    // first value is touched, and a null pointer is ignored.
    if (found && values && values[0] > cap)
        values[0] = cap;
}

void GLDeviceProfile::CapFloat(int apiVersion, GLenum pname, GLfloat* values) const
{
    bool found = false;
    const int cap = FindCap(GetSettings(apiVersion), pname, found);
    // The same rule for float queries; the cap is stored as an integer and converted for the
    // comparison.
    if (found && values && values[0] > static_cast<GLfloat>(cap))
        values[0] = static_cast<GLfloat>(cap);
}

// Affects only lines parsed from now on; settings already stored are not checked again. Passing
// null turns the check off.
void GLDeviceProfile::SetCapabilityFieldCheck(CapabilityFieldCheck check)
{
    s_CapabilityFieldCheck = check;
}
