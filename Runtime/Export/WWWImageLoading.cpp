#include "Runtime/Export/WWWImageLoading.h"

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
    hooks.loadImageIntoTexture = &LoadImageIntoTextureHook;
    SetWWWMediaHooks(hooks);
}
