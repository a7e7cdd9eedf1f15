using System;
using System.Collections.Generic;
using TolvuEngine;

namespace TolvuFieldTests
{
    public enum ByteEnum : byte { A, B, C }
    public enum IntEnum { X, Y, Z }
    public enum ShortEnum : short { P, Q }
    public struct OwnStruct { public int a; }

    // Every access and attribute case, with the values the selection must keep marked "Kept".
    public class Selection : MonoBehaviour
    {
        public int pubKept;
        private int priv;
        [SerializeField] private int privKept;
        protected int prot;
        [SerializeField] protected int protKept;
        internal int inter;
        [SerializeField] internal int interKept;
        protected internal int protInter;
        public readonly int readOnly = 1;
        [SerializeField] private readonly int readOnlyMarked = 1;
        public static int staticField;
        [SerializeField] private static int staticMarked;
        public const int constant = 3;
        [NonSerialized] public int nonSerialized;
        [SerializeField, NonSerialized] private int nonSerializedMarked;
        [HideInInspector] public int hiddenKept;
        public long longField;
        public short shortField;
        public uint uintField;
        public char charField;
        public OwnStruct ownStruct;
        public object objectField;
        public Dictionary<int, int> dictionary;
        public int[,] twoDimensions;
        public ShortEnum shortEnum;
        public Selection selfReferenceKept;
        public int lastKept;
        public int Touch() { return priv + prot + inter + protInter + readOnlyMarked + staticMarked + nonSerializedMarked; }
    }

    [SerializePrivateVariables]
    public class PrivateBase : MonoBehaviour { private int b1; private int b2; public int Sum() { return b1 + b2; } }
    public class PrivateDerived : PrivateBase { private int hidden; public int s1; public int Hidden() { return hidden; } }

    public class PlainBase : MonoBehaviour { private int hidden; public int b2; public int Hidden() { return hidden; } }
    [SerializePrivateVariables]
    public class PrivateOnDerived : PlainBase { private int s1; public int S1() { return s1; } }

    [Serializable]
    public class Inner { public int a; public string s; }

    public class Golden : MonoBehaviour
    {
        public int i;
        public bool b;
        public float f;
        public double d;
        public string s;
        public Vector3 v;
        public Color c;
        public LayerMask m;
        public Transform t;
        public Inner inner;
    }

    public class AllKinds : MonoBehaviour
    {
        public bool flag;
        public byte octet;
        public ByteEnum byteEnum;
        public IntEnum intEnum;
        public int number;
        public float single;
        public double wide;
        public string text;
        public Vector2 v2;
        public Vector3 v3;
        public Vector4 v4;
        public Quaternion q;
        public Color color;
        public Rect rect;
        public Matrix4x4 matrix;
        public LayerMask mask;
        public Transform target;
        public AllKinds peer;
        public Inner inner;
    }

    // Classes that reach each other: the nesting stops at depth 8.
    [Serializable] public class Ring { public int depthValue; public Ring self; public Chain next; public int after; }
    [Serializable] public class Chain { public int value; public Ring ring; }
    public class Deep : MonoBehaviour { public Chain chain; }

    public class Unsupported : MonoBehaviour
    {
        public int before;
        public ShortEnum shortEnum;
        public long big;
        public OwnStruct own;
        public int after;
    }

    public class Arrays : MonoBehaviour
    {
        public int[] ints;
        public bool[] bools;
        public List<float> floats;
        public List<string> names;
        public Transform[] transforms;
        public Inner[] inners;
        public ByteEnum[] byteEnums;
        public double[] doubles;
        public long[] longs;
        public List<List<int>> nested;
        public ShortEnum[] shortEnums;
        public Vector3[] points;

        public void Fill(Transform t)
        {
            ints = new int[] { 1, 2, 3 };
            bools = new bool[] { true, false, true };
            floats = new List<float>(8);
            floats.Add(0.5f);
            floats.Add(1.5f);
            floats.Add(2.5f);
            names = null;
            transforms = new Transform[] { t, null };
            inners = new Inner[2];
            inners[0] = new Inner();
            inners[0].a = 5;
            inners[0].s = "x";
            byteEnums = new ByteEnum[] { ByteEnum.B, ByteEnum.C };
            doubles = new double[] { 1.0 };
            longs = new long[] { 1 };
            points = new Vector3[] { new Vector3(1, 2, 3) };
        }
        public int FloatCount() { return floats.Count; }
        public int FloatCapacity() { return floats.Capacity; }
        public int NameCount() { return names == null ? -1 : names.Count; }
    }
}
