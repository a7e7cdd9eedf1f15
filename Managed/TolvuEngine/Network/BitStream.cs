using System;

namespace TolvuEngine
{
    // The stream a script's OnSerializeNetworkView reads its state from or writes it to. The
    // engine hands one over for the length of that call only; a stream a script makes itself
    // has no packer behind it, and every serialize member raises NullReferenceException.
    public sealed partial class BitStream
    {
        internal IntPtr m_Ptr;
        // While the engine's call writes, floats wait in m_Queue as (value, tolerance) pairs,
        // m_QueuedFloats entries of it in use, and the engine packs them in order before any
        // other value and when the call returns: one call into the engine a script call
        // instead of one a value. The engine owns all three.
        internal float[] m_Queue;
        internal int m_QueuedFloats;
        internal bool m_Queuing;

        public void Serialize(ref bool value)
        {
            int bit = value ? 1 : 0;
            Serializeb(ref bit);
            value = bit != 0;
        }
        public void Serialize(ref char value) { Serializec(ref value); }
        public void Serialize(ref short value) { Serializes(ref value); }
        public void Serialize(ref int value) { Serializei(ref value); }
        public void Serialize(ref float value) { Serialize(ref value, 0.00001f); }
        public void Serialize(ref float value, float maxDelta)
        {
            if (!Queue(1, value, 0, 0, 0, maxDelta))
                Serializef(ref value, maxDelta);
        }
        public void Serialize(ref Quaternion value) { Serializeq(ref value, 0.00001f); }
        public void Serialize(ref Quaternion value, float maxDelta) { Serializeq(ref value, maxDelta); }
        public void Serialize(ref Vector3 value) { Serializev(ref value, 0.00001f); }
        public void Serialize(ref Vector3 value, float maxDelta) { Serializev(ref value, maxDelta); }
        public void Serialize(ref NetworkPlayer value)
        {
            int index = value.index;
            Serializei(ref index);
            value.index = index;
        }
        public void Serialize(ref NetworkViewID viewID) { Serializen(ref viewID); }

        void Serializeq(ref Quaternion value, float maxDelta)
        {
            if (!Queue(4, value.x, value.y, value.z, value.w, maxDelta))
                INTERNAL_CALL_Serializeq(this, ref value, maxDelta);
        }
        void Serializev(ref Vector3 value, float maxDelta)
        {
            if (!Queue(3, value.x, value.y, value.z, 0, maxDelta))
                INTERNAL_CALL_Serializev(this, ref value, maxDelta);
        }
        void Serializen(ref NetworkViewID viewID) { INTERNAL_CALL_Serializen(this, ref viewID); }

        // Queues the first count of x, y, z, w (1, 3 or 4) with the tolerance; false when they
        // must go to the engine now (not writing, or no room).
        bool Queue(int count, float x, float y, float z, float w, float maxDelta)
        {
            int n = m_QueuedFloats;
            if (!m_Queuing || n + 2 * count > m_Queue.Length)
                return false;
            float[] queue = m_Queue;
            queue[n] = x;
            queue[n + 1] = maxDelta;
            if (count >= 3)
            {
                queue[n + 2] = y;
                queue[n + 3] = maxDelta;
                queue[n + 4] = z;
                queue[n + 5] = maxDelta;
            }
            if (count == 4)
            {
                queue[n + 6] = w;
                queue[n + 7] = maxDelta;
            }
            m_QueuedFloats = n + 2 * count;
            return true;
        }
    }
}
