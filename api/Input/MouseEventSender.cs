namespace TovakEngine
{
    // What is under the mouse in one slot: the object and the camera that found it.
    struct MouseHitRecord
    {
        public GameObject target;
        public Camera camera;

        public void SendMessage(string name)
        {
            target.SendMessage(name, null, SendMessageOptions.DontRequireReceiver);
        }

        // Dead references compare equal, so two records of destroyed objects are the same.
        public static bool IsSame(MouseHitRecord a, MouseHitRecord b)
        {
            return a.target == b.target && a.camera == b.camera;
        }

        public static bool IsValid(MouseHitRecord record)
        {
            return record.target != null && record.camera != null;
        }
    }

    // Sends the mouse messages to the scene object under the mouse: a screen-space GUI element
    // (slot 0) or a collider hit by a ray from a camera (slot 1). Call once per frame, after the
    // input update: it keeps what it found in the previous call.
    class MouseEventSender
    {
        const string kMouseDown = "OnMouseDown";
        const string kMouseClick = "OnMouseClick";
        const string kMouseUp = "OnMouseUp";
        const string kMouseDrag = "OnMouseDrag";
        const string kMouseEnter = "OnMouseEnter";
        const string kMouseOver = "OnMouseOver";
        const string kMouseExit = "OnMouseExit";
        // The layer the tag manager names "Ignore Raycast".
        const int kIgnoreRaycastLayerBit = 4;

        static MouseHitRecord[] s_LastHits;
        static MouseHitRecord[] s_MouseDownHits;

        static MouseEventSender()
        {
            s_LastHits = new MouseHitRecord[2];
            s_MouseDownHits = new MouseHitRecord[2];
        }

        public MouseEventSender()
        {
        }

        public static void SendEvents()
        {
            MouseHitRecord[] current = new MouseHitRecord[2];
            Vector3 mouse = Input.mousePosition;
            Camera[] cameras = Camera.allCameras;

            if (!GUIUtility.GetMouseUsedFront())
            {
                foreach (Camera camera in cameras)
                {
                    if (!camera.pixelRect.Contains(mouse))
                        continue;

                    GUILayer layer = camera.GetComponent(typeof(GUILayer)) as GUILayer;
                    if (layer)
                    {
                        GUIElement element = layer.HitTest(mouse);
                        if (element)
                        {
                            current[0].target = element.gameObject;
                            current[0].camera = camera;
                        }
                    }

                    float farClip = camera.farClipPlane;
                    if (farClip > 0.0f)
                    {
                        Ray ray = camera.ScreenPointToRay(mouse);
                        RaycastHit hit;
                        if (Physics.Raycast(ray, out hit, farClip, camera.cullingMask & ~kIgnoreRaycastLayerBit))
                        {
                            Rigidbody body = hit.rigidbody;
                            current[1].target = body ? body.gameObject : hit.collider.gameObject;
                            current[1].camera = camera;
                            continue;
                        }
                    }
                    // A camera that clears what lies behind it also hides what earlier cameras hit.
                    CameraClearFlags clear = camera.clearFlags;
                    if (clear == CameraClearFlags.Skybox || clear == CameraClearFlags.SolidColor)
                    {
                        current[1].target = null;
                        current[1].camera = null;
                    }
                }
            }

            for (int slot = 0; slot < 2; ++slot)
                SendSlotEvents(slot, current[slot]);
        }

        static void SendSlotEvents(int slot, MouseHitRecord hit)
        {
            bool down = Input.GetMouseButtonDown(0);
            bool held = Input.GetMouseButton(0);

            if (down)
            {
                if (MouseHitRecord.IsValid(hit))
                {
                    s_MouseDownHits[slot] = hit;
                    s_MouseDownHits[slot].SendMessage(kMouseDown);
                }
            }
            else if (!held)
            {
                if (MouseHitRecord.IsValid(s_MouseDownHits[slot]))
                {
                    if (MouseHitRecord.IsSame(hit, s_MouseDownHits[slot]))
                        s_MouseDownHits[slot].SendMessage(kMouseClick);
                    s_MouseDownHits[slot].SendMessage(kMouseUp);
                    s_MouseDownHits[slot] = new MouseHitRecord();
                }
            }
            else if (MouseHitRecord.IsValid(s_MouseDownHits[slot]))
            {
                s_MouseDownHits[slot].SendMessage(kMouseDrag);
            }

            if (MouseHitRecord.IsSame(hit, s_LastHits[slot]))
            {
                if (MouseHitRecord.IsValid(hit))
                    hit.SendMessage(kMouseOver);
            }
            else
            {
                if (MouseHitRecord.IsValid(s_LastHits[slot]))
                    s_LastHits[slot].SendMessage(kMouseExit);
                if (MouseHitRecord.IsValid(hit))
                {
                    hit.SendMessage(kMouseEnter);
                    hit.SendMessage(kMouseOver);
                }
            }
            s_LastHits[slot] = hit;
        }
    }
}
