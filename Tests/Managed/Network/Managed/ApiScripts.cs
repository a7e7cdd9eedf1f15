using System;
using System.Reflection;
using TolvuEngine;

namespace TolvuRPCTests
{
    // Scripts that drive the networking scripting API and report what it answered, one line
    // per check, for the tests to compare with what the engine should answer.
    public static class Api
    {
        static string Caught(Action action)
        {
            try
            {
                action();
                return "none";
            }
            catch (Exception e)
            {
                return e.GetType().Name + " '" + e.Message + "'";
            }
        }

        public static string ValueTypes()
        {
            NetworkViewID none = new NetworkViewID();
            return (none == NetworkViewID.unassigned) + "\n" +
                   (new NetworkViewID(0, 5, 1) != new NetworkViewID(0, 5, 0)) + "\n" +
                   new NetworkViewID(2, 5, 1) + "\n" +
                   new NetworkViewID(0, 12, 0) + "\n" +
                   NetworkPlayer.unassigned + "\n" +
                   ((object)new NetworkPlayer(3)).Equals((object)new NetworkViewID(0, 3, 0)) + "\n" +
                   ((object)new NetworkPlayer(3)).Equals((object)new NetworkPlayer(3)) + "\n" +
                   ((object)new NetworkViewID(0, 3, 0)).Equals((object)new NetworkViewID(0, 3, 0)) + "\n" +
                   new NetworkViewID(2, 5, 1).GetHashCode() + "\n" +
                   (new NetworkPlayer(0) == new NetworkPlayer(0));
        }

        public static string Views(NetworkView view)
        {
            view.group = 5;
            view.group = 32;
            string groups = view.group.ToString();
            bool scope = view.SetScope(new NetworkPlayer(7), false);
            NetworkView found = NetworkView.Find(new NetworkViewID(0, 999, 0));
            view.viewID = new NetworkViewID(0, 77, 0);
            view.stateSynchronization = NetworkStateSynchronization.Unreliable;
            return groups + "\n" + scope + "\n" + (found == null) + "\n" + view.viewID + "\n" +
                   view.stateSynchronization + "\n" + (view.observed == view.transform);
        }

        public static string ScriptMadeStream()
        {
            BitStream stream = new BitStream();
            bool b = true;
            int i = 1;
            short s = 2;
            char c = 'c';
            float f = 1;
            Vector3 v = Vector3.zero;
            Quaternion q = Quaternion.identity;
            NetworkPlayer p = new NetworkPlayer(1);
            NetworkViewID id = new NetworkViewID();
            string text = "t";
            return Caught(() => stream.Serialize(ref b)) + "\n" + Caught(() => stream.Serialize(ref i)) + "\n" +
                   Caught(() => stream.Serialize(ref s)) + "\n" + Caught(() => stream.Serialize(ref c)) + "\n" +
                   Caught(() => stream.Serialize(ref f)) + "\n" + Caught(() => stream.Serialize(ref v)) + "\n" +
                   Caught(() => stream.Serialize(ref q)) + "\n" + Caught(() => stream.Serialize(ref p)) + "\n" +
                   Caught(() => stream.Serialize(ref id)) + "\n" + Caught(() => stream.Serialize(ref text)) + "\n" +
                   Caught(() => { bool r = stream.isReading; });
        }

        public static string DestroyedView(NetworkView view)
        {
            return Caught(() => { int g = view.group; }) + "\n" + Caught(() => view.RPC("Hit", RPCMode.All, 1)) + "\n" +
                   Caught(() => { NetworkViewID id = view.viewID; });
        }

        public static string BadInput()
        {
            return Caught(() => Network.Instantiate(null, Vector3.zero, Quaternion.identity, 0)) + "\n" +
                   (int)Network.Connect("not a guid") + "\n" + (int)Network.Connect(new string[0], 25000);
        }

        public static string Pings()
        {
            Ping ping = new Ping("127.0.0.1");
            string ip = ping.ip;
            ping.DestroyPing();
            return ip + "\n" + ping.isDone + "\n" + ping.time;
        }

        public static string Addresses()
        {
            Network.natFacilitatorIP = "127.0.0.1";
            Network.proxyIP = "127.0.0.1:4000";
            Network.connectionTesterIP = "localhost";
            Network.connectionTesterPort = 4100;
            MasterServer.ipAddress = "127.0.0.1:23470";
            return Network.natFacilitatorIP + "\n" + Network.proxyIP + " " + Network.proxyPort + "\n" +
                   Network.connectionTesterIP + " " + Network.connectionTesterPort + "\n" + MasterServer.ipAddress + " " +
                   MasterServer.port;
        }

        public static string ServerCases(GameObject withoutView)
        {
            string lines = Network.isServer + " " + Network.isClient + " " + Network.peerType + " " + Network.player + " " +
                           Network.connections.Length + "\n";
            Network.RemoveRPCs(new NetworkPlayer(1), 33);
            Network.SetSendingEnabled(33, false);
            lines += Network.GetAveragePing(new NetworkPlayer(1)) + " " + Network.GetLastPing(new NetworkPlayer(1)) + "\n";
            Network.Destroy((GameObject)null);
            Network.Destroy(withoutView);
            Network.maxConnections = 8;
            Network.sendRate = 20;
            Network.minimumAllocatableViewIDs = 150;
            lines += Network.maxConnections + " " + Network.sendRate + " " + Network.minimumAllocatableViewIDs + " " +
                     Network.AllocateViewID();
            return lines;
        }

        public static string HostCases()
        {
            HostData host = new HostData();
            host.useNat = true;
            host.guid = "";
            host.ip = new string[] { "127.0.0.1" };
            host.port = 25001;
            int result = (int)Network.Connect(host);
            return result + " " + Network.useNat + " " + Network.peerType;
        }

        public static string PollTwice()
        {
            HostData[] first = MasterServer.PollHostList();
            HostData[] second = MasterServer.PollHostList();
            string lines = first.Length + " " + second.Length + "\n";
            for (int i = 0; i < first.Length; ++i)
                lines += first[i].gameName + " " + first[i].ip[0] + ":" + first[i].port + " " + first[i].guid + " " +
                         first[i].useNat + " " + first[i].passwordProtected + " " + first[i].comment + " | " +
                         second[i].gameName + " " + second[i].ip[0] + " " + second[i].guid + "\n";
            return lines;
        }

        public static int Normalised;

        // The stream a script kept past the engine's call.
        public static string KeptStream()
        {
            Vector3 v = Vector3.one;
            Quaternion q = Quaternion.identity;
            float f = 2;
            return Caught(() => ManyValues.Kept.Serialize(ref v)) + "\n" + Caught(() => ManyValues.Kept.Serialize(ref q)) +
                   "\n" + Caught(() => ManyValues.Kept.Serialize(ref f));
        }
    }

    // More floats than the stream holds back at once, between an int, a bool and a float,
    // and optionally a throw before the last value; the stream is kept for later.
    public class ManyValues : MonoBehaviour
    {
        public float first = 0.25f;
        public int marker = 77;
        public Vector3[] points = Points();
        public bool flag = true;
        public Quaternion turn = new Quaternion(0.5f, -0.5f, 0.5f, 0.5f);
        public float last = -8.5f;
        public bool throwBeforeLast;
        public static BitStream Kept;

        static Vector3[] Points()
        {
            Vector3[] points = new Vector3[30];
            for (int i = 0; i < points.Length; ++i)
                points[i] = new Vector3(i, -i, 0.5f * i);
            return points;
        }

        void OnSerializeNetworkView(BitStream stream)
        {
            Kept = stream;
            stream.Serialize(ref first);
            stream.Serialize(ref marker);
            for (int i = 0; i < points.Length; ++i)
                stream.Serialize(ref points[i]);
            stream.Serialize(ref flag);
            stream.Serialize(ref turn, 0.001f);
            if (throwBeforeLast)
                throw new InvalidOperationException("before the last value");
            stream.Serialize(ref last);
        }
    }

    // State of a float, a bool normalised through Serializeb, and a Vector3 and an int.
    public class FloatState : MonoBehaviour
    {
        public float value;
        public Vector3 position;
        public int count;
        public int flag;

        void OnSerializeNetworkView(BitStream stream, NetworkMessageInfo info)
        {
            stream.Serialize(ref value);
            stream.Serialize(ref position);
            stream.Serialize(ref count);
            if (stream.isWriting && flag != 0)
            {
                object[] args = { flag };
                typeof(BitStream).GetMethod("Serializeb", BindingFlags.NonPublic | BindingFlags.Instance)
                    .Invoke(stream, args);
                Api.Normalised = (int)args[0];
            }
        }
    }
}
