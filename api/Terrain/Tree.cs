using System.Runtime.CompilerServices;

namespace TovakEngine
{
    // Marks a game object as a tree: its renderer gets the wind each time it is drawn.
    public sealed class Tree : Component
    {
        // The tree's data object is not kept at run time: reads give null, writes are ignored.
        public extern ScriptableObject data
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
    }
}
