using System;
using TolvuEngine;

// Non-finite and out-of-range numbers handed to queries and texture reads.
public class HostileNumbers : MonoBehaviour
{
    int frame;

    void Update()
    {
        ++frame;
        if (frame == 2)
            Probe();
        if (frame == 4)
            Debug.Log("HostileNumbers heartbeat " + Time.frameCount);
    }

    static void Try(string what, Func<object> call)
    {
        try
        {
            Debug.Log("HostileNumbers " + what + " = " + call());
        }
        catch (Exception e)
        {
            Debug.Log("HostileNumbers " + what + " threw " + e.GetType().Name);
        }
    }

    void Probe()
    {
        float inf = float.PositiveInfinity, nan = float.NaN;
        Try("CheckCapsule infinite end", () => Physics.CheckCapsule(Vector3.zero, new Vector3(inf, 0, 0), 1));
        Try("CheckCapsule NaN radius", () => Physics.CheckCapsule(Vector3.zero, Vector3.one, nan));
        Try("CheckCapsule huge length", () => Physics.CheckCapsule(new Vector3(-3e38f, 0, 0), new Vector3(3e38f, 0, 0), 1e-30f));
        Try("CheckSphere NaN centre", () => Physics.CheckSphere(new Vector3(nan, 0, 0), 1));
        Try("OverlapSphere infinite radius", () => Physics.OverlapSphere(Vector3.zero, inf).Length);
        Try("Raycast NaN direction", () => Physics.Raycast(Vector3.zero, new Vector3(nan, 1, 0), 10));
        Try("RaycastAll NaN distance", () => Physics.RaycastAll(Vector3.zero, Vector3.up, nan).Length);
        Try("SphereCast infinite origin", () => { RaycastHit hit; return Physics.SphereCast(new Vector3(-inf, 0, 0), 1, Vector3.up, out hit, 10, -1); });

        Texture2D texture = new Texture2D(4, 4);
        Try("ReadPixels near int.MaxValue", () => { texture.ReadPixels(new Rect(0, 0, 4, 4), int.MaxValue - 2, int.MaxValue - 2); return "done"; });
        Try("ReadPixels huge rectangle", () => { texture.ReadPixels(new Rect(inf, -inf, nan, 3e9f), 0, 0); return "done"; });
        Try("ReadPixels negative destination", () => { texture.ReadPixels(new Rect(0, 0, 4, 4), -5, int.MinValue); return "done"; });
        Try("GetPixels huge block", () => texture.GetPixels(int.MaxValue - 1, int.MaxValue - 1, int.MaxValue, int.MaxValue, 0).Length);
        Try("SetPixels negative block", () => { texture.SetPixels(-1, -1, -int.MaxValue, 3, new Color[3], 0); return "done"; });
        Try("Texture2D huge size", () => new Texture2D(int.MaxValue, int.MaxValue).width);
        Try("Texture2D negative size", () => new Texture2D(-4, -4).width);
        Try("Resize huge", () => texture.Resize(int.MaxValue, 2));
    }
}
