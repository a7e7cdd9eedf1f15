using TolvuEngine;

// Batches the cubes under its own object at start and says which renderers joined a batch.
public class BatchCubes : MonoBehaviour
{
    void Start()
    {
        StaticBatchEntry.Combine(gameObject);
        foreach (Transform child in transform)
        {
            Renderer r = child.renderer;
            MeshFilter filter = child.GetComponent(typeof(MeshFilter)) as MeshFilter;
            Debug.Log("BatchCubes: " + child.name + " " + r.isPartOfStaticBatch + " " + filter.sharedMesh.vertexCount);
        }
    }
}
