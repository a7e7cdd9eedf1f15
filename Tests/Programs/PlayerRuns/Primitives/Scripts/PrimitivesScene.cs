using TolvuEngine;

// Makes a plane, a cube standing on it and a sphere above it at start; the sphere falls onto
// the plane's mesh collider. Logs where it rests at frame 90.
public class PrimitivesScene : MonoBehaviour
{
    GameObject ball;

    void Start()
    {
        GameObject.CreatePrimitive(PrimitiveType.Plane);
        GameObject cube = GameObject.CreatePrimitive(PrimitiveType.Cube);
        cube.transform.position = new Vector3(-1.5f, 0.5f, 0);
        ball = GameObject.CreatePrimitive(PrimitiveType.Sphere);
        ball.transform.position = new Vector3(1.5f, 3, 0);
        ball.AddComponent("Rigidbody");
    }

    void Update()
    {
        if (Time.frameCount == 90)
            Debug.Log(string.Format("PrimitivesScene ball rests at {0:R} {1:R} {2:R}", ball.transform.position.x,
                                    ball.transform.position.y, ball.transform.position.z));
    }
}
