/*
 * Implements the script calls for textures, 2D textures and cubemaps on top of the native texture
 * classes. A call resolves its wrapper to a native object, often checks that the pixels may be
 * read, converts colours or arrays, and forwards to the native method. Creation runs in a fixed
 * order: make and size the native object, bind it to the wrapper, then finish loading. Managed
 * arrays are filled or read in place, so their element layouts must agree with the native colour
 * and rectangle types. Three tables, one for each class, pair the managed names with these
 * functions.
 */
#include "Runtime/ExportGenerated/TextureBindings.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Export/ScreenReadPermission.h"
#include "Runtime/ExportGenerated/ScriptingValueTypes.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/ImageConversion.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

namespace
{
// ArrayElements lets native code read and write managed arrays directly as these types, so a
// difference in size would shift every element after the first. Only sizes are checked here; the
// order of the fields must agree too.
static_assert(sizeof(ColorRGBAf) == sizeof(ScriptingColor) && sizeof(ColorRGBA32) == 4 &&
              sizeof(Rectf) == sizeof(ScriptingRect));

// The after-load mode of an object made by code; a texture with pixels uploads at it.
constexpr int kAfterLoadMadeByCode = 4;

const char kNotReadable[] = "Texture '%s' is not readable, the texture memory can not be accessed from scripts. You "
                            "can make the texture readable in the Texture Import Settings.";
const char kInvalidParameters[] = "Failed to create texture because of invalid parameters.";
const char kScreenReadDenied[] = "Reading from the screen is not allowed when you have used a downloaded texture "
                                 "without proper crossdomain.xml authorization";

// The gate for calls that need the pixels in memory. It raises with the texture's name when they
// are not readable, so callers can use the returned reference without a further test.
Texture2D& ReadableReceiver(MonoObject* self)
{
    Texture2D& texture = ScriptingReceiver<Texture2D>(self);
    if (!texture.IsReadable())
        RaiseTovakException(kNotReadable, texture.GetName());
    return texture;
}

ScriptingColor ToScripting(const ColorRGBAf& color)
{
    return {color.r, color.g, color.b, color.a};
}

ColorRGBAf FromScripting(const ScriptingColor& color)
{
    return ColorRGBAf(color.r, color.g, color.b, color.a);
}

// The argument is a pointer to a member, which picks one class out of the shared table. The result
// is null when the table itself does not exist, and NewValueArray turns that into an exception.
MonoClass* CommonClass(MonoClass* CommonScriptingClasses::*entry)
{
    CommonScriptingClasses* classes = GetCommonScriptingClassesPtr();
    return classes != nullptr ? classes->*entry : nullptr;
}

// A new array of a value class; a negative count raises what the runtime's array creation raises.
MonoArray* NewValueArray(MonoClass* CommonScriptingClasses::*entry, std::int64_t count)
{
    // The count arrives in 64 bits so that a product of two sizes can be tested before it is
    // narrowed. For example, -4 and 2147483648 both raise here, while 2147483647 passes this test.
    if (count < 0 || count > std::numeric_limits<std::int32_t>::max())
        RaiseOverflowException();
    MonoClass* klass = CommonClass(entry);
    if (klass == nullptr)
        RaiseNullReferenceException();
    return mono_array_new(mono_domain_get(), klass, static_cast<uintptr_t>(count));
}

// Points at the first element, or is null for a null array. Nothing checks the element type, so T
// must have the size and layout of the array's managed element class.
template <class T>
T* ArrayElements(MonoArray* array)
{
    return array != nullptr ? reinterpret_cast<T*>(mono_array_addr_with_size(array, sizeof(T), 0)) : nullptr;
}

// A null array counts as empty, which matches the null pointer from ArrayElements. Callers can
// pass the two results on as a pair without testing the array themselves.
std::size_t ArrayLength(MonoArray* array)
{
    return array != nullptr ? mono_array_length(array) : 0;
}

// Truncation toward zero that stays defined for values no int holds.
int TruncateToInt(float value)
{
    // The negated comparison is also true for NaN, so this branch takes both NaN and values at or
    // below the smallest int. NaN gives 0 and -3e9 gives -2147483648. Written as a plain "less or
    // equal", it would let NaN through to the cast.
    if (!(value > static_cast<float>(std::numeric_limits<int>::min())))
        return std::isnan(value) ? 0 : std::numeric_limits<int>::min();
    // The largest int has no exact float and rounds up to 2147483648, so "greater or equal"
    // catches the first float that does not fit. The next float below it is 2147483520, which
    // casts without trouble.
    if (value >= static_cast<float>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    // Here the value is known to fit, so the fraction is simply dropped: 3.9 gives 3 and -3.9
    // gives -3.
    return static_cast<int>(value);
}

// Makes a texture of the class, resets it and lets init size it; on refusal the half-made object
// goes again and TovakException is raised with nothing left owned.
template <class T, class Init>
T& CreateScriptTexture(Init init)
{
    auto* texture = static_cast<T*>(CreateObjectOfClass(T::GetClassIDStatic(), 0, kMemTexture, kCreateObjectDefault));
    if (texture == nullptr)
        RaiseTovakException(kInvalidParameters);
    // Defaults go in before init, so that init sizes an object whose settings are already defined
    // and its own changes are not overwritten afterwards.
    texture->ResetDefaults();
    if (!init(*texture))
    {
        // The destruction has to come before the raise, because control does not come back from
        // the raise and no wrapper refers to the object yet.
        DestroySingleObject(texture);
        RaiseTovakException(kInvalidParameters);
    }
    return *texture;
}

// --- Texture

int Texture_Get_Custom_PropMasterTextureLimit()
{
    return Texture::GetMasterTextureLimit();
}

void Texture_Set_Custom_PropMasterTextureLimit(int limit)
{
    Texture::SetMasterTextureLimit(limit, true);
}

int Texture_Get_Custom_PropAnisotropicFiltering()
{
    // The script property maps onto one limit shared by the Texture class, not onto a single
    // texture, which is why neither accessor takes a receiver. The per-texture setting is the
    // aniso level further down.
    return Texture::GetAnisoLimit();
}

void Texture_Set_Custom_PropAnisotropicFiltering(int mode)
{
    Texture::SetAnisoLimit(mode);
}

int Texture_CUSTOM_Internal_GetWidth(MonoObject* texture)
{
    return ScriptingReceiver<Texture>(texture).GetDataWidth();
}

int Texture_CUSTOM_Internal_GetHeight(MonoObject* texture)
{
    return ScriptingReceiver<Texture>(texture).GetDataHeight();
}

int Texture_Get_Custom_PropFilterMode(MonoObject* self)
{
    return ScriptingReceiver<Texture>(self).GetFilterMode();
}

void Texture_Set_Custom_PropFilterMode(MonoObject* self, int mode)
{
    ScriptingReceiver<Texture>(self).SetFilterMode(mode);
}

int Texture_Get_Custom_PropAnisoLevel(MonoObject* self)
{
    return ScriptingReceiver<Texture>(self).GetAnisoLevel();
}

void Texture_Set_Custom_PropAnisoLevel(MonoObject* self, int level)
{
    ScriptingReceiver<Texture>(self).SetAnisoLevel(level);
}

int Texture_Get_Custom_PropWrapMode(MonoObject* self)
{
    return ScriptingReceiver<Texture>(self).GetWrapMode();
}

void Texture_Set_Custom_PropWrapMode(MonoObject* self, int mode)
{
    ScriptingReceiver<Texture>(self).SetWrapMode(mode);
}

float Texture_Get_Custom_PropMipMapBias(MonoObject* self)
{
    return ScriptingReceiver<Texture>(self).GetMipBias();
}

void Texture_Set_Custom_PropMipMapBias(MonoObject* self, float bias)
{
    ScriptingReceiver<Texture>(self).SetMipMapBias(bias);
}

// The result goes out through the pointer, which is written only after the receiver has resolved.
// The pair holds the texel width first and the height second.
void Texture_CUSTOM_Internal_GetTexelSize(MonoObject* texture, ScriptingVector2* output)
{
    const Texture& native = ScriptingReceiver<Texture>(texture);
    *output = {native.GetTexelWidth(), native.GetTexelHeight()};
}

int Texture_CUSTOM_GetNativeTextureID(MonoObject* self)
{
    return static_cast<int>(ScriptingReceiver<Texture>(self).GetTextureID());
}

// --- Texture2D

void Texture2D_CUSTOM_Internal_Create(MonoObject* self, int width, int height, int format, MonoBoolean mipmap,
                                      MonoBoolean linear)
{
    // Any size or format that InitTexture refuses ends in an exception inside the helper, so the
    // lines below see a texture that is fully sized. The last argument is the image count: 1 here,
    // 6 for a cubemap.
    Texture2D& texture = CreateScriptTexture<Texture2D>([&](Texture2D& created) {
        return created.InitTexture(width, height, format, mipmap != 0 ? Texture2D::kMipmapMask : 0, 1);
    });
    // The flag is inverted on its way in: a linear texture stores 0 and any other stores 1. It is
    // set before AfterLoad because the upload happens there and should see the final colour space.
    texture.SetStoredColorSpaceNoApply(linear != 0 ? 0 : 1);
    // Binding waits until creation has succeeded, so a refused texture leaves the wrapper without
    // a pointer to a destroyed object.
    BindScriptingWrapper(self, texture);
    texture.AfterLoad(kAfterLoadMadeByCode);
}

int Texture2D_Get_Custom_PropMipmapCount(MonoObject* self)
{
    return ScriptingReceiver<Texture2D>(self).CountMipmaps();
}

int Texture2D_Get_Custom_PropFormat(MonoObject* self)
{
    return ScriptingReceiver<Texture2D>(self).GetTextureFormat();
}

// The colour comes in by pointer and is converted to the native type. The leading 0 is the image
// index, the place where the cubemap version passes its face.
void Texture2D_CUSTOM_INTERNAL_CALL_SetPixel(MonoObject* self, int x, int y, const ScriptingColor* color)
{
    ReadableReceiver(self).SetPixel(0, x, y, FromScripting(*color));
}

// Returns the colour by value, so the table registers it through the out-slot form instead of the
// plain one.
ScriptingColor Texture2D_CUSTOM_GetPixel(MonoObject* self, int x, int y)
{
    return ToScripting(ReadableReceiver(self).GetPixel(0, x, y));
}

ScriptingColor Texture2D_CUSTOM_GetPixelBilinear(MonoObject* self, float u, float v)
{
    return ToScripting(ReadableReceiver(self).GetPixelBilinear(0, u, v));
}

void Texture2D_CUSTOM_SetPixels(MonoObject* self, int x, int y, int blockWidth, int blockHeight, MonoArray* colors,
                                int mipLevel)
{
    Texture2D& texture = ReadableReceiver(self);
    // Here the element count comes before the pointer, while SetPixels32 below takes the pointer
    // first. A null array arrives as count 0 with a null pointer. The closing 0 is the image
    // index.
    texture.SetPixels(x, y, blockWidth, blockHeight, ArrayLength(colors), ArrayElements<ColorRGBAf>(colors), mipLevel,
                      0);
}

void Texture2D_CUSTOM_SetPixels32(MonoObject* self, MonoArray* colors, int mipLevel)
{
    Texture2D& texture = ReadableReceiver(self);
    texture.SetPixels32(mipLevel, ArrayElements<ColorRGBA32>(colors), ArrayLength(colors));
}

MonoBoolean Texture2D_CUSTOM_LoadImage(MonoObject* self, MonoArray* data)
{
    Texture2D& texture = ScriptingReceiver<Texture2D>(self);
    // The format is read before the load, so the choice below depends on what the texture was when
    // the script made the call. The three DXT formats select 2 and every other format selects 0.
    const int format = texture.GetTextureFormat();
    const bool dxt = format == kTexFormatDXT1 || format == kTexFormatDXT3 || format == kTexFormatDXT5;
    return LoadMemoryImageIntoTexture(texture, ArrayElements<std::uint8_t>(data), ArrayLength(data), dxt ? 2 : 0,
                                      false)
               ? 1
               : 0;
}

MonoArray* Texture2D_CUSTOM_GetPixels(MonoObject* self, int x, int y, int blockWidth, int blockHeight, int mipLevel)
{
    Texture2D& texture = ReadableReceiver(self);
    // In 64 bits: the 32-bit multiply-and-divide test overflows, and INT_MIN / -1 traps.
    const std::int64_t count = static_cast<std::int64_t>(blockWidth) * blockHeight;
    // A product outside the int range returns null, while a negative one inside it goes on to
    // NewValueArray and raises. So 65536 x 65536 returns null, and -1 x 4 raises an overflow
    // exception.
    if (count < std::numeric_limits<std::int32_t>::min() || count > std::numeric_limits<std::int32_t>::max())
        return nullptr;
    MonoArray* colors = NewValueArray(&CommonScriptingClasses::color, count);
    // The pixels are written straight into the managed array, which was sized for exactly
    // blockWidth x blockHeight colours.
    texture.GetPixels(x, y, blockWidth, blockHeight, mipLevel, ArrayElements<ColorRGBAf>(colors), 0);
    return colors;
}

MonoArray* Texture2D_CUSTOM_GetPixels32(MonoObject* self, int mipLevel)
{
    Texture2D& texture = ReadableReceiver(self);
    // The level is checked before it sizes anything: a shift by it is undefined outside the chain.
    if (!texture.CheckMipLevel(mipLevel))
        return NewValueArray(&CommonScriptingClasses::color32, 0);
    // Each side is halved once per level and kept at 1 or more, since a long side outlasts a short
    // one. For 256 x 64 at level 7 the shifts give 2 and 0, so the level is 2 x 1 and the array
    // holds two colours.
    const std::int64_t width = std::max(1, texture.GetDataWidth() >> mipLevel);
    const std::int64_t height = std::max(1, texture.GetDataHeight() >> mipLevel);
    // Both factors are 64-bit, so the product cannot wrap before NewValueArray checks its range.
    MonoArray* colors = NewValueArray(&CommonScriptingClasses::color32, width * height);
    texture.GetPixels32(mipLevel, ArrayElements<ColorRGBA32>(colors));
    return colors;
}

// The readable check comes first, so the call that gives up readability still passes it.
// Afterwards the calls that use ReadableReceiver raise for this texture, a second Apply among
// them.
void Texture2D_CUSTOM_Apply(MonoObject* self, MonoBoolean updateMipmaps, MonoBoolean makeNoLongerReadable)
{
    Texture2D& texture = ReadableReceiver(self);
    if (makeNoLongerReadable != 0)
    {
        // Both flags change before the image data is updated below, so the update already sees a
        // texture that is to give up its readable copy.
        texture.SetIsReadable(false);
        texture.SetIsUnreloadable(true);
    }
    // Mip levels are rebuilt only when the script asks for it and the format is uncompressed. A
    // compressed texture takes the other path and keeps the levels it has, even with updateMipmaps
    // set.
    if (!IsCompressedTextureFormat(texture.GetTextureFormat()) && updateMipmaps != 0)
        texture.UpdateImageData();
    else
        texture.UpdateImageDataKeepMips();
}

MonoBoolean Texture2D_CUSTOM_INTERNAL_CALL_Resize(MonoObject* self, int width, int height, int format,
                                                  MonoBoolean hasMipMap)
{
    // Format and mip chain come from the script here. The shorter variant below keeps the
    // texture's present ones and, unlike this one, requires a readable texture.
    return ScriptingReceiver<Texture2D>(self).Resize(width, height, format, hasMipMap != 0) ? 1 : 0;
}

MonoBoolean Texture2D_CUSTOM_Internal_ResizeWH(MonoObject* self, int width, int height)
{
    Texture2D& texture = ReadableReceiver(self);
    return texture.Resize(width, height, texture.GetTextureFormat(), texture.HasMipMap()) ? 1 : 0;
}

void Texture2D_CUSTOM_INTERNAL_CALL_Compress(MonoObject* self, MonoBoolean highQuality)
{
    ScriptingReceiver<Texture2D>(self).Compress(highQuality != 0);
}

MonoArray* Texture2D_CUSTOM_PackTextures(MonoObject* self, MonoArray* textures, int padding, int maximumAtlasSize,
                                         MonoBoolean makeNoLongerReadable)
{
    // The atlas resolves before the list exists, so its raise leaves nothing owned.
    Texture2D& atlas = ScriptingReceiver<Texture2D>(self);
    const std::size_t count = ArrayLength(textures);
    // Allocated before the vector for the same reason as the atlas: NewValueArray can raise, and
    // at this point there is no native memory to release. A null input array gives a count of 0
    // and an empty result.
    MonoArray* rects = NewValueArray(&CommonScriptingClasses::rect, static_cast<std::int64_t>(count));
    std::vector<Texture2D*> inputs(count, nullptr);
    for (std::size_t i = 0; i < count; ++i)
    {
        Texture2D* texture = ScriptingObjectToObject<Texture2D>(mono_array_get(textures, MonoObject*, i));
        if (texture != nullptr && !texture->IsReadable())
        {
            // An unreadable input is logged and dropped, and the rest are still packed. Raising
            // here instead would leave the vector's memory behind.
            ErrorStringObject("Texture atlas needs textures to have Readable flag set!", texture->GetInstanceID());
            texture = nullptr;
        }
        // Entries are never removed, only set to null, so index i means the same texture in the
        // input array, in this list and in the rectangles.
        inputs[i] = texture;
    }
    // PackTextures writes its rectangles directly into the managed array, which relies on the size
    // check between Rectf and ScriptingRect at the top.
    const bool packed = Texture2D::PackTextures(atlas, maximumAtlasSize, static_cast<int>(count), inputs.data(),
                                                ArrayElements<Rectf>(rects), padding, true, makeNoLongerReadable != 0);
    return packed ? rects : nullptr;
}

void Texture2D_CUSTOM_INTERNAL_CALL_ReadPixels(MonoObject* self, const ScriptingRect* source, int destX, int destY,
                                               MonoBoolean recalculateMipMaps)
{
    Texture2D& texture = ReadableReceiver(self);
    // A permission of 0 raises before the device is asked for anything, so no screen data is read
    // and the texture stays unchanged.
    if (GetScreenReadPermission() == 0)
        RaiseSecurityException(kScreenReadDenied);
    // The device is asked only when one exists; without it the flip is simply off.
    const bool flip = IsGfxDevice() && GetGfxDevice().GetReadbackFlip();
    // The four parts of the rectangle are truncated one by one, not as edges. With x 10.7 and
    // width 5.9 the read starts at 10 and covers 5 pixels, though the right edge lies at 16.6.
    texture.ReadPixels(0, TruncateToInt(source->x), TruncateToInt(source->y), TruncateToInt(source->width),
                       TruncateToInt(source->height), destX, destY, flip, recalculateMipMaps != 0);
}

// Returns null when the encoder reports failure. The PNG is built in a native buffer first because
// its size is known only afterwards, then copied into a managed array of exactly that size.
MonoArray* Texture2D_CUSTOM_EncodeToPNG(MonoObject* self)
{
    const Texture2D& texture = ReadableReceiver(self);
    MonoArray* bytes = nullptr;
    {
        std::vector<std::uint8_t> buffer;
        if (texture.EncodeToPNG(buffer))
        {
            bytes = mono_array_new(mono_domain_get(), mono_get_byte_class(), buffer.size());
            if (bytes != nullptr && !buffer.empty())
                std::copy(buffer.begin(), buffer.end(), ArrayElements<std::uint8_t>(bytes));
        }
    }
    return bytes;
}

// --- Cubemap

void Cubemap_CUSTOM_Internal_Create(MonoObject* self, int size, int format, MonoBoolean mipmap)
{
    // A cubemap has square faces, so one size serves as both width and height. Creation, binding
    // and AfterLoad keep the same order as for a 2D texture, but no colour space is set.
    Cubemap& cubemap = CreateScriptTexture<Cubemap>([&](Cubemap& created) {
        return created.InitTexture(size, size, format, mipmap != 0 ? Texture2D::kMipmapMask : 0, 6);
    });
    BindScriptingWrapper(self, cubemap);
    cubemap.AfterLoad(kAfterLoadMadeByCode);
}

void Cubemap_CUSTOM_INTERNAL_CALL_SetPixel(MonoObject* self, int face, int x, int y, const ScriptingColor* color)
{
    ScriptingReceiver<Cubemap>(self).SetPixel(face, x, y, FromScripting(*color));
}

ScriptingColor Cubemap_CUSTOM_GetPixel(MonoObject* self, int face, int x, int y)
{
    return ToScripting(ScriptingReceiver<Cubemap>(self).GetPixel(face, x, y));
}

// The face size at a mip level: 0 past a shift of 31, 1 at least; a level below 0 (an undefined
// shift) counts as the 1 x 1 level.
int CubemapLevelSize(const Cubemap& cubemap, int mipLevel)
{
    if (mipLevel < 0)
        return 1;
    // The test for 32 comes first because shifting a 32-bit int that far is undefined. A face of
    // 128 gives 16 at level 3, and at level 9 the shift gives 0, which the next line raises to 1.
    const int size = mipLevel >= 32 ? 0 : cubemap.GetDataWidth() >> mipLevel;
    return std::max(size, 1);
}

// A wrong face is logged and reported as false, not raised, so the caller decides what to do:
// GetPixels returns an unfilled array and SetPixels does nothing.
bool IsCubemapFace(int face)
{
    if (face >= 0 && face <= 5)
        return true;
    ErrorString(FormatString("Cubemap face %d is out of range (valid values are 0 - 5).", face).c_str());
    return false;
}

MonoArray* Cubemap_CUSTOM_GetPixels(MonoObject* self, int face, int mipLevel)
{
    const Cubemap& cubemap = ScriptingReceiver<Cubemap>(self);
    const std::int64_t size = CubemapLevelSize(cubemap, mipLevel);
    // The array is made before the face is checked, so a wrong face still returns one of the
    // expected length. The runtime clears new arrays, so its colours are then all zero.
    MonoArray* colors = NewValueArray(&CommonScriptingClasses::color, size * size);
    if (IsCubemapFace(face))
        cubemap.GetPixels(0, 0, static_cast<int>(size), static_cast<int>(size), mipLevel,
                          ArrayElements<ColorRGBAf>(colors), face);
    return colors;
}

void Cubemap_CUSTOM_SetPixels(MonoObject* self, MonoArray* colors, int face, int mipLevel)
{
    Cubemap& cubemap = ScriptingReceiver<Cubemap>(self);
    const int size = CubemapLevelSize(cubemap, mipLevel);
    if (!IsCubemapFace(face))
        return;
    // The whole face is written from its corner, and the length of the array goes along with the
    // pointer so that the native side knows how many colours there are.
    cubemap.SetPixels(0, 0, size, size, ArrayLength(colors), ArrayElements<ColorRGBAf>(colors), mipLevel, face);
}

void Cubemap_CUSTOM_Apply(MonoObject* self, MonoBoolean updateMipmaps)
{
    Cubemap& cubemap = ScriptingReceiver<Cubemap>(self);
    // Unlike the 2D version, the choice depends on the flag alone; the format is not looked at.
    if (updateMipmaps != 0)
        cubemap.UpdateImageData();
    else
        cubemap.UpdateImageDataKeepMips();
}

int Cubemap_Get_Custom_PropFormat(MonoObject* self)
{
    return ScriptingReceiver<Cubemap>(self).GetTextureFormat();
}

// The first four entries take no wrapper because they act on settings shared by all textures. The
// runtime looks each call up by its string, so a renamed managed member needs the same change
// here.
const ScriptingInternalCall kTextureInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.Texture::get_masterTextureLimit",
                              &Texture_Get_Custom_PropMasterTextureLimit),
    MakeScriptingInternalCall("TovakEngine.Texture::set_masterTextureLimit",
                              &Texture_Set_Custom_PropMasterTextureLimit),
    MakeScriptingInternalCall("TovakEngine.Texture::get_anisotropicFiltering",
                              &Texture_Get_Custom_PropAnisotropicFiltering),
    MakeScriptingInternalCall("TovakEngine.Texture::set_anisotropicFiltering",
                              &Texture_Set_Custom_PropAnisotropicFiltering),
    MakeScriptingInternalCall("TovakEngine.Texture::Internal_GetWidth", &Texture_CUSTOM_Internal_GetWidth),
    MakeScriptingInternalCall("TovakEngine.Texture::Internal_GetHeight", &Texture_CUSTOM_Internal_GetHeight),
    MakeScriptingInternalCall("TovakEngine.Texture::get_filterMode", &Texture_Get_Custom_PropFilterMode),
    MakeScriptingInternalCall("TovakEngine.Texture::set_filterMode", &Texture_Set_Custom_PropFilterMode),
    MakeScriptingInternalCall("TovakEngine.Texture::get_anisoLevel", &Texture_Get_Custom_PropAnisoLevel),
    MakeScriptingInternalCall("TovakEngine.Texture::set_anisoLevel", &Texture_Set_Custom_PropAnisoLevel),
    MakeScriptingInternalCall("TovakEngine.Texture::get_wrapMode", &Texture_Get_Custom_PropWrapMode),
    MakeScriptingInternalCall("TovakEngine.Texture::set_wrapMode", &Texture_Set_Custom_PropWrapMode),
    MakeScriptingInternalCall("TovakEngine.Texture::get_mipMapBias", &Texture_Get_Custom_PropMipMapBias),
    MakeScriptingInternalCall("TovakEngine.Texture::set_mipMapBias", &Texture_Set_Custom_PropMipMapBias),
    MakeScriptingInternalCall("TovakEngine.Texture::Internal_GetTexelSize", &Texture_CUSTOM_Internal_GetTexelSize),
    MakeScriptingInternalCall("TovakEngine.Texture::GetNativeTextureID", &Texture_CUSTOM_GetNativeTextureID),
};

// The two calls that return a colour by value use the out-slot form, which takes the function as a
// template argument. A new call that returns a struct such as ScriptingColor belongs in that form
// too.
const ScriptingInternalCall kTexture2DInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.Texture2D::Internal_Create", &Texture2D_CUSTOM_Internal_Create),
    MakeScriptingInternalCall("TovakEngine.Texture2D::get_mipmapCount", &Texture2D_Get_Custom_PropMipmapCount),
    MakeScriptingInternalCall("TovakEngine.Texture2D::get_format", &Texture2D_Get_Custom_PropFormat),
    MakeScriptingInternalCall("TovakEngine.Texture2D::INTERNAL_CALL_SetPixel",
                              &Texture2D_CUSTOM_INTERNAL_CALL_SetPixel),
    MakeOutSlotInternalCall<&Texture2D_CUSTOM_GetPixel>("TovakEngine.Texture2D::GetPixel"),
    MakeOutSlotInternalCall<&Texture2D_CUSTOM_GetPixelBilinear>("TovakEngine.Texture2D::GetPixelBilinear"),
    MakeScriptingInternalCall("TovakEngine.Texture2D::SetPixels", &Texture2D_CUSTOM_SetPixels),
    MakeScriptingInternalCall("TovakEngine.Texture2D::SetPixels32", &Texture2D_CUSTOM_SetPixels32),
    MakeScriptingInternalCall("TovakEngine.Texture2D::LoadImage", &Texture2D_CUSTOM_LoadImage),
    MakeScriptingInternalCall("TovakEngine.Texture2D::GetPixels", &Texture2D_CUSTOM_GetPixels),
    MakeScriptingInternalCall("TovakEngine.Texture2D::GetPixels32", &Texture2D_CUSTOM_GetPixels32),
    MakeScriptingInternalCall("TovakEngine.Texture2D::Apply", &Texture2D_CUSTOM_Apply),
    MakeScriptingInternalCall("TovakEngine.Texture2D::INTERNAL_CALL_Resize", &Texture2D_CUSTOM_INTERNAL_CALL_Resize),
    MakeScriptingInternalCall("TovakEngine.Texture2D::Internal_ResizeWH", &Texture2D_CUSTOM_Internal_ResizeWH),
    MakeScriptingInternalCall("TovakEngine.Texture2D::INTERNAL_CALL_Compress",
                              &Texture2D_CUSTOM_INTERNAL_CALL_Compress),
    MakeScriptingInternalCall("TovakEngine.Texture2D::PackTextures", &Texture2D_CUSTOM_PackTextures),
    MakeScriptingInternalCall("TovakEngine.Texture2D::INTERNAL_CALL_ReadPixels",
                              &Texture2D_CUSTOM_INTERNAL_CALL_ReadPixels),
    MakeScriptingInternalCall("TovakEngine.Texture2D::EncodeToPNG", &Texture2D_CUSTOM_EncodeToPNG),
};

// GetPixel is the one call here that returns a struct, so it alone uses the out-slot form.
const ScriptingInternalCall kCubemapInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.Cubemap::Internal_Create", &Cubemap_CUSTOM_Internal_Create),
    MakeScriptingInternalCall("TovakEngine.Cubemap::INTERNAL_CALL_SetPixel", &Cubemap_CUSTOM_INTERNAL_CALL_SetPixel),
    MakeOutSlotInternalCall<&Cubemap_CUSTOM_GetPixel>("TovakEngine.Cubemap::GetPixel"),
    MakeScriptingInternalCall("TovakEngine.Cubemap::GetPixels", &Cubemap_CUSTOM_GetPixels),
    MakeScriptingInternalCall("TovakEngine.Cubemap::SetPixels", &Cubemap_CUSTOM_SetPixels),
    MakeScriptingInternalCall("TovakEngine.Cubemap::Apply", &Cubemap_CUSTOM_Apply),
    MakeScriptingInternalCall("TovakEngine.Cubemap::get_format", &Cubemap_Get_Custom_PropFormat),
};
} // namespace

// The table has static storage, so the returned view stays valid for the life of the program. The
// same holds for the two functions below, which hand out one class each.
std::span<const ScriptingInternalCall> GetTextureInternalCalls()
{
    return kTextureInternalCalls;
}

std::span<const ScriptingInternalCall> GetTexture2DInternalCalls()
{
    return kTexture2DInternalCalls;
}

std::span<const ScriptingInternalCall> GetCubemapInternalCalls()
{
    return kCubemapInternalCalls;
}
