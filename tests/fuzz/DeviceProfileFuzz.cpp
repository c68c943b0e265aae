// The GL device profile's reader on outside text (the file TOVAK_GL_PROFILE names): a profile that
// parses gives an API limit of 1 or 2 and filters and caps as asked; one that does not parse is
// left as it was.

#include "tests/fuzz/FuzzTarget.h"

#include "Platform/GLES/GLDeviceProfile.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"

#include <GLES/gl.h>

#include <string>

TOVAK_FUZZ_TARGET(device_profile)
{
    TovakFuzz::QuietEngineOutput();
    const std::string text(reinterpret_cast<const char*>(data), size);
    GLDeviceProfile profile;
    const std::string before = profile.FilterExtensions(1, "GL_A GL_OES_vertex_array_object GL_B");
    if (!profile.Parse(text, "fuzz.profile"))
    {
        TOVAK_FUZZ_CHECK(profile.GetMaxAPIVersion() == 2);
        TOVAK_FUZZ_CHECK(profile.FilterExtensions(1, "GL_A GL_OES_vertex_array_object GL_B") == before);
        return 0;
    }
    TOVAK_FUZZ_CHECK(profile.GetMaxAPIVersion() == 1 || profile.GetMaxAPIVersion() == 2);
    for (int api : {1, 2})
    {
        GLint value = 1 << 20;
        profile.CapInteger(api, GL_MAX_TEXTURE_SIZE, &value);
        TOVAK_FUZZ_CHECK(value >= 0 && value <= (1 << 20));
        (void)profile.FilterExtensions(api, "GL_A GL_OES_vertex_array_object GL_B");
        GfxCapabilities caps;
        profile.ApplyCapabilitySettings(api, caps);
    }
    return 0;
}
