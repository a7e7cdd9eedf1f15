using TolvuEngine;

// Turns its game object off from OnEnable and on again from OnDisable, once armed.
public class HostileToggler : MonoBehaviour
{
    public static bool armed;
    public static int toggles;

    void OnEnable()
    {
        if (!armed)
            return;
        ++toggles;
        gameObject.active = false;
    }

    void OnDisable()
    {
        if (!armed)
            return;
        ++toggles;
        gameObject.active = true;
    }
}

// A script's own recursion through the engine: SendMessage("Update") from Update, and
// activation toggled from OnEnable and OnDisable.
public class HostileReentry : MonoBehaviour
{
    int frame;
    int nested = -1;

    void Update()
    {
        if (nested >= 0)
        {
            ++nested;
            SendMessage("Update");
            return;
        }
        ++frame;
        if (frame == 2)
        {
            nested = 0;
            SendMessage("Update");
            Debug.Log("HostileReentry message nested " + nested);
            nested = -1;
        }
        if (frame == 3)
        {
            GameObject toggled = new GameObject("Toggled");
            toggled.active = false;
            toggled.AddComponent<HostileToggler>();
            HostileToggler.armed = true;
            toggled.active = true;
            HostileToggler.armed = false;
            Debug.Log("HostileReentry toggled " + HostileToggler.toggles);
        }
        if (frame == 5)
            Debug.Log("HostileReentry heartbeat " + Time.frameCount);
    }
}
