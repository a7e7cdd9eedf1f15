using System;
using System.Runtime.InteropServices;

namespace TolvuEngine
{
    // Marks a script method that other peers may call through a network view.
    [AttributeUsage(AttributeTargets.Method, AllowMultiple = false)]
    public sealed class RPC : Attribute
    {
    }

    // A peer by its player index; its layout is the engine's.
    [StructLayout(LayoutKind.Sequential)]
    public struct NetworkPlayer
    {
        internal int index;

        public NetworkPlayer(int index) { this.index = index; }
        public int Index { get { return index; } }
    }

    // A network view's identity; its layout is the engine's.
    [StructLayout(LayoutKind.Sequential)]
    public struct NetworkViewID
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
    }

    // What a received call's handler learns of it; its layout is the engine's.
    [StructLayout(LayoutKind.Sequential)]
    public struct NetworkMessageInfo
    {
        internal double m_TimeStamp;
        internal NetworkPlayer m_Sender;
        internal NetworkViewID m_ViewID;

        public double timestamp { get { return m_TimeStamp; } }
        public NetworkPlayer sender { get { return m_Sender; } }
        public NetworkViewID networkView { get { return m_ViewID; } }
    }
}
