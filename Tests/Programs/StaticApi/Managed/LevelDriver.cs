using TolvuEngine;

// In the first level: reports the build, counts player runs in the preferences, and loads
// the second level by its name in another letter case.
public class LevelDriver : MonoBehaviour
{
    int frame;

    void Start()
    {
        int runs = PlayerPrefs.GetInt("runs") + 1;
        PlayerPrefs.SetInt("runs", runs);
        PlayerPrefs.Save();
        Debug.Log("LevelDriver: run " + runs + " level " + Application.loadedLevel + " '" +
                  Application.loadedLevelName + "' of " + Application.levelCount + " data " +
                  (Application.dataPath.EndsWith("/bundle/Data") ? "ok" : Application.dataPath));
    }

    void Update()
    {
        frame++;
        if (frame == 3)
        {
            Debug.Log("LevelDriver: missing " + (Application.LoadLevelAsync("Nowhere") == null ? "null" : "object"));
            Application.LoadLevel("LEVEL0");
            Debug.Log("LevelDriver: loading");
        }
    }
}

// In the second level: reports where it is, then quits, cancels and quits again.
public class LevelReport : MonoBehaviour
{
    int frame;

    void Start()
    {
        Debug.Log("LevelReport: level " + Application.loadedLevel + " '" + Application.loadedLevelName + "' loading " +
                  Application.isLoadingLevel);
    }

    void Update()
    {
        frame++;
        if (frame == 2)
        {
            Application.Quit();
            Application.CancelQuit();
            Debug.Log("LevelReport: quit cancelled");
        }
        else if (frame == 4)
        {
            Debug.Log("LevelReport: quitting");
            Application.Quit();
        }
        else if (frame > 4)
            Debug.Log("LevelReport: still running at " + frame);
    }
}
