using System;
using System.Collections.Generic;
using TolvuEngine;

// The script of the script-field fuzz target: a field of every kind the stored form knows,
// arrays and lists of each element kind, nested objects and a chain that reaches the depth
// limit, and kinds that store nothing (they must stay untouched).
namespace TolvuFuzz
{
    public enum ByteKind : byte { A, B }
    public enum IntKind { X, Y, Z }
    public enum ShortKind : short { P, Q }

    [Serializable]
    public class Leaf
    {
        public int number;
        public string text;
        public Transform link;
        public float[] weights;
    }

    [Serializable]
    public class Chain
    {
        public int value;
        public Chain next;
        public Leaf leaf;
    }

    public class Everything : MonoBehaviour
    {
        public bool flag;
        public byte octet;
        public ByteKind byteKind;
        public IntKind intKind;
        public int number;
        public float single;
        public double wide;
        public string text;
        public Vector2 v2;
        public Vector3 v3;
        public Vector4 v4;
        public Quaternion rotation;
        public Color color;
        public Rect rect;
        public Matrix4x4 matrix;
        public LayerMask mask;
        public Transform transformLink;
        public GameObject gameObjectLink;
        public Everything scriptLink;
        public AnimationCurve curve;
        public Leaf leaf;
        public Chain chain;
        public ShortKind shortKind;
        public long unsupported;

        public bool[] bools;
        public byte[] octets;
        public ByteKind[] byteKinds;
        public int[] ints;
        public IntKind[] intKinds;
        public float[] floats;
        public string[] texts;
        public Vector3[] points;
        public Color[] colors;
        public Matrix4x4[] matrices;
        public LayerMask[] masks;
        public Transform[] transforms;
        public Leaf[] leaves;
        public List<bool> boolList;
        public List<int> intList;
        public List<float> floatList;
        public List<string> textList;
        public List<Quaternion> rotationList;
        public List<GameObject> gameObjectList;
        public List<Leaf> leafList;
        public List<Chain> chainList;
        public ShortKind[] shortKinds;
        public double[] unsupportedArray;

        // Values in every field, for the seed inputs.
        public void Fill()
        {
            flag = true; octet = 7; byteKind = ByteKind.B; intKind = IntKind.Z; number = -5; single = 1.5f;
            wide = 2.25; text = "seed"; v2 = new Vector2(1, 2); v3 = new Vector3(1, 2, 3);
            v4 = new Vector4(1, 2, 3, 4); rotation = new Quaternion(0, 0, 0, 1); color = new Color(1, 0.5f, 0, 1);
            rect = new Rect(1, 2, 3, 4); matrix = Matrix4x4.identity; mask = 5;
            leaf = new Leaf(); leaf.number = 3; leaf.text = "leaf"; leaf.weights = new float[] { 1, 2 };
            chain = new Chain();
            Chain at = chain;
            for (int i = 0; i < 10; ++i)
            {
                at.value = i;
                at.leaf = new Leaf();
                at.next = new Chain();
                at = at.next;
            }
            bools = new bool[] { true, false, true }; octets = new byte[] { 1, 2 };
            byteKinds = new ByteKind[] { ByteKind.A, ByteKind.B }; ints = new int[] { 1, 2, 3 };
            intKinds = new IntKind[] { IntKind.Y }; floats = new float[] { 0.5f }; texts = new string[] { "a", "", "bc" };
            points = new Vector3[] { new Vector3(1, 1, 1) }; colors = new Color[2]; matrices = new Matrix4x4[1];
            masks = new LayerMask[] { 1, 2 }; transforms = new Transform[2]; leaves = new Leaf[] { new Leaf(), null };
            boolList = new List<bool> { true }; intList = new List<int>(8) { 4, 5 }; floatList = new List<float> { 1 };
            textList = new List<string> { "x", null }; rotationList = new List<Quaternion> { rotation };
            gameObjectList = new List<GameObject> { null }; leafList = new List<Leaf> { new Leaf() };
            chainList = new List<Chain> { chain };
        }
    }
}
