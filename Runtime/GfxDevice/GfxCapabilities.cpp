/*
 * Holds the single record of what the graphics device can do and lets text name its fields. Tables
 * pair field names with member pointers, and one routine both checks and writes through them, so a
 * name and value accepted by the check are also accepted by the setter. The record starts from
 * modest defaults on first use and can be put back to them with Reset. A separate switch can veto
 * depth sampling of colour render textures whatever the record says.
 */
#include "Runtime/GfxDevice/GfxCapabilities.h"

#include "Platform/GLES/GLDeviceProfile.h"

#include <charconv>

namespace
{
// The GL device profile's set-capability lines name this record's fields: the reader checks them
// here from start-up on.
[[maybe_unused]] const bool s_ProfileFieldCheckRegistered = [] {
    // Only the function's address is handed over, so registering does not create the capability
    // record.
    GLDeviceProfile::SetCapabilityFieldCheck(&IsGraphicsCapsField);
    return true;
}();

// Fields that take any int; no range is checked, so a negative value is stored as given.
struct IntField
{
    const char* name;
    int GfxCapabilities::*member;
};

// Fields that accept 0 or 1 and nothing else.
struct FlagField
{
    const char* name;
    bool GfxCapabilities::*member;
};

// The text name is the member's own spelling, so renaming a member also changes the name that
// profile lines must use.
#define TOVAK_CAPS_FIELD(name) {#name, &GfxCapabilities::name}

const IntField kIntFields[] = {
    TOVAK_CAPS_FIELD(vendorID),       TOVAK_CAPS_FIELD(deviceID),       TOVAK_CAPS_FIELD(shaderLevel),
    TOVAK_CAPS_FIELD(maxLights),      TOVAK_CAPS_FIELD(maxAnisoLevel),  TOVAK_CAPS_FIELD(maxTexImageUnits),
    TOVAK_CAPS_FIELD(maxTexCoords),   TOVAK_CAPS_FIELD(maxTexUnits),    TOVAK_CAPS_FIELD(maxTextureSize),
    TOVAK_CAPS_FIELD(maxCubeMapSize), TOVAK_CAPS_FIELD(maxRenderTextureSize), TOVAK_CAPS_FIELD(maxMRTs),
    TOVAK_CAPS_FIELD(npot),           TOVAK_CAPS_FIELD(maxVertexAttribs),
};

// Besides naming the flags, this table drives Reset: a bool member missing from it would be
// neither settable by name nor cleared there.
const FlagField kFlagFields[] = {
    TOVAK_CAPS_FIELD(hasAnisoFilter),
    TOVAK_CAPS_FIELD(hasMipLevelBias),
    TOVAK_CAPS_FIELD(hasMipMaxLevel),
    TOVAK_CAPS_FIELD(hasFixedFunction),
    TOVAK_CAPS_FIELD(hasVertexPrograms),
    TOVAK_CAPS_FIELD(hasFragmentPrograms),
    TOVAK_CAPS_FIELD(hasMultiSample),
    TOVAK_CAPS_FIELD(hasBlendSrcColor),
    TOVAK_CAPS_FIELD(hasSeparateAlphaBlend),
    TOVAK_CAPS_FIELD(hasBlendOps),
    TOVAK_CAPS_FIELD(furtherFlag1),
    TOVAK_CAPS_FIELD(furtherFlag2),
    TOVAK_CAPS_FIELD(furtherFlag3),
    TOVAK_CAPS_FIELD(furtherFlag4),
    TOVAK_CAPS_FIELD(hasRenderToTexture),
    TOVAK_CAPS_FIELD(furtherFlag5),
    TOVAK_CAPS_FIELD(furtherFlag6),
    TOVAK_CAPS_FIELD(hasStencilInDepthTexture),
    TOVAK_CAPS_FIELD(hasNativeDepthTexture),
    TOVAK_CAPS_FIELD(hasDepthTexturePackedDepthStencil),
    TOVAK_CAPS_FIELD(hasTwoSidedStencil),
    TOVAK_CAPS_FIELD(furtherFlag7),
    TOVAK_CAPS_FIELD(furtherFlag8),
    TOVAK_CAPS_FIELD(hasGLSL),
    TOVAK_CAPS_FIELD(has24bitDepth),
    TOVAK_CAPS_FIELD(hasVertexArrayObject),
    TOVAK_CAPS_FIELD(hasMapbuffer),
    TOVAK_CAPS_FIELD(isPVRGPU),
    TOVAK_CAPS_FIELD(buggyAlphaGreater),
    TOVAK_CAPS_FIELD(isAdrenoGPU),
    TOVAK_CAPS_FIELD(buggyPartialColorMask),
    TOVAK_CAPS_FIELD(isMaliGPU),
    TOVAK_CAPS_FIELD(isMaliGPU2),
    TOVAK_CAPS_FIELD(buggyClearAlpha),
    TOVAK_CAPS_FIELD(hasClientMemoryDynamicGeometry),
    TOVAK_CAPS_FIELD(furtherFlag9),
    TOVAK_CAPS_FIELD(furtherFlag10),
    TOVAK_CAPS_FIELD(hasLinearColorSpace),
    TOVAK_CAPS_FIELD(hasRenderToCubemap),
    TOVAK_CAPS_FIELD(buggyRenderToCubemap),
    TOVAK_CAPS_FIELD(has3DTexture),
    TOVAK_CAPS_FIELD(hasRenderTextureMipMaps),
    TOVAK_CAPS_FIELD(hasNPOTRenderTextures),
    TOVAK_CAPS_FIELD(hasSampledColorRTDepth),
};

// Kept outside the record, so Reset and named field writes do not touch it.
bool s_ColorRTDepthSamplingDisabled = false;

#undef TOVAK_CAPS_FIELD

// "name[index]" -> name and index; plain names give index -1.
bool SplitIndexedName(std::string_view field, std::string_view& name, int& index)
{
    index = -1;
    name = field;
    const size_t open = field.find('[');
    // This return also covers an empty field, for which back() below would be undefined.
    if (open == std::string_view::npos)
        return true;
    // The closing bracket must be last with at least one character before it: for "name[]" open is
    // 4 and size 6, so 6 > 5 refuses it.
    if (field.back() != ']' || open + 2 > field.size() - 1)
        return false;
    const char* first = field.data() + open + 1;
    const char* last = field.data() + field.size() - 1;
    auto [end, error] = std::from_chars(first, last, index);
    // The digits must fill the brackets completely, so "[3x]" fails, as do numbers too large for
    // int. A parsed negative is refused too, because -1 already stands for a plain name.
    if (error != std::errc() || end != last || index < 0)
        return false;
    name = field.substr(0, open);
    return true;
}

// Finds the field; writes the value only when caps is given.
bool ApplyField(GfxCapabilities* caps, std::string_view field, int value)
{
    std::string_view name;
    int index = -1;
    if (!SplitIndexedName(field, name, index))
        return false;
    const bool isFlagValue = value == 0 || value == 1;
    if (index >= 0)
    {
        bool* table = nullptr;
        int size = 0;
        if (name == "supportsTextureFormat")
        {
            size = kTexFormatTableSize;
            table = caps ? caps->supportsTextureFormat : nullptr;
        }
        else if (name == "supportsRenderTextureFormat")
        {
            size = kRTFormatTableSize;
            table = caps ? caps->supportsRenderTextureFormat : nullptr;
        }
        // A size of 0 means the name matched neither table. The index is checked even without a
        // record, so the dry run refuses the same entries as the write.
        if (size == 0 || index >= size || !isFlagValue)
            return false;
        if (table)
            table[index] = value != 0;
        return true;
    }
    for (const IntField& f : kIntFields)
    {
        if (name == f.name)
        {
            if (caps)
                caps->*f.member = value;
            return true;
        }
    }
    // Stored as a float, so it cannot be listed in kIntFields; the whole number is converted here.
    if (name == "videoMemoryMB")
    {
        if (caps)
            caps->videoMemoryMB = static_cast<float>(value);
        return true;
    }
    for (const FlagField& f : kFlagFields)
    {
        // A table name given without an index matches nothing here and ends in the final false.
        if (name == f.name)
        {
            if (!isFlagValue)
                return false;
            if (caps)
                caps->*f.member = value != 0;
            return true;
        }
    }
    return false;
}
} // namespace

GfxCapabilities::GfxCapabilities()
{
    Reset();
}

void GfxCapabilities::Reset()
{
    rendererString.clear();
    vendorString.clear();
    versionString.clear();
    driverVersionString.clear();
    furtherString.clear();

    vendorID = 0;
    deviceID = 0;
    shaderLevel = 5;
    videoMemoryMB = 16.0f;
    maxLights = 8;
    maxAnisoLevel = 1;
    maxTexImageUnits = 1;
    maxTexCoords = 1;
    maxTexUnits = 1;
    maxTextureSize = 256;
    maxCubeMapSize = 64;
    maxRenderTextureSize = 128;
    maxMRTs = 1;

    // The loop clears every listed flag, so defaults that are true have to be set after it.
    for (const FlagField& f : kFlagFields)
        this->*f.member = false;
    hasFixedFunction = true;

    // The comparison relies on enum order: formats numbered up to and including kTexFormatDXT5
    // start as supported, later ones do not.
    for (int format = 0; format < kTexFormatTableSize; ++format)
        supportsTextureFormat[format] = format <= kTexFormatDXT5;
    for (int format = 0; format < kRTFormatTableSize; ++format)
        supportsRenderTextureFormat[format] = format == kRTFormatDefault || format == kRTFormatDefaultHDR;

    npot = 0;
    maxVertexAttribs = 0;
}

GfxCapabilities& GetGraphicsCaps()
{
    // Built at the first call, so code running during static initialisation can use it too.
    // Callers share and may change this one object.
    static GfxCapabilities caps;
    return caps;
}

bool CanSampleColorRenderTextureDepth()
{
    // Both conditions are read on each call, so flipping the switch takes effect at once and
    // leaves the detected capability intact.
    return GetGraphicsCaps().hasSampledColorRTDepth && !s_ColorRTDepthSamplingDisabled;
}

void SetColorRenderTextureDepthSamplingDisabled(bool disabled)
{
    s_ColorRTDepthSamplingDisabled = disabled;
}

bool SetGraphicsCapsField(GfxCapabilities& caps, std::string_view field, int value)
{
    return ApplyField(&caps, field, value);
}

bool IsGraphicsCapsField(std::string_view field, int value)
{
    // The null record makes this a dry run: name, index and flag value are checked and nothing is
    // written.
    return ApplyField(nullptr, field, value);
}
