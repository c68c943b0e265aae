namespace TovakEngine
{
    // What a character controller hit while moving; filled by the controller.
    public class ControllerColliderHit
    {
#pragma warning disable 169, 649
        CharacterController m_Controller;
        Collider m_Collider;
        Vector3 m_Point;
        Vector3 m_Normal;
        Vector3 m_MoveDirection;
        float m_MoveLength;
        int m_Push;
#pragma warning restore 169, 649

        public ControllerColliderHit()
        {
        }

        public CharacterController controller
        {
            get { return m_Controller; }
        }

        public Collider collider
        {
            get { return m_Collider; }
        }

        public Rigidbody rigidbody
        {
            get { return m_Collider.attachedRigidbody; }
        }

        public GameObject gameObject
        {
            get { return m_Collider.gameObject; }
        }

        public Transform transform
        {
            get { return m_Collider.transform; }
        }

        public Vector3 point
        {
            get { return m_Point; }
        }

        public Vector3 normal
        {
            get { return m_Normal; }
        }

        public Vector3 moveDirection
        {
            get { return m_MoveDirection; }
        }

        public float moveLength
        {
            get { return m_MoveLength; }
        }

        internal bool push
        {
            get { return m_Push != 0; }
            set { m_Push = value ? 1 : 0; }
        }
    }
}
