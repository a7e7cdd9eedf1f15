using TolvuEngine;

// Puts its object and its rigid body back to their start pose, at rest and without gravity,
// when the reset button goes down; a kinematic body is left alone.
public class BodyResetOnButton : MonoBehaviour
{
    public Quaternion startRotation = Quaternion.identity;
    public Vector3 startPosition;

    void Start()
    {
        startRotation = transform.rotation;
        startPosition = transform.position;
    }

    void Update()
    {
        if (Input.GetButtonDown(GameNames.ResetButton))
            ResetBody();
    }

    public void ResetBody()
    {
        Rigidbody body = rigidbody;
        if (body == null || body.isKinematic)
            return;
        transform.position = startPosition;
        transform.rotation = startRotation;
        body.position = startPosition;
        body.rotation = startRotation;
        Vector3 velocity = body.velocity;
        body.velocity = velocity + -velocity;
        Vector3 spin = body.angularVelocity;
        body.angularVelocity = spin + -spin;
        body.useGravity = false;
    }
}
