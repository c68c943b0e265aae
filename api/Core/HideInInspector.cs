using System;

namespace TovakEngine
{
    // Marks a stored field as one no property view lists; storage is unchanged.
    [AttributeUsage(AttributeTargets.Field, Inherited = true)]
    public sealed class HideInInspector : Attribute
    {
    }
}
