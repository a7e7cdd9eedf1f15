using TolvuEngine;

// Eases its object towards the camera (z -0.1) and back (z 0) over duration; its two entry
// points are events of a menu item's press clip.
public class PressTween : MonoBehaviour
{
    public const float PressedDepth = -0.1f;

    public float duration = 1;

    public void PressIn() { EaseTo(PressedDepth); }

    public void PressOut() { EaseTo(0); }

    void EaseTo(float z)
    {
        Vector3 position = transform.position;
        TweenComponent.PositionTweenTo(gameObject, new Vector3(position.x, position.y, z), duration);
    }
}
