#pragma once

#include <GLES2/gl2.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What the simulated device answers where it differs from the host's driver. The capability
// probes read the driver's strings and limits through it: it hides extension names, replaces
// the renderer, vendor and version texts and caps limits. It never adds an extension, since
// calls into a feature the driver lacks would fail.
//
// Text form, one setting a line; "#" starts a comment; a leading "es1" or "es2" limits the
// line to contexts of that API:
//   hide-extension GL_OES_vertex_array_object
//   renderer PowerVR SGX 543          (also vendor, version: the rest of the line)
//   cap GL_MAX_TEXTURE_SIZE 2048       (glGetIntegerv / glGetFloatv answer at most this)
//   set-capability hasBlendOps 0       (capability field set after a probe)
//   max-api 1                          (the highest API the device offers, 1 or 2; default 2;
//                                       for the whole profile, so without a prefix)
// Every profile starts from the built-in lines, which hide what the host's ES 1.1 driver lists
// but cannot do.
class GLDeviceProfile
{
public:
    struct APISettings
    {
        std::vector<std::string> hiddenExtensions;
        std::optional<std::string> renderer;
        std::optional<std::string> vendor;
        std::optional<std::string> version;
        std::vector<std::pair<GLenum, int>> caps;
        std::vector<std::pair<std::string, int>> capabilitySettings;
    };

    // The built-in lines only.
    GLDeviceProfile();

    static const char* GetBuiltinText();

    // Adds the lines of text. A line that does not parse, an unknown key, field or limit, or a
    // negative cap logs "<source>:<line>: <problem>" and leaves the profile as it was.
    bool Parse(std::string_view text, const std::string& sourceName);
    // Parse of a file's contents; an unreadable file is an error too.
    bool ParseFile(const std::string& path);

    const APISettings& GetSettings(int apiVersion) const { return m_Settings[apiVersion == 1 ? 0 : 1]; }

    // The driver's extension list without the hidden names, tokens kept in driver order.
    std::string FilterExtensions(int apiVersion, const char* driverList) const;
    // Lowers values[0] to the cap of pname when there is one.
    void CapInteger(int apiVersion, GLenum pname, GLint* values) const;
    void CapFloat(int apiVersion, GLenum pname, GLfloat* values) const;
    // The set-capability lines of that API, in order, through the record's own field setter
    // (SetGraphicsCapsField, declared beside the record: this layer does not know it).
    template <class Capabilities>
    void ApplyCapabilitySettings(int apiVersion, Capabilities& caps) const
    {
        for (const auto& [field, value] : GetSettings(apiVersion).capabilitySettings)
            SetGraphicsCapsField(caps, field, value);
    }

    // Whether a set-capability line names a field and value of the engine's capability record;
    // the engine registers it, and without one every line is taken.
    using CapabilityFieldCheck = bool (*)(std::string_view field, int value);
    static void SetCapabilityFieldCheck(CapabilityFieldCheck check);

    // 1: the simulated device has OpenGL ES 1.1 only; 2: it has ES 2.0 as well.
    int GetMaxAPIVersion() const { return m_MaxAPIVersion; }

private:
    APISettings m_Settings[2];
    int m_MaxAPIVersion = 2;
};
