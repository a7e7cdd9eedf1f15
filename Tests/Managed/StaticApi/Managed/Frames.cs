using TolvuEngine;

namespace StaticApiTests
{
    // Struct results as a script's code receives them (the runtime's own invoke of an internal
    // call does not follow the native return convention of small structures).
    public static class Probe
    {
        public static Vector3 MousePosition() { return Input.mousePosition; }
        public static Vector3 Acceleration() { return Input.acceleration; }
        public static Vector3 Position(int device) { return Input.GetPosition(device); }
        public static Quaternion Rotation(int device) { return Input.GetRotation(device); }
    }

    // What a script reads of the input in one frame, as one text line.
    public static class InputView
    {
        public static string Describe()
        {
            System.Text.StringBuilder text = new System.Text.StringBuilder();
            foreach (Touch t in Input.touches)
                text.Append(t.fingerId).Append(':').Append((int)t.phase).Append(' ');
            text.Append("| ").Append(Input.accelerationEvents.Length);
            return text.ToString();
        }
    }
}

namespace StaticApiTests
{
    public static class RandomProbe
    {
        public static Vector3 InsideUnitSphere() { return Random.insideUnitSphere; }
        public static Vector3 OnUnitSphere() { return Random.onUnitSphere; }
        public static Vector2 InsideUnitCircle() { return Random.insideUnitCircle; }
        public static Quaternion Rotation() { return Random.rotation; }
        public static float Range(float min, float max) { return Random.Range(min, max); }
    }
}

namespace StaticApiTests
{
    // The device classes as a script reaches them.
    public static class DeviceProbe
    {
        public static iPhoneKeyboard OpenWithText(string text) { return iPhoneKeyboard.Open(text); }

        // Every touch of both classes agrees, with the two renamed accessors.
        public static bool TouchesAgree()
        {
            Touch[] touches = Input.touches;
            iPhoneTouch[] older = iPhoneInput.touches;
            if (touches.Length != older.Length)
                return false;
            for (int i = 0; i < touches.Length; i++)
            {
                iPhoneTouch o = older[i];
                if (o.fingerId != touches[i].fingerId || o.position != touches[i].position ||
                    o.positionDelta != o.deltaPosition || o.timeDelta != o.deltaTime ||
                    o.deltaPosition != touches[i].deltaPosition || (int)o.phase != (int)touches[i].phase)
                    return false;
            }
            return true;
        }

        public static float Accuracy() { LocationInfo l = iPhoneInput.lastLocation; return l.accuracy - l.horizontalAccuracy; }
        public static void StartLocation() { iPhoneSettings.StartLocationServiceUpdates(); }
        public static void PlayMovie(string path, float r) { iPhoneUtils.PlayMovie(path, new Color(r, 0.5F, -0.3F, 1.2F)); }
    }
}

namespace StaticApiTests
{
    // The calls of the common script forms that the shorter overloads make compile.
    public static class ScriptForms
    {
        public static void Close(iPhoneKeyboard keyboard) { keyboard.Destroy(); }

        public static string RenderTextureFormats()
        {
            RenderTextureFormat[] formats = {RenderTextureFormat.ARGB32, RenderTextureFormat.Depth,
                                             RenderTextureFormat.ARGBHalf, RenderTextureFormat.ShadowMap};
            string answers = "";
            foreach (RenderTextureFormat format in formats)
                answers += SystemInfo.SupportsRenderTextureFormat(format) ? "1" : "0";
            return answers;
        }

        static int Bits(float f) { return System.BitConverter.ToInt32(System.BitConverter.GetBytes(f), 0); }

        // Each result and velocity as float bits, in call order: the forms without deltaTime
        // step by Time.deltaTime, those without maxSpeed are unclamped.
        public static int[] SmoothDamps()
        {
            float v0 = 0F, v1 = 0F, v2 = 0F, v3 = 0F, v4 = 0F;
            float r0 = Mathf.SmoothDamp(0F, 10F, ref v0, 1F);
            float r1 = Mathf.SmoothDamp(0F, 10F, ref v1, 1F, 1F);
            float r2 = Mathf.SmoothDampAngle(350F, 10F, ref v2, 1F);
            float r3 = Mathf.SmoothDampAngle(350F, 10F, ref v3, 1F, Mathf.Infinity);
            float r4 = Mathf.SmoothDamp(10F, -20F, ref v4, 0.5F);
            Vector3 w0 = Vector3.zero, w1 = Vector3.zero;
            Vector3 s0 = Vector3.SmoothDamp(Vector3.zero, new Vector3(10F, 0F, 0F), ref w0, 1F);
            Vector3 s1 = Vector3.SmoothDamp(Vector3.zero, new Vector3(10F, 0F, 0F), ref w1, 1F, 1F);
            return new int[] {Bits(r0), Bits(v0), Bits(r1), Bits(v1), Bits(r2), Bits(v2), Bits(r3), Bits(v3),
                              Bits(r4), Bits(v4), Bits(s0.x), Bits(w0.x), Bits(s1.x), Bits(w1.x),
                              Bits(s0.y + s0.z + w0.y + w0.z)};
        }
    }
}
