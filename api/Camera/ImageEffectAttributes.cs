using System;

namespace TovakEngine
{
    // On OnRenderImage: the effect runs after the opaque geometry, before the transparent.
    [AttributeUsage(AttributeTargets.Method)]
    public sealed class ImageEffectOpaque : Attribute
    {
    }

    // On OnRenderImage: the effect turns an HDR image into an LDR one, so the textures after it
    // need no HDR format.
    [AttributeUsage(AttributeTargets.Method)]
    public sealed class ImageEffectTransformsToLDR : Attribute
    {
    }
}
