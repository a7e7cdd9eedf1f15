using TolvuEngine;

// A chain of 100,000 transforms, each one unit along x below its father, under a root scaled
// by 1.00005 (a scale the cached matrices leave out, so that the world queries walk the whole
// chain): world queries of the deepest, and re-parenting it with its world pose kept.
public class HostileDepth : MonoBehaviour
{
    const int kLevels = 100000;
    int frame;
    Transform root, leaf;

    void Update()
    {
        ++frame;
        if (frame == 2)
            Build();
        if (frame == 3)
        {
            // Scaled once the chain stands: every re-parenting above would have walked it.
            root.localScale = new Vector3(1.00005f, 1.00005f, 1.00005f);
            Query("chain");
        }
        if (frame == 4)
        {
            GameObject other = new GameObject("Other root");
            other.transform.position = new Vector3(0, 10, 0);
            leaf.parent = other.transform;
            Vector3 local = leaf.localPosition;
            Vector3 scale = leaf.localScale;
            Debug.Log(string.Format("HostileDepth moved local {0:R} {1:R} {2:R} scale {3:R}", local.x, local.y, local.z, scale.x));
            leaf.parent = root.GetChild(0);
            Query("back");
        }
        if (frame == 5)
            Destroy(root.gameObject);
        if (frame == 7)
            Debug.Log("HostileDepth heartbeat " + Time.frameCount + " " + (root == null));
    }

    void Build()
    {
        root = new GameObject("Depth root").transform;
        Transform father = root;
        for (int i = 0; i < kLevels; ++i)
        {
            Transform t = new GameObject("Level").transform;
            t.parent = father;
            t.localPosition = new Vector3(1, 0, 0);
            father = t;
        }
        leaf = father;
    }

    void Query(string what)
    {
        Vector3 p = leaf.position;
        Vector3 inverse = leaf.InverseTransformPoint(Vector3.zero);
        Vector3 lossy = leaf.lossyScale;
        Quaternion r = leaf.rotation;
        Matrix4x4 m = leaf.worldToLocalMatrix;
        Debug.Log(string.Format("HostileDepth {0} position {1:R} {2:R} {3:R} inverse {4:R} {5:R} {6:R} lossy {7:R} rotation {8:R} matrix {9:R} {10:R}",
                                what, p.x, p.y, p.z, inverse.x, inverse.y, inverse.z, lossy.x, r.w, m.m00, m.m03));
    }
}
