using System.Collections;
using TolvuEngine;

// Loads the next level asynchronously from a coroutine, surviving the switch, and reports
// what the operation and the scene say before the wait and once it resumes, with the frames it
// waited; then quits.
public class WebLevelLoader : MonoBehaviour
{
    int frame;

    void Start()
    {
        DontDestroyOnLoad(gameObject);
        StartCoroutine(LoadNext());
    }

    void Update()
    {
        ++frame;
    }

    IEnumerator LoadNext()
    {
        AsyncOperation operation = Application.LoadLevelAsync(1);
        Debug.Log("WebLevelLoader waits: done " + operation.isDone + ", level " + Application.loadedLevel +
                  ", marker " + (GameObject.Find("Second Level Marker") != null));
        yield return operation;
        Debug.Log("WebLevelLoader resumed: done " + operation.isDone + ", progress " + operation.progress +
                  ", level " + Application.loadedLevel + ", marker " + (GameObject.Find("Second Level Marker") != null) +
                  ", frames waited " + (frame > 0) + " (" + frame + ")");
        Application.Quit();
    }
}
