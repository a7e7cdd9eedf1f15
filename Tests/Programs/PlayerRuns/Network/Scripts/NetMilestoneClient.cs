using TolvuEngine;

// Connects to the server on the port given, calls it, waits for the box's state, the state of
// the crate the server instantiates and for the master server to list the server, then
// leaves; until then each frame waits a little.
public class NetMilestoneClient : MonoBehaviour
{
    public int port;
    public int masterPort;
    public NetworkView box;
    bool connected;
    bool listed;
    bool done;
    int frames;

    void Start()
    {
        MasterServer.ipAddress = "127.0.0.1";
        MasterServer.port = masterPort;
        Debug.Log("client connecting " + (int)Network.Connect("127.0.0.1", port));
    }

    void OnConnectedToServer()
    {
        connected = true;
        Debug.Log("OnConnectedToServer as " + Network.player);
        box.RPC("Hello", RPCMode.Server, 5);
        MasterServer.RequestHostList("TolvuMilestone");
    }

    void OnFailedToConnect(NetworkConnectionError error) { Debug.Log("OnFailedToConnect " + error); }

    void Update()
    {
        if (done)
            return;
        System.Threading.Thread.Sleep(2);
        if (!connected)
            return;
        ++frames;
        if (!listed)
        {
            HostData[] hosts = MasterServer.PollHostList();
            if (hosts.Length > 0)
            {
                listed = true;
                Debug.Log("listed " + hosts.Length + " " + hosts[0].gameName + " " + hosts[0].comment + " port " +
                          hosts[0].port + " players " + hosts[0].connectedPlayers);
            }
            else if (frames % 100 == 0)
            {
                MasterServer.RequestHostList("TolvuMilestone");
            }
        }
        if (listed && NetMilestoneState.Received && NetMilestoneCrate.Received)
        {
            Debug.Log("client done");
            Network.Disconnect();
            done = true;
        }
    }
}
