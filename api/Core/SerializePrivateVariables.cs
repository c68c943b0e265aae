using System;

namespace TovakEngine
{
    // A class carrying it has its private fields stored, not only its public ones.
    [AttributeUsage(AttributeTargets.Class, Inherited = false)]
    public sealed class SerializePrivateVariables : Attribute
    {
    }
}
