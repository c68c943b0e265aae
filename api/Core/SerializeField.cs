using System;

namespace TovakEngine
{
    // A private field carrying it is stored with its script like a public one.
    [AttributeUsage(AttributeTargets.Field, Inherited = true)]
    public sealed class SerializeField : Attribute
    {
    }
}
