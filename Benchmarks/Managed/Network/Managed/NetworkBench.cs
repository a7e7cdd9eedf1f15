using TolvuEngine;

namespace TolvuNetworkBench
{
    // A view's state as a script packs it: a position and a rotation.
    public class PoseState : MonoBehaviour
    {
        public Vector3 position = new Vector3(1.5f, -2.25f, 3.0f);
        public Quaternion rotation = new Quaternion(0.0f, 0.6f, 0.0f, 0.8f);

        void OnSerializeNetworkView(BitStream stream, NetworkMessageInfo info)
        {
            stream.Serialize(ref position);
            stream.Serialize(ref rotation);
        }
    }
}
