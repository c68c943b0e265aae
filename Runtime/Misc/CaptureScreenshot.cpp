#include "Runtime/Misc/CaptureScreenshot.h"

#include "Platform/Foundation/PlatformFolders.h"
#include "Runtime/Camera/RenderManagerHooks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageConversion.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/TextureHooks.h"
#include "Runtime/Misc/GUIManagerHooks.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathUtility.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr int kMaxSuperSize = 16;
// Both anisotropic limits while a super-sized capture renders.
constexpr int kCaptureAnisoLevel = 16;

struct PendingScreenshot
{
    bool requested = false;
    std::string path;
    int superSize = 0;
};

// What the writer thread owns and frees.
struct ScreenshotJob
{
    std::string path;
    std::unique_ptr<Image> image;
};

struct SavedCamera
{
    int instanceID;
    Rectf viewport;
};

struct SavedTexture
{
    int instanceID;
    float mipBias;
};

PendingScreenshot& Pending()
{
    static PendingScreenshot pending;
    return pending;
}

Thread& WriterThread()
{
    static Thread thread;
    return thread;
}

// Written without the file layer, whose own message would report the failure a second time.
bool StoreScreenshotFile(const std::vector<std::uint8_t>& png, const std::string& path)
{
    std::FILE* file = OpenFileWithMode(path, kFileWriteMode);
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    return std::fclose(file) == 0 && written;
}

void* ScreenshotWriterThread(void* userData)
{
    std::unique_ptr<ScreenshotJob> job(static_cast<ScreenshotJob*>(userData));
    Image& image = *job->image;
    std::vector<std::uint8_t> png;
    // One error naming the file, so a shot that is lost is never lost silently.
    if (!image.ReformatImage(image, image.GetWidth(), image.GetHeight(), kTexFormatRGB24) ||
        !EncodePNG(image, png) || !StoreScreenshotFile(png, job->path))
        ErrorString(("Failed to store screen shot '" + job->path + "'").c_str());
    return nullptr;
}

bool ReadPixelsInto(const Rectf& rect, Image& image)
{
    if (!image.IsValid() || !IsGfxDevice())
        return false;
    return GetGfxDevice().ReadPixels(static_cast<int>(rect.x), static_cast<int>(rect.y), image.GetWidth(),
                                     image.GetHeight(), image.GetImageData());
}

// Offsets each camera's projection by a fraction of a pixel, so that n x n renders with different
// phases interleave into one image n times the size.
void JitterCameras(RenderManagerHooks& render, const std::vector<SavedCamera>& cameras, int n, int row, int column)
{
    for (const SavedCamera& saved : cameras)
    {
        const int camera = saved.instanceID;
        if (!render.CameraExists(camera))
            continue;
        render.ResetProjectionMatrix(camera);
        const Rectf pixelRect = render.GetPixelRect(camera);
        Matrix4x4f projection = render.GetProjectionMatrix(camera);
        const float dx = (static_cast<float>(column) / n - 0.5f) / (pixelRect.width * 0.5f);
        const float dy = (static_cast<float>(row) / n - 0.5f) / (pixelRect.height * 0.5f);
        if (render.IsOrthographic(camera))
        {
            projection[12] -= dx;
            projection[13] -= dy;
        }
        else
        {
            projection[8] += dx;
            projection[9] += dy;
        }
        render.SetProjectionMatrix(camera, projection);
    }
}

// Tile pixel (c, r) of phase (row, column) lands on (n * c + column, n * r + row).
void InterleaveTile(const Image& tile, Image& result, int n, int row, int column)
{
    const int width = tile.GetWidth();
    const int height = tile.GetHeight();
    for (int r = 0; r < height; ++r)
    {
        const std::uint32_t* in = reinterpret_cast<const std::uint32_t*>(tile.GetRowPtr(r));
        std::uint8_t* outRow = result.GetRowPtr(n * r + row);
        for (int c = 0; c < width; ++c)
            std::memcpy(outRow + static_cast<std::size_t>(n * c + column) * 4, in + c, 4);
    }
}

// Renders the scene n x n times with sub-pixel offsets into the result. Cameras, textures and the
// anisotropic limits are as before afterwards.
void CaptureSuperSized(RenderManagerHooks& render, const Rectf& rect, int n, Image& result, Image& tile)
{
    TextureHooks* textures = GetTextureHooks();
    GUIManagerHooks* gui = GetGUIManagerHooks();

    std::vector<int> cameraIDs;
    render.GetCameras(cameraIDs);
    std::vector<SavedCamera> cameras;
    cameras.reserve(cameraIDs.size());
    for (int camera : cameraIDs)
        if (render.CameraExists(camera))
            cameras.push_back({camera, render.GetNormalizedViewportRect(camera)});

    // The limits are forced before the textures re-apply their settings, which is when the
    // device takes the anisotropy from them.
    int savedMinAniso = 1;
    int savedMaxAniso = 16;
    std::vector<SavedTexture> savedTextures;
    if (textures)
    {
        textures->GetAnisoLimits(savedMinAniso, savedMaxAniso);
        textures->SetAnisoLimits(kCaptureAnisoLevel, kCaptureAnisoLevel);

        // Sharper mip levels for the larger image.
        const float extraBias = -1.0f - std::log2(static_cast<float>(n));
        std::vector<int> textureIDs;
        textures->FindAllTextures(textureIDs);
        savedTextures.reserve(textureIDs.size());
        for (int texture : textureIDs)
        {
            float bias = 0.0f;
            bool hasMipMap = false;
            if (!textures->GetMipBias(texture, bias, hasMipMap))
                continue;
            savedTextures.push_back({texture, bias});
            textures->SetMipBiasAndApply(texture, hasMipMap ? bias + extraBias : bias);
        }
    }

    std::memset(tile.GetImageData(), 0, static_cast<std::size_t>(tile.GetRowBytes()) * tile.GetHeight());
    for (int row = 0; row < n; ++row)
    {
        for (int column = 0; column < n; ++column)
        {
            JitterCameras(render, cameras, n, row, column);
            render.RenderCameras();
            if (gui)
                gui->Repaint();
            // A failed tile keeps what the tile held; the capture goes on.
            ReadPixelsInto(rect, tile);
            InterleaveTile(tile, result, n, row, column);
        }
    }

    if (textures)
    {
        textures->SetAnisoLimits(savedMinAniso, savedMaxAniso);
        for (const SavedTexture& saved : savedTextures)
            textures->SetMipBiasAndApply(saved.instanceID, saved.mipBias);
    }
    for (const SavedCamera& saved : cameras)
    {
        if (!render.CameraExists(saved.instanceID))
            continue;
        render.SetNormalizedViewportRect(saved.instanceID, saved.viewport);
        render.ResetProjectionMatrix(saved.instanceID);
    }
}

// The captured image, or null (reported) when none could be made.
std::unique_ptr<Image> CaptureImage(int superSize)
{
    RenderManagerHooks* render = GetRenderManagerHooks();
    if (render == nullptr)
        return nullptr;
    const Rectf rect = render->GetWindowRect();
    const int width = static_cast<int>(rect.width);
    const int height = static_cast<int>(rect.height);

    if (superSize < 2)
    {
        auto image = std::make_unique<Image>(width, height, kTexFormatRGBA32);
        if (!ReadPixelsInto(rect, *image))
            return nullptr;
        return image;
    }

    const int n = superSize;
    auto result = std::make_unique<Image>(n * width, n * height, kTexFormatRGBA32);
    Image tile(width, height, kTexFormatRGBA32);
    if (!result->IsValid() || !tile.IsValid())
        return nullptr;
    CaptureSuperSized(*render, rect, n, *result, tile);
    return result;
}
} // namespace

void CaptureScreenshot(const std::string& fileName, int superSize)
{
    PendingScreenshot& pending = Pending();
    pending.requested = true;
    pending.path = PathJoin(GetDocumentsFolderPath(), fileName);
    pending.superSize = superSize < 0 ? 0 : (superSize > kMaxSuperSize ? kMaxSuperSize : superSize);
}

bool IsScreenshotRequested()
{
    return Pending().requested;
}

void UpdateCaptureScreenshot()
{
    PendingScreenshot& pending = Pending();
    if (!pending.requested)
        return;

    std::unique_ptr<Image> image = CaptureImage(pending.superSize);
    if (image)
    {
        auto job = std::make_unique<ScreenshotJob>();
        job->path = pending.path;
        job->image = std::move(image);
        // One writer at a time: the previous file is finished first.
        Thread& writer = WriterThread();
        writer.StopAndJoin(false);
        writer.Start(&ScreenshotWriterThread, job.release());
    }
    else
    {
        ErrorString("Failed to capture screen shot");
    }

    pending.requested = false;
    pending.path.clear();
}

void WaitForScreenshotThread()
{
    WriterThread().StopAndJoin(false);
}
