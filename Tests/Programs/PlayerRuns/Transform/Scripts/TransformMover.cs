using TolvuEngine;

// Turns a quarter about +y and steps one unit forward in every frame,
// reporting its pose after a few frames.
public class TransformMover : MonoBehaviour
{
    int frames;

    void Update()
    {
        transform.Rotate(0, 90, 0);
        transform.Translate(Vector3.forward);
        ++frames;
        if (frames == 5 || frames == 6)
        {
            Vector3 p = transform.position;
            Vector3 l = transform.localPosition;
            Quaternion q = transform.rotation;
            Debug.Log(string.Format("TransformMover {0}: world {1:R} {2:R} {3:R} local {4:R} {5:R} {6:R} rotation {7:R} {8:R} {9:R} {10:R}",
                                    frames, p.x, p.y, p.z, l.x, l.y, l.z, q.x, q.y, q.z, q.w));
        }
    }
}
