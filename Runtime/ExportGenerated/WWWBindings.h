#pragma once

#include <span>

#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

struct _MonoObject;
class WWW;

// The web-request internal calls ("TovakEngine.WWW::..."), in registration order.
std::span<const ScriptingInternalCall> GetWWWInternalCalls();
void RegisterWWWInternalCalls();

// The native download a managed WWW holds; null after disposal.
WWW* GetManagedWWWPointer(_MonoObject* managed);

// Downloads turned into textures and audio clips: the graphics and audio code install these;
// while one is missing its calls answer null and load nothing.
struct WWWMediaHooks
{
    // A new texture of the downloaded image (a placeholder before the download finished).
    _MonoObject* (*getTexture)(WWW& download, bool markNonReadable) = nullptr;
    // Decodes the finished download into an existing texture; the texture's object resolves.
    void (*loadImageIntoTexture)(WWW& download, _MonoObject* texture) = nullptr;
    // A new audio clip that plays from the download; null when it cannot be made.
    _MonoObject* (*getAudioClip)(WWW& download, bool threeD, bool stream, int audioType) = nullptr;
};
void SetWWWMediaHooks(const WWWMediaHooks& hooks);
const WWWMediaHooks& GetWWWMediaHooks();
