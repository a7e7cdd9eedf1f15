using System;
using System.Runtime.InteropServices;

namespace TolvuEngine
{
    // Marks a script method that other peers may call through a network view.
    [AttributeUsage(AttributeTargets.Method, AllowMultiple = false)]
    public sealed class RPC : Attribute
    {
    }

    public enum RPCMode
    {
        Server = 0,
        Others = 1,
        All = 2,
        OthersBuffered = 5,
        AllBuffered = 6
    }

    public enum NetworkStateSynchronization
    {
        Off = 0,
        ReliableDeltaCompressed = 1,
        Unreliable = 2
    }

    // A peer by its player index (0 the server, -1 unassigned); its layout is the engine's.
    [StructLayout(LayoutKind.Sequential)]
    public partial struct NetworkPlayer
    {
        internal int index;

        public NetworkPlayer(int index) { this.index = index; }

        // Players are made by the engine only; this form is kept for scripts that name one.
        public NetworkPlayer(string ip, int port)
        {
            Debug.LogError("NetworkPlayer can not be made from an address and a port; use the players the network gives.");
            index = 0;
        }

        public int Index { get { return index; } }
        public string ipAddress
        {
            get { return index == Internal_GetPlayerIndex() ? Internal_GetLocalIP() : Internal_GetIPAddress(index); }
        }
        public int port
        {
            get { return index == Internal_GetPlayerIndex() ? Internal_GetLocalPort() : Internal_GetPort(index); }
        }
        public string guid
        {
            get { return index == Internal_GetPlayerIndex() ? Internal_GetLocalGUID() : Internal_GetGUID(index); }
        }
        public string externalIP { get { return Internal_GetExternalIP(); } }
        public int externalPort { get { return Internal_GetExternalPort(); } }
        public static NetworkPlayer unassigned { get { return new NetworkPlayer(-1); } }

        public override bool Equals(object other)
        {
            if (!(other is NetworkPlayer))
                return false;
            return ((NetworkPlayer)other).index == index;
        }
        public override int GetHashCode() { return index; }
        public override string ToString() { return index.ToString(); }
        public static bool operator ==(NetworkPlayer a, NetworkPlayer b) { return a.index == b.index; }
        public static bool operator !=(NetworkPlayer a, NetworkPlayer b) { return a.index != b.index; }
    }

    // A network view's identity: level prefix, number and type (1 scene, 0 allocated); its
    // layout is the engine's.
    [StructLayout(LayoutKind.Sequential)]
    public partial struct NetworkViewID
    {
        internal int levelPrefix;
        internal int id;
        internal int type;

        public NetworkViewID(int levelPrefix, int id, int type)
        {
            this.levelPrefix = levelPrefix;
            this.id = id;
            this.type = type;
        }
        public int LevelPrefix { get { return levelPrefix; } }
        public int ID { get { return id; } }
        public int Type { get { return type; } }

        public bool isMine { get { return Internal_IsMine(this); } }
        public NetworkPlayer owner
        {
            get
            {
                NetworkPlayer player;
                Internal_GetOwner(this, out player);
                return player;
            }
        }

        internal static bool Internal_IsMine(NetworkViewID value) { return INTERNAL_CALL_Internal_IsMine(ref value); }
        internal static void Internal_GetOwner(NetworkViewID value, out NetworkPlayer player)
        {
            INTERNAL_CALL_Internal_GetOwner(ref value, out player);
        }
        internal static string Internal_GetString(NetworkViewID value) { return INTERNAL_CALL_Internal_GetString(ref value); }
        internal static bool Internal_Compare(NetworkViewID lhs, NetworkViewID rhs)
        {
            return INTERNAL_CALL_Internal_Compare(ref lhs, ref rhs);
        }

        public override string ToString() { return Internal_GetString(this); }
        public override bool Equals(object other)
        {
            if (!(other is NetworkViewID))
                return false;
            return Internal_Compare(this, (NetworkViewID)other);
        }
        public override int GetHashCode() { return levelPrefix ^ id ^ type; }
        public static bool operator ==(NetworkViewID lhs, NetworkViewID rhs) { return Internal_Compare(lhs, rhs); }
        public static bool operator !=(NetworkViewID lhs, NetworkViewID rhs) { return !Internal_Compare(lhs, rhs); }
    }

    // What a received call's or state's handler learns of it; 24 bytes in the engine's layout:
    // the time stamp at 0, the sender at 8, the view ID at 12.
    [StructLayout(LayoutKind.Sequential)]
    public struct NetworkMessageInfo
    {
        internal double m_TimeStamp;
        internal NetworkPlayer m_Sender;
        internal NetworkViewID m_ViewID;

        public double timestamp { get { return m_TimeStamp; } }
        public double messageTime { get { return m_TimeStamp; } }
        public NetworkPlayer sender { get { return m_Sender; } }
        public NetworkPlayer fromPlayer { get { return m_Sender; } }
        public NetworkViewID viewID { get { return m_ViewID; } }
        public NetworkView networkView { get { return NetworkView.Find(m_ViewID); } }
    }
}
