using TolvuEngine;

// Makes a clip in script: a curve on the child's local x, an event whose handler takes the
// AnimationEvent itself; plays it and reports the state's time with the child's position.
public class AnimationScripter : MonoBehaviour
{
    int frames;

    void Start()
    {
        AnimationCurve curve = new AnimationCurve(new Keyframe(0, 0, 0, 0), new Keyframe(2, 1, 0, 0));
        AnimationClip clip = new AnimationClip();
        clip.SetCurve("Arm", typeof(Transform), "m_LocalPosition.x", curve);
        AnimationEvent halfway = new AnimationEvent();
        halfway.time = 0.5f;
        halfway.functionName = "OnReached";
        halfway.stringParameter = "halfway";
        clip.AddEvent(halfway);
        animation.AddClip(clip, "reach");
        animation.Play("reach");
    }

    void LateUpdate()
    {
        ++frames;
        if (frames == 30)
        {
            Transform arm = transform.Find("Arm");
            Vector3 p = arm.localPosition;
            Debug.Log(string.Format("AnimationScripter frame {0} state time {1:R}: {2:R} {3:R} {4:R}", frames,
                                    animation["reach"].time, p.x, p.y, p.z));
        }
    }

    void OnReached(AnimationEvent e)
    {
        Debug.Log(string.Format("AnimationScripter event {0} of state {1} at {2:R}", e.stringParameter,
                                e.animationState.name, e.animationState.time));
    }
}
