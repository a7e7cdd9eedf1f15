using TolvuEngine;

// The networked box's state: a position and a count, packed by the view that observes it,
// and the call a client makes to the server.
public class NetMilestoneState : MonoBehaviour
{
    public Vector3 position;
    public int count;
    public static bool Received;

    [RPC]
    void Hello(int value, NetworkMessageInfo info)
    {
        Debug.Log("Hello " + value + " from " + info.sender);
    }

    void OnSerializeNetworkView(BitStream stream, NetworkMessageInfo info)
    {
        stream.Serialize(ref position);
        stream.Serialize(ref count);
        if (stream.isReading && !Received)
        {
            Received = true;
            Debug.Log("state " + position.x + " " + position.y + " " + position.z + " " + count + " of " + info.viewID +
                      " from " + info.sender);
        }
    }
}
