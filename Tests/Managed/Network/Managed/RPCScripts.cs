using System;
using System.Globalization;
using TolvuEngine;

namespace TolvuRPCTests
{
    // What the receiving methods saw, one line per call, taken by the test.
    public static class Calls
    {
        static string s_Seen = "";

        public static void Add(string line) { s_Seen += line + "\n"; }

        public static string Take()
        {
            string seen = s_Seen;
            s_Seen = "";
            return seen;
        }

        public static string F(float v) { return v.ToString("R", CultureInfo.InvariantCulture); }
    }

    public class Receiver : MonoBehaviour
    {
        [RPC]
        void WithInfo(int value, NetworkMessageInfo info)
        {
            Calls.Add("WithInfo " + value + " sender " + info.sender.Index + " time " +
                      info.timestamp.ToString("R", CultureInfo.InvariantCulture) + " view " + info.viewID.ID);
        }

        [RPC]
        void OneInt(int value) { Calls.Add("OneInt " + value); }

        [RPC]
        void OneFloat(float value) { Calls.Add("OneFloat " + Calls.F(value)); }

        [RPC]
        void OneColor(Color value) { Calls.Add("OneColor"); }

        [RPC]
        void Text(string value) { Calls.Add("Text " + value.Length + " " + (value.Length > 0 ? value.Substring(0, 1) : "")); }

        [RPC]
        void Everything(bool flag, int number, float real, string text, NetworkPlayer player, NetworkViewID id,
                        Vector3 position, Quaternion rotation, byte[] bytes)
        {
            Calls.Add("Everything " + flag + " " + number + " " + Calls.F(real) + " " + text + " " + player.Index + " " +
                      id.LevelPrefix + "/" + id.ID + "/" + id.Type + " " + Calls.F(position.x) + "," +
                      Calls.F(position.y) + "," + Calls.F(position.z) + " " + Calls.F(rotation.x) + "," +
                      Calls.F(rotation.y) + "," + Calls.F(rotation.z) + "," + Calls.F(rotation.w) + " " +
                      bytes.Length + ":" + (bytes.Length > 0 ? bytes[bytes.Length - 1] : -1));
        }

        [RPC]
        void Bytes(byte[] data) { Calls.Add("Bytes " + data.Length); }

        void Unmarked(int value) { Calls.Add("Unmarked " + value); }
    }

    // A second script with one of the same calls: it is compared, not written twice.
    public class SecondReceiver : MonoBehaviour
    {
        [RPC]
        void OneInt(int value) { Calls.Add("SecondOneInt " + value); }
    }

    // Throws for 7, so the next script with the method gets the call.
    public class ThrowingReceiver : MonoBehaviour
    {
        [RPC]
        void OneInt(int value)
        {
            if (value == 7)
                throw new InvalidOperationException("seven");
            Calls.Add("ThrowingOneInt " + value);
        }
    }

    public class Spawned : MonoBehaviour
    {
        void OnNetworkInstantiate(NetworkMessageInfo info)
        {
            Calls.Add("Spawned sender " + info.sender.Index + " time " +
                      info.timestamp.ToString("R", CultureInfo.InvariantCulture) + " view " + info.viewID.ID);
        }
    }

    // Builds the managed argument arrays the tests send.
    public static class Arguments
    {
        public static object[] OneInt(int v) { return new object[] { v }; }
        public static object[] Empty() { return new object[0]; }
        public static object[] IntAndFloat() { return new object[] { 1, 2.5f }; }
        public static object[] AColor() { return new object[] { new Color(1, 0, 0, 1) }; }
        public static object[] LongText() { return new object[] { new string('x', 5000) }; }
        public static object[] NullArgument() { return new object[] { null }; }
        public static object[] Everything()
        {
            return new object[] { true, -123456, 0.25f, "héllo", new NetworkPlayer(5), new NetworkViewID(2, 900, 1),
                                  new Vector3(1.5f, -2f, 3f), new Quaternion(0f, 0.5f, 0f, 0.75f),
                                  new byte[] { 1, 2, 3, 250 } };
        }
    }
}
