using TolvuEngine;

// Kept across the level switch it asks for; reports every engine message it hears, with its
// argument, and moves itself to another layer (a change the engine keeps to its components).
public class MessagesListener : MonoBehaviour
{
    int frames;

    void Awake()
    {
        DontDestroyOnLoad(gameObject);
    }

    void Update()
    {
        ++frames;
        if (frames == 2)
            gameObject.layer = 5;
        if (frames == 3)
        {
            Debug.Log("MessagesListener loads level 1");
            Application.LoadLevel(1);
        }
    }

    void OnLevelWasLoaded(int level) { Debug.Log("MessagesListener OnLevelWasLoaded " + level); }
    void OnApplicationPause(bool paused) { Debug.Log("MessagesListener OnApplicationPause " + paused); }
    void OnApplicationFocus(bool focused) { Debug.Log("MessagesListener OnApplicationFocus " + focused); }
    void OnApplicationQuit() { Debug.Log("MessagesListener OnApplicationQuit"); }
    void OnLayersChanged() { Debug.Log("MessagesListener OnLayersChanged"); }
}
