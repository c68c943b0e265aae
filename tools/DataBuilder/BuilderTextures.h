#pragma once

class Texture2D;

// A baked-lightmap stand-in made with the engine's own texture class: size x size RGB24 texels
// running from the `from` colour at the bottom left to the `to` colour at the top right.
Texture2D* CreateGradientLightmap(const char* name, int size, const unsigned char from[3], const unsigned char to[3]);
