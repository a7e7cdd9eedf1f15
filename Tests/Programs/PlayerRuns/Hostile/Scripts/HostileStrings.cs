using System;
using TolvuEngine;

// Strings with NUL characters across the boundary: refused in names, kept in values.
public class HostileStrings : MonoBehaviour
{
    int frame;

    void Update()
    {
        ++frame;
        if (frame == 2)
            Probe();
        if (frame == 4)
            Debug.Log("HostileStrings heartbeat " + Time.frameCount);
    }

    static string Show(string s)
    {
        return s == null ? "null" : s.Replace("\0", "<NUL>") + " (" + s.Length + ")";
    }

    static void Try(string what, Func<object> call)
    {
        try
        {
            object result = call();
            Debug.Log("HostileStrings " + what + " = " + (result is string ? Show((string)result) : (result == null ? "null" : result.ToString())));
        }
        catch (Exception e)
        {
            Debug.Log("HostileStrings " + what + " threw " + e.GetType().Name);
        }
    }

    void Probe()
    {
        // Values keep every character; keys too, as the store keeps their lengths.
        PlayerPrefs.SetString("hostile\0key", "x\0y");
        Try("value", () => PlayerPrefs.GetString("hostile\0key"));
        Try("shorter key", () => PlayerPrefs.HasKey("hostile"));
        Try("default", () => PlayerPrefs.GetString("missing", "d\0e"));

        // Names and paths with a NUL are refused.
        Try("AddComponent", () => gameObject.AddComponent("Rigidbody\0Junk"));
        Try("rigidbody after", () => gameObject.GetComponent(typeof(Rigidbody)));
        Try("name", () => { gameObject.name = "Renamed\0Junk"; return gameObject.name; });
        Try("Find", () => GameObject.Find("Hostile Strings\0Junk"));
        Try("tag", () => { gameObject.tag = "Untagged\0Junk"; return gameObject.tag; });
        Try("SendMessage", () => { SendMessage("Update\0Junk", SendMessageOptions.DontRequireReceiver); return "sent"; });
        Try("Resources.Load", () => Resources.Load("a\0b"));
        // A shader property name is a name too: "_Color\0Junk" must not set "_Color".
        Try("PropertyToID", () => Shader.PropertyToID("_Color\0Junk"));
        Try("SetGlobalFloat", () => { Shader.SetGlobalFloat("_Hostile\0Junk", 2); return "set"; });

    }
}
