using System.Runtime.CompilerServices;

namespace TovakEngine
{
    // One hit of a physics query. The fields mirror the native hit record, which the engine
    // copies in as a block before it puts the collider's handle in the last field.
    public struct RaycastHit
    {
#pragma warning disable 169, 649
        Vector3 m_Point;
        Vector3 m_Normal;
        int m_FaceID;
        float m_Distance;
        Vector2 m_UV;
        Collider m_Collider;
#pragma warning restore 169, 649

        public Vector3 point
        {
            get { return m_Point; }
            set { m_Point = value; }
        }

        public Vector3 normal
        {
            get { return m_Normal; }
            set { m_Normal = value; }
        }

        // The hit inside its triangle: (1 - (u + v), u, v).
        public Vector3 barycentricCoordinate
        {
            get { return new Vector3(1.0f - (m_UV.y + m_UV.x), m_UV.x, m_UV.y); }
            set { m_UV = new Vector2(value.x, value.y); }
        }

        public float distance
        {
            get { return m_Distance; }
            set { m_Distance = value; }
        }

        public int triangleIndex
        {
            get { return m_FaceID; }
        }

        public Vector2 textureCoord
        {
            get { return TexCoord(0); }
        }

        public Vector2 textureCoord2
        {
            get { return TexCoord(1); }
        }

        public Vector2 textureCoord1
        {
            get { return TexCoord(1); }
        }

        // The second coordinates placed in the renderer's lightmap.
        public Vector2 lightmapCoord
        {
            get
            {
                Vector2 coord = TexCoord(1);
                if (m_Collider != null && m_Collider.renderer != null)
                {
                    Vector4 tilingOffset = m_Collider.renderer.lightmapTilingOffset;
                    coord.x = coord.x * tilingOffset.x + tilingOffset.z;
                    coord.y = coord.y * tilingOffset.y + tilingOffset.w;
                }
                return coord;
            }
        }

        public Collider collider
        {
            get { return m_Collider; }
        }

        public Rigidbody rigidbody
        {
            get { return collider != null ? collider.attachedRigidbody : null; }
        }

        public Transform transform
        {
            get
            {
                Rigidbody body = rigidbody;
                if (body != null)
                    return body.transform;
                if (collider != null)
                    return collider.transform;
                return null;
            }
        }

        Vector2 TexCoord(int channel)
        {
            Vector2 coord;
            INTERNAL_CALL_CalculateRaycastTexCoord(out coord, m_Collider, ref m_UV, ref m_Point, m_FaceID, channel);
            return coord;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_CalculateRaycastTexCoord(out Vector2 output, Collider collider, ref Vector2 uv,
                                                                   ref Vector3 point, int face, int textureCoord);
    }
}
