using TolvuEngine;

// Makes every primitive at start, logs each one's name and components, then drops a sphere on
// a plane and logs where it rests.
public class PrimitivesMaker : MonoBehaviour
{
    GameObject ball;
    int frames;

    void Start()
    {
        for (int type = -1; type <= 5; ++type)
        {
            GameObject made = GameObject.CreatePrimitive((PrimitiveType)type);
            if (made == null)
            {
                Debug.Log("PrimitivesMaker " + type + " null");
                continue;
            }
            string line = "PrimitivesMaker " + type + " " + made.name + ":";
            foreach (Component component in made.GetComponents(typeof(Component)))
                line += " " + component.GetType().Name;
            Debug.Log(line);
            Material material = (made.GetComponent(typeof(Renderer)) as Renderer).sharedMaterial;
            Debug.Log("PrimitivesMaker " + type + " material " + (material != null ? material.name : "none"));
            BoxCollider box = made.GetComponent(typeof(BoxCollider)) as BoxCollider;
            if (box != null)
                Debug.Log(string.Format("PrimitivesMaker box {0:R} {1:R} {2:R}", box.size.x, box.size.y, box.size.z));
            MeshCollider meshCollider = made.GetComponent(typeof(MeshCollider)) as MeshCollider;
            if (meshCollider != null)
                Debug.Log("PrimitivesMaker plane mesh " + (meshCollider.sharedMesh != null ? meshCollider.sharedMesh.name : "none"));
            Object.Destroy(made);
        }
        GameObject.CreatePrimitive(PrimitiveType.Plane);
        ball = GameObject.CreatePrimitive(PrimitiveType.Sphere);
        ball.transform.position = new Vector3(0.5f, 2, 0.5f);
        ball.AddComponent("Rigidbody");
    }

    void Update()
    {
        if (++frames == 100)
            Debug.Log(string.Format("PrimitivesMaker ball rests at {0:R}", ball.transform.position.y));
    }
}
