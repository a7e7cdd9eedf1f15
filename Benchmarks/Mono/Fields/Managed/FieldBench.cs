using TolvuEngine;

namespace TolvuFieldBench
{
    // Ten mixed fields, matched field for field by the native record of the benchmark.
    public class TenFields : MonoBehaviour
    {
        public int count;
        public float speed;
        public bool active;
        public string label;
        public Vector3 position;
        public Color tint;
        public double time;
        public int layer;
        public float weight;
        public Quaternion rotation;
    }
}
