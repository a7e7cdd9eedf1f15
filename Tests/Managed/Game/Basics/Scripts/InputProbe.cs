using TolvuEngine;

// Logs, with the frame count, the frames in which the game's virtual buttons go down or up
// and where each touch begins, in the pixels scripts see.
public class InputProbe : MonoBehaviour
{
    static readonly string[] buttons = { "ResetButton", "BackButton" };

    void Update()
    {
        int frame = Time.frameCount;
        foreach (string button in buttons)
        {
            if (Input.GetButtonDown(button))
                Debug.Log("InputProbe " + frame + " " + button + " down");
            if (Input.GetButtonUp(button))
                Debug.Log("InputProbe " + frame + " " + button + " up");
        }
        for (int i = 0; i < Input.touchCount; ++i)
        {
            Touch touch = Input.GetTouch(i);
            if (touch.phase == TouchPhase.Began)
                Debug.Log("InputProbe " + frame + " touch at " + touch.position.x + " " + touch.position.y);
        }
    }
}
