using TolvuEngine;

// Starts a server on the port given and registers it with the master server; until its
// player has come and gone each frame waits a little, so the other player's frames and the
// messages between them can keep up.
public class NetMilestoneServer : MonoBehaviour
{
    public int port;
    public int masterPort;
    public GameObject crate;
    bool done;

    void Start()
    {
        Debug.Log("server started " + (int)Network.InitializeServer(4, port, false));
        MasterServer.ipAddress = "127.0.0.1";
        MasterServer.port = masterPort;
        // No periodic host updates: the listing the client reads shows the registration's
        // count (this player alone) however long the other player takes.
        MasterServer.updateRate = 0;
        MasterServer.RegisterHost("TolvuMilestone", "Milestone", "two players");
    }

    void Update()
    {
        if (!done)
            System.Threading.Thread.Sleep(2);
    }

    void OnServerInitialized(NetworkPlayer player) { Debug.Log("OnServerInitialized " + player); }
    void OnMasterServerEvent(MasterServerEvent happened) { Debug.Log("OnMasterServerEvent " + happened); }
    void OnPlayerConnected(NetworkPlayer player)
    {
        Debug.Log("OnPlayerConnected " + player + " at " + player.ipAddress);
        // The crate comes from its prefab on both sides, its view's ID allocated here.
        GameObject made = (GameObject)Network.Instantiate(crate, new Vector3(2, 0, -1), Quaternion.identity, 0);
        NetMilestoneCrate state = made.GetComponent<NetMilestoneCrate>();
        state.position = new Vector3(7, 8.5f, -9);
        state.count = 21;
        Debug.Log("server made " + made.name + " view " + made.GetComponent<NetworkView>().viewID);
    }
    void OnPlayerDisconnected(NetworkPlayer player)
    {
        Debug.Log("OnPlayerDisconnected " + player);
        MasterServer.UnregisterHost();
        Network.Disconnect();
        done = true;
    }
}
