using System.Runtime.CompilerServices;

namespace TovakEngine
{
    // A set of layers: bit n stands for layer n.
    public struct LayerMask
    {
        int m_Mask;

        public static implicit operator int(LayerMask mask)
        {
            return mask.m_Mask;
        }

        public static implicit operator LayerMask(int intVal)
        {
            LayerMask mask;
            mask.m_Mask = intVal;
            return mask;
        }

        public int value
        {
            get { return m_Mask; }
            set { m_Mask = value; }
        }

        // Empty for an unnamed layer; outside 0 to 31 also logs an error.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string LayerToName(int layer);

        // -1 when no layer has the name.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int NameToLayer(string layerName);
    }
}
