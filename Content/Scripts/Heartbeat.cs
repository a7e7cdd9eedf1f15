using System.Globalization;
using TolvuEngine;

// The default content's script: it reports its life cycle and keeps count of its frames,
// so a run of the default data shows managed code at work in every frame.
public class Heartbeat : MonoBehaviour
{
    const int kReportEvery = 60;

    // Set by the level; reported at Awake, so a run shows what the level stored.
    public string greeting = "unset";
    public float beatLength = 1;
    [SerializeField] int beatsPerBar = 4;
    public Vector3 offset;
    public Transform watched;
    public int[] pattern;

    int updates;
    int lateUpdates;
    int fixedUpdates;
    bool started;
    bool updatedThisFrame;

    void Awake()
    {
        Debug.Log("Heartbeat: Awake");
        string beats = "";
        if (pattern != null)
            foreach (int beat in pattern)
                beats += (beats.Length == 0 ? "" : ",") + beat;
        Debug.Log("Heartbeat: fields \"" + greeting + "\" " + beatLength.ToString(CultureInfo.InvariantCulture) + " " +
                  beatsPerBar + " " + offset + " " + (watched != null ? watched.position.ToString() : "null") +
                  " [" + beats + "]");
    }

    void OnEnable()
    {
        Debug.Log("Heartbeat: OnEnable");
    }

    void Start()
    {
        if (updates != 0 || started)
            Debug.LogWarning("Heartbeat: Start came late or twice");
        started = true;
        Debug.Log("Heartbeat: Start");
    }

    void Update()
    {
        if (!started)
            Debug.LogWarning("Heartbeat: Update before Start");
        if (updatedThisFrame)
            Debug.LogWarning("Heartbeat: a second Update without LateUpdate");
        updatedThisFrame = true;
        updates++;
        if (updates == 1)
            Debug.Log("Heartbeat: first Update");
        if (updates % kReportEvery == 0)
            Debug.Log("Heartbeat: " + updates + " frames");
    }

    void LateUpdate()
    {
        if (!updatedThisFrame)
            Debug.LogWarning("Heartbeat: LateUpdate without Update");
        updatedThisFrame = false;
        lateUpdates++;
    }

    void FixedUpdate()
    {
        fixedUpdates++;
        if (fixedUpdates == 1)
            Debug.Log("Heartbeat: first FixedUpdate");
    }

    void OnDisable()
    {
        Debug.Log("Heartbeat: OnDisable after " + updates + " updates, " + lateUpdates + " late updates, " +
                  fixedUpdates + " fixed updates");
    }

    void OnDestroy()
    {
        Debug.Log("Heartbeat: OnDestroy");
    }
}
