using System.Collections;
using TolvuEngine;

// Destroys its own game object from the call its static mode names.
public class HostileSelfDestroyer : MonoBehaviour
{
    public static string mode = "";

    void Awake() { if (mode == "Awake") DestroyImmediate(gameObject); }
    void OnEnable() { if (mode == "OnEnable") DestroyImmediate(gameObject); }
    void OnDisable() { if (mode == "OnDisable") DestroyImmediate(gameObject); }
    void Start() { if (mode == "Start") DestroyImmediate(gameObject); }
    void Ping() { if (mode == "Ping") DestroyImmediate(gameObject); }
}

// Runs a coroutine whose second step destroys its game object.
public class HostileCoroutineOwner : MonoBehaviour
{
    public IEnumerator DestroyInStep()
    {
        yield return null;
        DestroyImmediate(gameObject);
        yield return null;
        Debug.Log("HostileCoroutineOwner coroutine ran on after its game object was destroyed");
    }
}

// Listens beside a self-destroyer: it must not hear a message sent after its game object is gone.
public class HostilePingListener : MonoBehaviour
{
    void Ping() { Debug.Log("HostilePingListener heard Ping"); }
}

// Each engine call that runs a script which destroys the object the call goes on with.
public class HostileDestruction : MonoBehaviour
{
    int frame;
    GameObject started, coroutineOwner;

    void Update()
    {
        ++frame;
        if (frame == 2)
            Probe();
        if (frame == 3)
            Debug.Log("HostileDestruction start " + (started == null));
        if (frame == 5)
            Debug.Log("HostileDestruction coroutine " + (coroutineOwner == null));
        if (frame == 8)
            Debug.Log("HostileDestruction heartbeat " + Time.frameCount);
    }

    static GameObject Inactive(string name)
    {
        HostileSelfDestroyer.mode = "";
        GameObject gameObject = new GameObject(name);
        gameObject.active = false;
        gameObject.AddComponent<HostileSelfDestroyer>();
        return gameObject;
    }

    void Probe()
    {
        // Activation whose Awake, then whose OnEnable, destroys the game object.
        GameObject awoken = Inactive("Awoken");
        HostileSelfDestroyer.mode = "Awake";
        awoken.active = true;
        Debug.Log("HostileDestruction activate/Awake " + (awoken == null));

        GameObject enabled = Inactive("Enabled");
        HostileSelfDestroyer.mode = "OnEnable";
        enabled.active = true;
        Debug.Log("HostileDestruction activate/OnEnable " + (enabled == null));

        // Deactivation whose OnDisable destroys it.
        HostileSelfDestroyer.mode = "";
        GameObject disabled = new GameObject("Disabled");
        disabled.AddComponent<HostileSelfDestroyer>();
        HostileSelfDestroyer.mode = "OnDisable";
        disabled.active = false;
        Debug.Log("HostileDestruction deactivate/OnDisable " + (disabled == null));

        // Destroy, which disables the behaviours first: one's OnDisable destroys the game object
        // (two behaviours, so the walk would go on past it); then a parent whose child does so.
        HostileSelfDestroyer.mode = "";
        GameObject destroyed = new GameObject("Destroyed");
        destroyed.AddComponent<HostileSelfDestroyer>();
        destroyed.AddComponent<HostileSelfDestroyer>();
        HostileSelfDestroyer.mode = "OnDisable";
        Destroy(destroyed);
        Debug.Log("HostileDestruction Destroy/OnDisable " + (destroyed == null));
        HostileSelfDestroyer.mode = "";
        GameObject parent = new GameObject("Parent");
        GameObject child = new GameObject("Child");
        child.AddComponent<HostileSelfDestroyer>();
        child.AddComponent<HostileSelfDestroyer>();
        child.transform.parent = parent.transform;
        HostileSelfDestroyer.mode = "OnDisable";
        Destroy(parent);
        Debug.Log("HostileDestruction Destroy child/OnDisable " + (child == null));
        HostileSelfDestroyer.mode = "";

        // AddComponent on an active game object whose new behaviour's Awake destroys it.
        GameObject added = new GameObject("Added");
        HostileSelfDestroyer.mode = "Awake";
        Component component = added.AddComponent<HostileSelfDestroyer>();
        Debug.Log("HostileDestruction AddComponent " + (component == null) + " " + (added == null));

        // Enabling a behaviour whose OnEnable destroys its game object.
        HostileSelfDestroyer.mode = "";
        GameObject reenabled = new GameObject("Reenabled");
        HostileSelfDestroyer behaviour = reenabled.AddComponent<HostileSelfDestroyer>();
        behaviour.enabled = false;
        HostileSelfDestroyer.mode = "OnEnable";
        behaviour.enabled = true;
        Debug.Log("HostileDestruction enabled " + (reenabled == null));

        // Instantiate whose copy's Awake destroys the copy.
        HostileSelfDestroyer.mode = "";
        GameObject template = new GameObject("Template");
        template.AddComponent<HostileSelfDestroyer>();
        HostileSelfDestroyer.mode = "Awake";
        Object copy = Instantiate(template);
        Debug.Log("HostileDestruction Instantiate " + (copy == null) + " " + (template != null));
        HostileSelfDestroyer.mode = "Awake";
        Object placed = Instantiate(template, new Vector3(1, 2, 3), Quaternion.identity);
        Debug.Log("HostileDestruction Instantiate at " + (placed == null));

        // A message whose first receiver destroys the game object before the second hears it.
        HostileSelfDestroyer.mode = "";
        GameObject pinged = new GameObject("Pinged");
        pinged.AddComponent<HostileSelfDestroyer>();
        pinged.AddComponent<HostilePingListener>();
        HostileSelfDestroyer.mode = "Ping";
        pinged.SendMessage("Ping");
        Debug.Log("HostileDestruction SendMessage " + (pinged == null));

        // Start, then a coroutine step, destroying their game object.
        HostileSelfDestroyer.mode = "";
        started = new GameObject("Started");
        started.AddComponent<HostileSelfDestroyer>();
        coroutineOwner = new GameObject("Coroutine");
        HostileCoroutineOwner owner = coroutineOwner.AddComponent<HostileCoroutineOwner>();
        owner.StartCoroutine(owner.DestroyInStep());
        HostileSelfDestroyer.mode = "Start";
    }
}
