#pragma once

class Texture2D;
class WWW;

// Decodes a finished download's bytes into the texture, compressed when the texture already
// holds a DXT format and the device supports it.
void LoadDownloadedImageIntoTexture(WWW& download, Texture2D& texture);
// Installs the web request's texture hooks: a new texture of the download, and its image
// decoded into an existing texture.
void InstallWWWImageHooks();
