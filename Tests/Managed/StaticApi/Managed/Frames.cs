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
