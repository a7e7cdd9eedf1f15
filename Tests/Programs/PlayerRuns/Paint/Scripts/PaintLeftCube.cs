using TolvuEngine;

// Gives its own cube a colour of its own: the material it shares with the other cube stays.
public class PaintLeftCube : MonoBehaviour
{
    void Start()
    {
        Renderer own = GetComponent<Renderer>();
        own.material.color = new Color(0.9f, 0.3f, 0.1f, 1);
        Debug.Log("PaintLeftCube: " + own.material.name + " shared " + own.sharedMaterial.name);
    }
}
