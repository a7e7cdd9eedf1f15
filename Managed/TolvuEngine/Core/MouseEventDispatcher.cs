namespace TolvuEngine
{
    // Turns the pointer and mouse button 0 into messages on the game objects under the
    // pointer, found through a physics ray of every camera: "OnMouseDown" when the button goes
    // down on an object, "OnMouseDrag" every frame while it is held (wherever the pointer is),
    // "OnMouseUp" to that object when it is released; "OnMouseEnter", "OnMouseOver" every frame
    // and "OnMouseExit" as the pointer comes, stays and leaves. The engine runs it once a frame
    // after the GUI's events, before the update behaviours; while the GUI uses the mouse
    // nothing is under the pointer.
    public sealed partial class MouseEventDispatcher
    {
        private struct MouseHitRecord
        {
            public GameObject target;
            public Camera camera;

            public MouseHitRecord(GameObject target, Camera camera)
            {
                this.target = target;
                this.camera = camera;
            }

            public void SendMessage(string name)
            {
                target.SendMessage(name, null, SendMessageOptions.DontRequireReceiver);
            }

            // Destroyed objects equal null, so a destroyed target is not set.
            public static bool Equal(MouseHitRecord a, MouseHitRecord b)
            {
                return a.target == b.target && a.camera == b.camera;
            }

            public static bool IsSet(MouseHitRecord r)
            {
                return r.target != null && r.camera != null;
            }
        }

        // Index 0: GUI elements, 1: physics objects.
        private static MouseHitRecord[] s_Hover;
        private static MouseHitRecord[] s_Button;
        // This frame's hits, kept from frame to frame so that a frame allocates no array.
        private static MouseHitRecord[] s_Current;
        // The list of all cameras, kept likewise; grown when more cameras appear.
        private static Camera[] s_Cameras = new Camera[4];

        static MouseEventDispatcher()
        {
            s_Hover = new MouseHitRecord[2];
            s_Button = new MouseHitRecord[2];
            s_Current = new MouseHitRecord[2];
        }

        public MouseEventDispatcher()
        {
        }

        public static void DispatchMouseEvents()
        {
            MouseHitRecord[] current = s_Current;
            current[0] = new MouseHitRecord();
            current[1] = new MouseHitRecord();
            Vector3 position = Input.mousePosition;
            int cameraCount = INTERNAL_CopyAllCameras(s_Cameras);
            if (cameraCount > s_Cameras.Length)
            {
                s_Cameras = new Camera[cameraCount * 2];
                cameraCount = INTERNAL_CopyAllCameras(s_Cameras);
            }
            Camera[] cameras = s_Cameras;
            if (!GUIUtility.mouseUsed)
            {
                for (int c = 0; c < cameraCount && c < cameras.Length; ++c)
                {
                    Camera camera = cameras[c];
                    if (camera == null || !camera.pixelRect.Contains(new Vector2(position.x, position.y)))
                        continue;
                    // GUI elements are hit through the camera's GUI layer once that hit test exists.
                    float far = camera.farClipPlane;
                    RaycastHit hit;
                    if (far > 0.0f && Physics.Raycast(camera.ScreenPointToRay(position), out hit, far, camera.cullingMask & ~4))
                    {
                        Rigidbody body = hit.rigidbody;
                        GameObject target = body != null ? body.gameObject : hit.collider.gameObject;
                        current[1] = new MouseHitRecord(target, camera);
                    }
                    else if (camera.clearFlags == CameraClearFlags.Skybox || camera.clearFlags == CameraClearFlags.SolidColor)
                        current[1] = new MouseHitRecord();
                }
            }

            bool pressed = Input.GetMouseButtonDown(0);
            bool held = Input.GetMouseButton(0);
            for (int i = 0; i < 2; ++i)
            {
                MouseHitRecord button = pressed ? current[i] : (held ? s_Button[i] : new MouseHitRecord());
                if (MouseHitRecord.Equal(button, s_Button[i]))
                {
                    if (MouseHitRecord.IsSet(button))
                        button.SendMessage("OnMouseDrag");
                }
                else
                {
                    if (MouseHitRecord.IsSet(s_Button[i]))
                        s_Button[i].SendMessage("OnMouseUp");
                    if (MouseHitRecord.IsSet(button))
                    {
                        button.SendMessage("OnMouseDown");
                        button.SendMessage("OnMouseDrag");
                    }
                }
                s_Button[i] = button;

                MouseHitRecord hover = current[i];
                if (MouseHitRecord.Equal(hover, s_Hover[i]))
                {
                    if (MouseHitRecord.IsSet(hover))
                        hover.SendMessage("OnMouseOver");
                }
                else
                {
                    if (MouseHitRecord.IsSet(s_Hover[i]))
                        s_Hover[i].SendMessage("OnMouseExit");
                    if (MouseHitRecord.IsSet(hover))
                    {
                        hover.SendMessage("OnMouseEnter");
                        hover.SendMessage("OnMouseOver");
                    }
                }
                s_Hover[i] = hover;
            }
        }
    }
}
