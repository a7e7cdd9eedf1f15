using TolvuEngine;

// A platform travelling back and forth along an axis from its start: up to maxOffset, down to
// minOffset, at its own speed each way.
public class PingPongMover : MonoBehaviour
{
    public float maxOffset = 1;
    public float minOffset = -1;
    public float riseSpeed = 1;
    public float fallSpeed = 1;
    public bool rising;
    public float offset;
    public Vector3 axis;
    public Vector3 startPosition;

    Transform m_Transform;

    void Start() { Begin(); }

    public void Begin()
    {
        offset = 0;
        rising = true;
        m_Transform = transform;
        startPosition = m_Transform.position;
    }

    void Update() { Step(Time.deltaTime); }

    // A long frame stops the offset at its bound and turns it in that frame.
    public void Step(float dt)
    {
        if (rising)
        {
            offset += riseSpeed * dt;
            if (offset > maxOffset)
            {
                offset = maxOffset;
                rising = false;
            }
        }
        else
        {
            offset -= fallSpeed * dt;
            if (offset < minOffset)
            {
                offset = minOffset;
                rising = true;
            }
        }
        // Component by component, so that a frame makes no operator calls.
        m_Transform.position = new Vector3(startPosition.x + axis.x * offset, startPosition.y + axis.y * offset,
                                           startPosition.z + axis.z * offset);
    }
}
