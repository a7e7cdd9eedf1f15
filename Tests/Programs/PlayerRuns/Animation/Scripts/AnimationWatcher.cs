using TolvuEngine;

// Reports when the level's animation started, where the cube is after the animation has
// run in two frames, and each clip event it hears.
public class AnimationWatcher : MonoBehaviour
{
    int frames;

    void Awake()
    {
        Debug.Log(string.Format("AnimationWatcher awake at {0:R}", Time.time));
    }

    void LateUpdate()
    {
        ++frames;
        if (frames == 10 || frames == 40)
        {
            Vector3 p = transform.localPosition;
            Debug.Log(string.Format("AnimationWatcher frame {0} at {1:R}: {2:R} {3:R} {4:R}", frames, Time.time, p.x, p.y, p.z));
        }
    }

    void OnHalfway(float value)
    {
        Debug.Log(string.Format("AnimationWatcher event {0:R} at {1:R}", value, Time.time));
    }
}
