using TolvuEngine;

// Says which scene it woke up in, by name and build index, then loads loadName by name
// after loadAfterFrames frames when one is given.
public class NamedSceneDriver : MonoBehaviour
{
    public string loadName = "";
    public int loadAfterFrames = 3;
    int frames;

    void Start()
    {
        Debug.Log("NamedSceneDriver in \"" + Application.loadedLevelName + "\" index " + Application.loadedLevel);
    }

    void Update()
    {
        if (++frames == loadAfterFrames && loadName.Length > 0)
        {
            Debug.Log("NamedSceneDriver loads \"" + loadName + "\"");
            Application.LoadLevel(loadName);
        }
    }
}
