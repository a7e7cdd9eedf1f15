using TolvuEngine;

// Moves its object along a circle of radius 2 about (0, 1, 0) at a quarter turn a second of
// the game's time, starting on the right; logs where it is at frame 60.
public class StripsCircler : MonoBehaviour
{
    void Update()
    {
        float angle = Time.time * Mathf.PI * 0.5f;
        transform.position = new Vector3(2 * Mathf.Cos(angle), 1 + 2 * Mathf.Sin(angle), 0);
        if (Time.frameCount == 60)
            Debug.Log(string.Format("StripsCircler at frame 60: time {0:R}", Time.time));
    }
}
