#pragma once

#include "Runtime/Graphics/TextureFormat.h"

class ImageReference;

// Pixel-format conversion between image views: Alpha8, the 16-bit formats 2 (4 bits a channel,
// red highest) and 7 (5-6-5), RGB24, ARGB32 and BGRA32 into RGBA32, RGBA32 into Alpha8, RGB24
// and ARGB32, and any format into itself. The overlapping area (the smaller width and height)
// is converted row by row at each view's row bytes. False, nothing written, for other pairs.
bool BlitImage(const ImageReference& source, ImageReference& destination);

// How a blit treats differing sizes: 0 copies the overlapping bottom-left area, 1 resamples
// with the nearest texel, 2 resamples bilinearly when both formats are the same and with the
// nearest texel otherwise.
enum BlitMode
{
    kBlitCopy = 0,
    kBlitNearest = 1,
    kBlitFiltered = 2,
};

// Converts between any two image-view formats (through RGBA bytes, so channels a format lacks
// read as 255) and resamples as the mode says. Equal formats and sizes are copied row by row.
// Converting or resampling the float format is refused with an error; false, nothing written,
// also when either view has no data.
bool BlitImage(const ImageReference& source, ImageReference& destination, BlitMode mode);
