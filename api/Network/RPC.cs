using System;

namespace TovakEngine
{
    // Marks a script method that other peers may call by name through its network view.
    [AttributeUsage(AttributeTargets.Method, AllowMultiple = true)]
    public sealed class RPC : Attribute
    {
        public RPC()
        {
        }
    }
}
