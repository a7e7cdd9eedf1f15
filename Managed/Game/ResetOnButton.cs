using TolvuEngine;

// Puts its object back to its start pose when the reset button goes down, and its rigid body,
// if it has one, to sleep.
public class ResetOnButton : MonoBehaviour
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
            ResetPose();
    }

    void LateUpdate()
    {
        if (Input.GetButtonDown(GameNames.ResetButton))
            Settle();
    }

    public void ResetPose()
    {
        transform.position = startPosition;
        transform.rotation = startRotation;
    }

    public void Settle()
    {
        if (rigidbody != null)
            rigidbody.Sleep();
    }
}
