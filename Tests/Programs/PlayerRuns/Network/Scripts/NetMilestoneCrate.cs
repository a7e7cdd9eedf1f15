using TolvuEngine;

// The state of the crate the server instantiates over the network from its prefab: a position
// and a count, packed by the crate's own view; each side says when its copy appears.
public class NetMilestoneCrate : MonoBehaviour
{
    public Vector3 position;
    public int count;
    public static bool Received;

    void OnNetworkInstantiate(NetworkMessageInfo info)
    {
        Debug.Log("instantiated " + gameObject.name + " view " + gameObject.GetComponent<NetworkView>().viewID + " from " + info.sender + " at " +
                  transform.position.x + " " + transform.position.y + " " + transform.position.z);
    }

    void OnSerializeNetworkView(BitStream stream, NetworkMessageInfo info)
    {
        stream.Serialize(ref position);
        stream.Serialize(ref count);
        if (stream.isReading && !Received)
        {
            Received = true;
            Debug.Log("crate state " + position.x + " " + position.y + " " + position.z + " " + count + " of " +
                      info.viewID + " from " + info.sender);
        }
    }
}
