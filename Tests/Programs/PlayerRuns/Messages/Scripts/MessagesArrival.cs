using TolvuEngine;

// Lives in the level loaded second: hears the load it arrived with, and the quit.
public class MessagesArrival : MonoBehaviour
{
    void OnLevelWasLoaded(int level) { Debug.Log("MessagesArrival OnLevelWasLoaded " + level); }
    void OnApplicationPause(bool paused) { Debug.Log("MessagesArrival OnApplicationPause " + paused); }
    void OnApplicationQuit() { Debug.Log("MessagesArrival OnApplicationQuit"); }
}
