using System.Collections;

namespace TovakEngine
{
    // What a collision message tells its receiver about the other party. The engine fills the
    // fields; a destroyed object counts as none.
    public class Collision
    {
#pragma warning disable 169, 649
        Vector3 m_RelativeVelocity;
        Rigidbody m_Rigidbody;
        Collider m_Collider;
        ContactPoint[] m_Contacts;
#pragma warning restore 169, 649

        public Collision()
        {
        }

        // The other party's velocity minus the receiver's.
        public Vector3 relativeVelocity
        {
            get { return m_RelativeVelocity; }
        }

        public Rigidbody rigidbody
        {
            get { return m_Rigidbody; }
        }

        public Collider collider
        {
            get { return m_Collider; }
        }

        public Transform transform
        {
            get { return rigidbody != null ? rigidbody.transform : collider.transform; }
        }

        public GameObject gameObject
        {
            get { return m_Rigidbody != null ? m_Rigidbody.gameObject : m_Collider.gameObject; }
        }

        public ContactPoint[] contacts
        {
            get { return m_Contacts; }
        }

        public virtual IEnumerator GetEnumerator()
        {
            return contacts.GetEnumerator();
        }

        public Vector3 relativeVelocityAlias
        {
            get { return m_RelativeVelocity; }
        }

        public Vector3 zeroVector
        {
            get { return new Vector3(0, 0, 0); }
        }

        public Component other
        {
            get { return m_Rigidbody != null ? (Component)m_Rigidbody : (Component)m_Collider; }
        }
    }
}
