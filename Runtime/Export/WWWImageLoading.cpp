#include "Runtime/Export/WWWImageLoading.h"

#include "Runtime/Export/ScreenReadPermission.h"
#include "Runtime/Export/WWW.h"
#include "Runtime/ExportGenerated/WWWBindings.h"
#include "Runtime/Graphics/ImageConversion.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

namespace
{
// The request value that asks the decoders to compress.
constexpr std::uint8_t kCompressDownloadedImage = 2;

// The after-load mode of an object made by code.
constexpr int kAfterLoadMadeByCode = 4;

// A new texture made by code: the 8 x 8 placeholder until the download has finished, then its
// image, uncompressed.
_MonoObject* GetTextureHook(WWW& download, bool markNonReadable)
{
    Texture2D* texture = CreateTexture2DFromCode(kAfterLoadMadeByCode, kMemTexture);
    if (texture == nullptr)
        return nullptr;
    if (!download.IsDownloadFinished())
    {
        LoadMemoryImageIntoTexture(*texture, nullptr, 0, 0, false);
    }
    else
    {
        // A texture whose policy denies access to its data takes the screen read-back with it.
        if (download.GetSecurityPolicy() != 1)
            SetScreenReadPermission(0);
        download.LockPartialData();
        LoadMemoryImageIntoTexture(*texture, download.GetData(), download.GetSize(), 0, markNonReadable);
        download.UnlockPartialData();
    }
    return ToMonoObject(GetOrCreateScriptingWrapper(texture));
}

void LoadImageIntoTextureHook(WWW& download, _MonoObject* wrapper)
{
    if (Texture2D* texture = ScriptingObjectToObject<Texture2D>(wrapper))
        LoadDownloadedImageIntoTexture(download, *texture);
}
} // namespace

void LoadDownloadedImageIntoTexture(WWW& download, Texture2D& texture)
{
    const int format = texture.GetTextureFormat();
    const bool compressed = format == kTexFormatDXT1 || format == kTexFormatDXT3 || format == kTexFormatDXT5;
    download.LockPartialData();
    LoadMemoryImageIntoTexture(texture, download.GetData(), download.GetSize(),
                               compressed ? kCompressDownloadedImage : 0, false);
    download.UnlockPartialData();
}

void InstallWWWImageHooks()
{
    WWWMediaHooks hooks = GetWWWMediaHooks();
    hooks.getTexture = &GetTextureHook;
    hooks.loadImageIntoTexture = &LoadImageIntoTextureHook;
    SetWWWMediaHooks(hooks);
}
