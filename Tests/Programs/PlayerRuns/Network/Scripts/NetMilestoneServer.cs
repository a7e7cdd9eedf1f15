using TolvuEngine;

// Starts a server on the port given and registers it with the master server; until its
// player has come and gone each frame waits a little, so the other player's frames and the
// messages between them can keep up.
public class NetMilestoneServer : MonoBehaviour
{
    public int port;
    public int masterPort;
    bool done;

    void Start()
    {
        Debug.Log("server started " + (int)Network.InitializeServer(4, port, false));
        MasterServer.ipAddress = "127.0.0.1";
        MasterServer.port = masterPort;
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
    }
    void OnPlayerDisconnected(NetworkPlayer player)
    {
        Debug.Log("OnPlayerDisconnected " + player);
        MasterServer.UnregisterHost();
        Network.Disconnect();
        done = true;
    }
}
