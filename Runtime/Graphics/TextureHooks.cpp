/*
 * Keeps one process-wide pointer to the texture hooks, null until set.
 */
#include "Runtime/Graphics/TextureHooks.h"

namespace
{
TextureHooks* s_TextureHooks = nullptr;
} // namespace

TextureHooks* GetTextureHooks()
{
    return s_TextureHooks;
}

void SetTextureHooks(TextureHooks* hooks)
{
    s_TextureHooks = hooks;
}
