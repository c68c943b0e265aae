#pragma once

struct GfxCapabilities;

// True when word occurs in the space-separated list as a whole token. False for no list, an
// empty word or a word containing a space.
bool HasSpaceSeparatedToken(const char* list, const char* word);

// Tests the current context's extension list. The list is fetched once per context and kept
// until another context is current or ProbeCommonCapabilities fetches it again; false (and
// nothing kept) while GL gives none.
bool QueryGLExtension(const char* name);

// The first probe step of both devices: driver strings into the record, printed to the console,
// the extension list fetched anew, and the graphics memory estimate.
void ProbeCommonCapabilities(GfxCapabilities& caps);

// max(min(P / 4, P - M), M / 16) with P the smallest power of two not below M (0 for 0).
int EstimateGraphicsMemoryMB(int systemMemoryMB);

// The four PVRTC formats, ETC1 and both ATC formats by their extensions, the same on both devices.
void ProbeMobileCompressedTextureFormats(GfxCapabilities& caps);

// The set-capability lines of the current context's profile for its API, applied after a probe.
void ApplyCurrentContextCapabilitySettings(GfxCapabilities& caps);
