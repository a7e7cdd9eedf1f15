using System;
using TolvuEngine;

namespace TolvuMathTests
{
    // Expected values: the documented tables, hand calculation, or the Python model of the
    // arithmetic described in CoreTables.
    public static class ValueTables
    {
        static readonly float NaN = Single.NaN;

        static void Same(this Table t, string name, Vector2 actual, float x, float y)
        {
            t.Same(name + ".x", actual.x, x);
            t.Same(name + ".y", actual.y, y);
        }

        static void Same(this Table t, string name, Vector4 actual, float x, float y, float z, float w)
        {
            t.Same(name + ".x", actual.x, x);
            t.Same(name + ".y", actual.y, y);
            t.Same(name + ".z", actual.z, z);
            t.Same(name + ".w", actual.w, w);
        }

        static void Same(this Table t, string name, Color actual, float r, float g, float b, float a)
        {
            t.Same(name + ".r", actual.r, r);
            t.Same(name + ".g", actual.g, g);
            t.Same(name + ".b", actual.b, b);
            t.Same(name + ".a", actual.a, a);
        }

        static void Same(this Table t, string name, Color32 actual, int r, int g, int b, int a)
        {
            t.Same(name + ".r", actual.r, r);
            t.Same(name + ".g", actual.g, g);
            t.Same(name + ".b", actual.b, b);
            t.Same(name + ".a", actual.a, a);
        }

        static void Same(this Table t, string name, Rect actual, float x, float y, float width, float height)
        {
            t.Same(name + ".x", actual.x, x);
            t.Same(name + ".y", actual.y, y);
            t.Same(name + ".width", actual.width, width);
            t.Same(name + ".height", actual.height, height);
        }

        static void Same(this Table t, string name, Matrix4x4 actual, params float[] columnMajor)
        {
            for (int i = 0; i < 16; i++)
                t.Same(name + "[" + i + "]", actual[i], columnMajor[i]);
        }

        public static string Vector2_()
        {
            Table t = new Table();
            Vector2 zero = Vector2.zero;
            t.Same("(0,0) == (1e-6,0)", zero == new Vector2(1E-06F, 0F), true);
            t.Same("(0,0) == (1e-5,0)", zero == new Vector2(1E-05F, 0F), false);
            Vector2 nan = new Vector2(NaN, 0F);
            Vector2 nanCopy = nan;
            t.Same("NaN != itself", nan != nanCopy, true);
            t.Same("NaN Equals a boxed copy", nan.Equals((object)nan), true);
            t.Same("Normalize (1e-6,0)", new Vector2(1E-06F, 0F).normalized, 0F, 0F);
            t.Same("Normalize (3,4)", new Vector2(3F, 4F).normalized, 0.6F, 0.8F);
            Vector3 widened = new Vector2(1F, 2F);
            t.Same("to Vector3", widened, 1F, 2F, 0F);
            Vector2 narrowed = new Vector3(1F, 2F, 3F);
            t.Same("from Vector3", narrowed, 1F, 2F);
            t.Same("Angle with zero", Vector2.Angle(new Vector2(1F, 0F), zero), 90F);
            t.Same("magnitude (3,4)", new Vector2(3F, 4F).magnitude, 5F);
            t.Same("GetSqrMagnitude (3,4)", new Vector2(3F, 4F).GetSqrMagnitude(), 25F);
            t.Same("Distance", Vector2.Distance(new Vector2(1F, 1F), new Vector2(4F, 5F)), 5F);
            t.Same("MoveTowards by 2", Vector2.MoveTowards(zero, new Vector2(3F, 4F), 2F), 1.2F, 1.6F);
            t.Same("MoveTowards past", Vector2.MoveTowards(zero, new Vector2(3F, 4F), 9F), 3F, 4F);
            t.Same("ClampMagnitude", Vector2.ClampMagnitude(new Vector2(3F, 4F), 2.5F), 1.5F, 2F);
            t.Same("Lerp t=2 clamps", Vector2.Lerp(zero, new Vector2(3F, 4F), 2F), 3F, 4F);
            t.Same("Dot", Vector2.Dot(new Vector2(1F, 2F), new Vector2(3F, -4F)), -5F);
            t.Same("Min/Max", Vector2.Min(new Vector2(1F, 5F), new Vector2(2F, 3F)), 1F, 3F);
            t.Same("up", Vector2.up, 0F, 1F);
            t.Same("right", Vector2.right, 1F, 0F);
            // 0x3F800000 ^ (0x40000000 << 2): the shifted bits are lost.
            t.Same("hash (1,2)", new Vector2(1F, 2F).GetHashCode(), 1065353216);
            Vector2 indexed = new Vector2(1F, 2F);
            t.Same("this[1]", indexed[1], 2F);
            t.Throws<IndexOutOfRangeException>("this[2]", () => { float unused = indexed[2]; });
            t.Throws<IndexOutOfRangeException>("this[-1]", () => { indexed[-1] = 5F; });
            t.Same("failed set leaves the value", indexed, 1F, 2F);
            return t.Report();
        }

        public static string Vector4_()
        {
            Table t = new Table();
            t.Same("Vector4(1, 2)", new Vector4(1F, 2F), 1F, 2F, 0F, 0F);
            t.Same("Vector4(1, 2, 3)", new Vector4(1F, 2F, 3F), 1F, 2F, 3F, 0F);
            Vector4 widened = new Vector3(1F, 2F, 3F);
            t.Same("from Vector3", widened, 1F, 2F, 3F, 0F);
            Vector3 narrowed = new Vector4(1F, 2F, 3F, 4F);
            t.Same("to Vector3 drops w", narrowed, 1F, 2F, 3F);
            t.Same("Normalize (0,0,0,1e-6)", Vector4.Normalize(new Vector4(0F, 0F, 0F, 1E-06F)), 0F, 0F, 0F, 0F);
            t.Same("Normalize (0,0,3,4)", Vector4.Normalize(new Vector4(0F, 0F, 3F, 4F)), 0F, 0F, 0.6F, 0.8F);
            Vector4 ones = Vector4.one;
            Vector4 near = new Vector4(1F, 1F, 1F, 1.000001F);
            t.Same("(1,1,1,1) == (1,1,1,1.000001)", ones == near, true);
            t.Same("(1,1,1,1) Equals (1,1,1,1.000001)", ones.Equals((object)near), false);
            t.Same("MoveTowards by 3", Vector4.MoveTowards(Vector4.zero, new Vector4(0F, 0F, 0F, 10F), 3F), 0F, 0F, 0F, 3F);
            t.Same("MoveTowards by 20", Vector4.MoveTowards(Vector4.zero, new Vector4(0F, 0F, 0F, 10F), 20F), 0F, 0F, 0F, 10F);
            t.Same("Lerp t=2", Vector4.Lerp(Vector4.zero, new Vector4(1F, 2F, 3F, 4F), 2F), 1F, 2F, 3F, 4F);
            t.Same("Project onto zero", Vector4.Project(ones, Vector4.zero), NaN, NaN, NaN, NaN);
            t.Same("Project", Vector4.Project(new Vector4(1F, 2F, 3F, 4F), new Vector4(0F, 0F, 0F, 2F)), 0F, 0F, 0F, 4F);
            t.Same("Dot", Vector4.Dot(new Vector4(1F, 2F, 3F, 4F), new Vector4(1F, -1F, 1F, 0.5F)), 4F);
            t.Same("magnitude", new Vector4(1F, 1F, 1F, 1F).magnitude, 2F);
            t.Same("SqrMagnitude()", new Vector4(1F, 2F, 3F, 4F).SqrMagnitude(), 30F);
            t.Same("Distance", Vector4.Distance(ones, new Vector4(1F, 1F, 4F, 5F)), 5F);
            t.Same("hash of zero", Vector4.zero.GetHashCode(), 0);
            // 0x3F800000 ^ (0x40000000 << 2) ^ (0x40400000 >> 2) ^ (0x40800000 >> 1), Python.
            t.Same("hash (1,2,3,4)", new Vector4(1F, 2F, 3F, 4F).GetHashCode(), 265289728);
            Vector4 indexed = new Vector4(1F, 2F, 3F, 4F);
            t.Same("this[3]", indexed[3], 4F);
            t.Throws<IndexOutOfRangeException>("this[4]", () => { float unused = indexed[4]; });
            t.Throws<IndexOutOfRangeException>("this[-1]", () => { float unused = indexed[-1]; });
            return t.Report();
        }

        public static string Color_()
        {
            Table t = new Table();
            // Clamped, times 255 in double, truncated.
            t.Same("to Color32 (1, 0.5, 0.999, 1.5)", (Color32)new Color(1F, 0.5F, 0.999F, 1.5F), 255, 127, 254, 255);
            t.Same("to Color32 (-0.2, 0, 0, 0)", (Color32)new Color(-0.2F, 0F, 0F, 0F), 0, 0, 0, 0);
            t.Same("to Color32 NaN", (Color32)new Color(NaN, 1F, NaN, 1F), 0, 255, 0, 255);
            // 128/255 = 0x3F008081, 1/255 = 0x3B808081 (Python).
            t.Same("to Color (255, 128, 0, 1)", (Color)new Color32(255, 128, 0, 1), 1F, Table.FromBits(0x3F008081), 0F,
                   Table.FromBits(0x3B808081));
            int roundTripFailures = 0;
            for (int v = 0; v < 256; v++)
            {
                Color32 c = new Color32((byte)v, (byte)(255 - v), (byte)(v ^ 0x5A), (byte)((v * 7) & 255));
                Color32 back = (Color)c;
                if (back.r != c.r || back.g != c.g || back.b != c.b || back.a != c.a)
                    roundTripFailures++;
            }
            t.Same("Color32 to Color and back, every byte", roundTripFailures, 0);

            // Named colours; yellow is 235/255 and 4/255 (0x3F6BEBEC, 0x3C808081), not (1, 1, 0).
            t.Same("yellow", Color.yellow, 1F, Table.FromBits(0x3F6BEBEC), Table.FromBits(0x3C808081), 1F);
            t.Same("yellow != (1,1,0,1)", Color.yellow != new Color(1F, 1F, 0F, 1F), true);
            t.Same("red", Color.red, 1F, 0F, 0F, 1F);
            t.Same("green", Color.green, 0F, 1F, 0F, 1F);
            t.Same("blue", Color.blue, 0F, 0F, 1F, 1F);
            t.Same("white", Color.white, 1F, 1F, 1F, 1F);
            t.Same("black", Color.black, 0F, 0F, 0F, 1F);
            t.Same("cyan", Color.cyan, 0F, 1F, 1F, 1F);
            t.Same("magenta", Color.magenta, 1F, 0F, 1F, 1F);
            t.Same("gray", Color.gray, 0.5F, 0.5F, 0.5F, 1F);
            t.Same("clear", Color.clear, 0F, 0F, 0F, 0F);
            t.Same("gray == grey", Color.gray == Color.grey, true);
            t.Same("clear != black", Color.clear != Color.black, true);
            t.Same("Color(r, g, b) alpha", new Color(0.2F, 0.4F, 0.6F).a, 1F);
            // 0.299f + 0.587f + 0.114f summed in double rounds to exactly 1 (Python).
            t.Same("grayscale of white", Color.white.grayscale, 1F);
            t.Same("Lerp t=0.25", Color.Lerp(new Color(0.2F, 0.4F, 0.6F, 1F), new Color(1F, 0F, 0.6F, 0F), 0.25F),
                   Table.FromBits(0x3ECCCCCD), Table.FromBits(0x3E99999A), Table.FromBits(0x3F19999A), 0.75F);
            t.Same("Lerp t=-1", Color.Lerp(Color.red, Color.blue, -1F), 1F, 0F, 0F, 1F);
            t.Same("operator * colours", new Color(0.5F, 2F, 1F, 0.25F) * new Color(2F, 0.25F, 3F, 4F), 1F, 0.5F, 3F, 1F);
            t.Same("operator - is not clamped", Color.black - Color.white, -1F, -1F, -1F, 0F);
            t.Same("hash is the Vector4 hash", new Color(1F, 2F, 3F, 4F).GetHashCode(), new Vector4(1F, 2F, 3F, 4F).GetHashCode());
            Color nan = new Color(NaN, 0F, 0F, 0F);
            t.Same("NaN Equals a boxed copy", nan.Equals((object)nan), true);
            Vector4 asVector = new Color(0.1F, 0.2F, 0.3F, 0.4F);
            t.Same("to Vector4", asVector, 0.1F, 0.2F, 0.3F, 0.4F);
            Color indexed = new Color(0.1F, 0.2F, 0.3F, 0.4F);
            t.Same("this[3]", indexed[3], 0.4F);
            t.Throws<IndexOutOfRangeException>("this[4]", () => { float unused = indexed[4]; });
            t.Throws<IndexOutOfRangeException>("this[-1]", () => { indexed[-1] = 1F; });
            t.Same("failed set leaves the value", indexed, 0.1F, 0.2F, 0.3F, 0.4F);
            return t.Report();
        }

        public static string Rect_()
        {
            Table t = new Table();
            t.Same("MinMaxRect(1, 2, 4, 6)", Rect.MinMaxRect(1F, 2F, 4F, 6F), 1F, 2F, 3F, 4F);
            Rect r = new Rect(2F, 0F, 3F, 1F);
            r.xMin = 0F;
            t.Same("xMin := 0 keeps the right edge", r, 0F, 0F, 5F, 1F);
            r = new Rect(2F, 0F, 3F, 1F);
            r.xMax = 4F;
            t.Same("xMax := 4", r, 2F, 0F, 2F, 1F);
            r = new Rect(0F, 2F, 1F, 3F);
            r.yMin = 1F;
            t.Same("yMin := 1 keeps the bottom edge", r, 0F, 1F, 1F, 4F);
            t.Same("right and bottom", new Rect(1F, 2F, 3F, 4F).right + new Rect(1F, 2F, 3F, 4F).bottom, 10F);
            t.Same("copy constructor", new Rect(new Rect(1F, 2F, 3F, 4F)), 1F, 2F, 3F, 4F);

            // Half-open: the minimum edges are inside, the maximum edges are not.
            Rect square = new Rect(0F, 0F, 10F, 10F);
            t.Same("contains (0, 0)", square.Contains(new Vector2(0F, 0F)), true);
            t.Same("contains (9.99, 5)", square.Contains(new Vector2(9.99F, 5F)), true);
            t.Same("contains (10, 5)", square.Contains(new Vector2(10F, 5F)), false);
            t.Same("contains (5, 10)", square.Contains(new Vector2(5F, 10F)), false);
            t.Same("contains (-0.001, 5)", square.Contains(new Vector2(-0.001F, 5F)), false);
            t.Same("contains (5, 5, 99) ignores z", square.Contains(new Vector3(5F, 5F, 99F)), true);
            t.Same("contains NaN", square.Contains(new Vector2(NaN, 5F)), false);
            Rect negative = new Rect(0F, 0F, -5F, 5F);
            t.Same("negative width contains (0, 1)", negative.Contains(new Vector2(0F, 1F)), false);
            t.Same("negative width contains (-1, 1)", negative.Contains(new Vector2(-1F, 1F)), false);

            t.Same("== equal", new Rect(0F, 0F, 1F, 1F) == new Rect(0F, 0F, 1F, 1F), true);
            Rect nan = new Rect(NaN, 0F, 1F, 1F);
            Rect nanCopy = nan;
            t.Same("NaN != itself", nan != nanCopy, true);
            t.Same("NaN == itself", nan == nanCopy, false);
            t.Same("NaN Equals a boxed copy", nan.Equals((object)nanCopy), true);
            t.Same("hash of zero", new Rect(0F, 0F, 0F, 0F).GetHashCode(), 0);
            t.Same("hash (1, 0, 0, 0)", new Rect(1F, 0F, 0F, 0F).GetHashCode(), 1065353216);
            // bits(1) ^ (bits(3) << 2) ^ (bits(2) >> 2) ^ (bits(4) >> 1), Python.
            t.Same("hash (1, 2, 3, 4)", new Rect(1F, 2F, 3F, 4F).GetHashCode(), 247463936);
            return t.Report();
        }

        static Matrix4x4 Counting()
        {
            Matrix4x4 m = new Matrix4x4();
            for (int i = 0; i < 16; i++)
                m[i] = i;
            return m;
        }

        static Matrix4x4 Columns(params float[] columnMajor)
        {
            Matrix4x4 m = new Matrix4x4();
            for (int i = 0; i < 16; i++)
                m[i] = columnMajor[i];
            return m;
        }

        public static string Matrix4x4_()
        {
            Table t = new Table();
            Matrix4x4 m = Counting();
            t.Same("this[1, 2] is element 9", m[1, 2], 9F);
            t.Same("m12 is element 9", m.m12, 9F);
            m[3] = 42F;
            t.Same("this[3] := 42 sets m30", m.m30, 42F);
            m = Counting();
            t.Throws<IndexOutOfRangeException>("this[16]", () => { float unused = m[16]; });
            t.Throws<IndexOutOfRangeException>("this[-1]", () => { float unused = m[-1]; });
            t.Throws<IndexOutOfRangeException>("this[-1] := 1", () => { m[-1] = 1F; });
            t.Throws<IndexOutOfRangeException>("this[0, 4]", () => { float unused = m[0, 4]; });
            t.Same("row 4 of column 0 is element 4", m[4, 0], 4F);
            t.Throws<IndexOutOfRangeException>("GetColumn(4)", () => m.GetColumn(4));
            t.Throws<IndexOutOfRangeException>("GetRow(4)", () => m.GetRow(4));
            t.Same("GetColumn(1)", m.GetColumn(1), 4F, 5F, 6F, 7F);
            t.Same("GetRow(1)", m.GetRow(1), 1F, 5F, 9F, 13F);
            Matrix4x4 set = Matrix4x4.zero;
            set.SetRow(2, new Vector4(1F, 2F, 3F, 4F));
            set.SetColumn(0, new Vector4(5F, 6F, 7F, 8F));
            t.Same("SetRow then SetColumn", set, 5F, 6F, 7F, 8F, 0F, 0F, 2F, 0F, 0F, 0F, 3F, 0F, 0F, 0F, 4F, 0F);

            Matrix4x4 scale = Matrix4x4.Scale(new Vector3(2F, 3F, 4F));
            t.Same("MultiplyPoint by Scale(2,3,4)", scale.MultiplyPoint(new Vector3(1F, 1F, 1F)), 2F, 3F, 4F);
            Matrix4x4 translate = Matrix4x4.identity;
            translate.m03 = 1F;
            translate.m13 = 2F;
            translate.m23 = 3F;
            // T * S: scale first, then translate (hand).
            t.Same("T * S", translate * scale, 2F, 0F, 0F, 0F, 0F, 3F, 0F, 0F, 0F, 0F, 4F, 0F, 1F, 2F, 3F, 1F);
            t.Same("T * (1,1,1,1)", translate * new Vector4(1F, 1F, 1F, 1F), 2F, 3F, 4F, 1F);
            t.Same("MultiplyVector ignores translation", translate.MultiplyVector(new Vector3(1F, 1F, 1F)), 1F, 1F, 1F);
            t.Same("MultiplyPoint3x4", translate.MultiplyPoint3x4(new Vector3(1F, 1F, 1F)), 2F, 3F, 4F);
            // A projective matrix with w = 2z: MultiplyPoint divides, MultiplyPoint3x4 does not.
            Matrix4x4 projective = Matrix4x4.identity;
            projective.m32 = 2F;
            projective.m33 = 0F;
            t.Same("MultiplyPoint divides by w", projective.MultiplyPoint(new Vector3(2F, 4F, 4F)), 0.25F, 0.5F, 0.5F);
            t.Same("MultiplyPoint3x4 does not", projective.MultiplyPoint3x4(new Vector3(2F, 4F, 4F)), 2F, 4F, 4F);
            Matrix4x4 any = Counting();
            t.Same("identity * m Equals m", (Matrix4x4.identity * any).Equals((object)any), true);

            Matrix4x4 nudged = any;
            nudged.m21 += 1E-06F;
            t.Same("1e-6 apart ==", nudged == any, true);
            t.Same("1e-6 apart Equals", nudged.Equals((object)any), false);
            t.Same("0.01 apart !=", Matrix4x4.identity != Matrix4x4.Scale(new Vector3(1.01F, 1F, 1F)), true);
            t.Same("hash of zero", Matrix4x4.zero.GetHashCode(), 0);

            // Inverse and Invert (internal calls).
            t.Same("Inverse of zero", Matrix4x4.Inverse(Matrix4x4.zero), new float[16]);
            Matrix4x4 dest = Matrix4x4.identity;
            t.Same("Invert of zero", Matrix4x4.Invert(Matrix4x4.zero, out dest), false);
            t.Same("Invert of zero writes zeros", dest, new float[16]);
            Matrix4x4 diagonal = Matrix4x4.Scale(new Vector3(2F, 4F, 8F));
            t.Same("Invert of diag(2,4,8,1)", Matrix4x4.Invert(diagonal, out dest), true);
            // Elimination may leave -0 where the inverse has 0: compared with the exact Equals.
            t.Same("Invert of diag(2,4,8,1) result",
                   dest.Equals((object)Columns(0.5F, 0F, 0F, 0F, 0F, 0.25F, 0F, 0F, 0F, 0F, 0.125F, 0F, 0F, 0F, 0F, 1F)), true);
            t.Same("inverse of T",
                   translate.inverse.Equals((object)Columns(1F, 0F, 0F, 0F, 0F, 1F, 0F, 0F, 0F, 0F, 1F, 0F, -1F, -2F, -3F, 1F)), true);
            t.Same("transpose", Counting().transpose, 0F, 4F, 8F, 12F, 1F, 5F, 9F, 13F, 2F, 6F, 10F, 14F, 3F, 7F, 11F, 15F);
            Matrix4x4 perturbed = Matrix4x4.identity;
            perturbed.m12 = 9E-06F;
            perturbed.m00 = 1.000009F;
            t.Same("isIdentity within 1e-5", perturbed.isIdentity, true);
            perturbed.m12 = 1E-05F;
            t.Same("isIdentity at 1e-5", perturbed.isIdentity, false);
            perturbed = Matrix4x4.identity;
            perturbed.m33 = 1.00001F;
            t.Same("isIdentity at m33 + 1e-5", perturbed.isIdentity, false);

            // TRS: the quaternion (1,0,0,1) as written, not normalised (hand, from the rotation
            // matrix formulas): m11 = m22 = -1, m21 = 2, m12 = -2, then the columns scaled.
            Matrix4x4 trs = Matrix4x4.TRS(new Vector3(1F, 2F, 3F), new Quaternion(1F, 0F, 0F, 1F), new Vector3(2F, 3F, 4F));
            t.Same("TRS", trs, 2F, 0F, 0F, 0F, 0F, -3F, 6F, 0F, 0F, -8F, -4F, 0F, 1F, 2F, 3F, 1F);
            Matrix4x4 setTrs = Matrix4x4.zero;
            setTrs.SetTRS(new Vector3(1F, 2F, 3F), Quaternion.identity, new Vector3(1F, 1F, 1F));
            t.Same("SetTRS translation", setTrs, 1F, 0F, 0F, 0F, 0F, 1F, 0F, 0F, 0F, 0F, 1F, 0F, 1F, 2F, 3F, 1F);
            return t.Report();
        }

        public static string BoundsRayPlane_()
        {
            Table t = new Table();
            Bounds box = new Bounds(Vector3.zero, new Vector3(2F, 4F, 6F));
            t.Same("extents", box.extents, 1F, 2F, 3F);
            t.Same("min", box.min, -1F, -2F, -3F);
            t.Same("max", box.max, 1F, 2F, 3F);
            t.Same("size", box.size, 2F, 4F, 6F);
            Bounds moved = box;
            moved.min = Vector3.zero;
            t.Same("min := 0 centre", moved.center, 0.5F, 1F, 1.5F);
            t.Same("min := 0 extents", moved.extents, 0.5F, 1F, 1.5F);
            t.Same("min := 0 keeps max", moved.max, 1F, 2F, 3F);
            Bounds grown = box;
            grown.Encapsulate(new Vector3(5F, 0F, 0F));
            t.Same("Encapsulate (5,0,0) min", grown.min, -1F, -2F, -3F);
            t.Same("Encapsulate (5,0,0) max", grown.max, 5F, 2F, 3F);
            Bounds merged = new Bounds(Vector3.zero, new Vector3(2F, 2F, 2F));
            merged.Encapsulate(new Bounds(new Vector3(3F, 0F, 0F), new Vector3(2F, 4F, 2F)));
            t.Same("Encapsulate bounds min", merged.min, -1F, -2F, -1F);
            t.Same("Encapsulate bounds max", merged.max, 4F, 2F, 1F);
            Bounds expanded = box;
            expanded.Expand(2F);
            t.Same("Expand(2)", expanded.extents, 2F, 3F, 4F);
            expanded = box;
            expanded.Expand(new Vector3(2F, 0F, 0F));
            t.Same("Expand((2,0,0))", expanded.extents, 2F, 2F, 3F);
            Bounds unit = new Bounds(new Vector3(0.5F, 0.5F, 0.5F), Vector3.one);
            t.Same("touching boxes intersect", unit.Intersects(new Bounds(new Vector3(1.5F, 1.5F, 1.5F), Vector3.one)), true);
            Bounds apart = new Bounds();
            apart.SetMinMax(new Vector3(1.0001F, 1F, 1F), new Vector3(2F, 2F, 2F));
            t.Same("boxes 0.0001 apart", unit.Intersects(apart), false);
            t.Same("== tolerant", box == new Bounds(new Vector3(0F, 0F, 1E-06F), new Vector3(2F, 4F, 6F)), true);
            t.Same("Equals exact", box.Equals((object)new Bounds(new Vector3(0F, 0F, 1E-06F), new Vector3(2F, 4F, 6F))), false);

            // The box of extents 1 around the origin (internal calls).
            Bounds cube = new Bounds(Vector3.zero, new Vector3(2F, 2F, 2F));
            t.Same("Contains a point on a face", cube.Contains(new Vector3(1F, 0.5F, -1F)), true);
            t.Same("Contains a point outside", cube.Contains(new Vector3(1.0001F, 0F, 0F)), false);
            t.Same("SqrDistance (3,0,0)", cube.SqrDistance(new Vector3(3F, 0F, 0F)), 4F);
            t.Same("SqrDistance inside", cube.SqrDistance(new Vector3(0.5F, 0F, 0F)), 0F);
            t.Same("SqrDistance (2,3,-1)", cube.SqrDistance(new Vector3(2F, 3F, -1F)), 5F);
            float distance = 123F;
            t.Same("IntersectRay from (0,0,-5)", cube.IntersectRay(new Ray(new Vector3(0F, 0F, -5F), Vector3.forward), out distance), true);
            t.Same("IntersectRay from (0,0,-5) distance", distance, 4F);
            t.Same("IntersectRay from inside", cube.IntersectRay(new Ray(Vector3.zero, Vector3.forward), out distance), true);
            t.Same("IntersectRay from inside distance", distance, -1F);
            distance = 123F;
            t.Same("IntersectRay pointing away", cube.IntersectRay(new Ray(new Vector3(0F, 0F, -5F), Vector3.back), out distance), false);
            t.Same("IntersectRay miss leaves distance", distance, 123F);
            t.Same("IntersectRay without distance", cube.IntersectRay(new Ray(new Vector3(3F, 0F, -5F), new Vector3(-3F, 0F, 5F))), true);

            Ray ray = new Ray(new Vector3(1F, 2F, 3F), new Vector3(0F, 0F, 10F));
            t.Same("Ray direction normalised", ray.direction, 0F, 0F, 1F);
            t.Same("GetPoint(2)", ray.GetPoint(2F), 1F, 2F, 5F);
            Ray still = new Ray(new Vector3(1F, 2F, 3F), Vector3.zero);
            t.Same("zero direction stays zero", still.direction, 0F, 0F, 0F);
            t.Same("zero direction GetPoint is the origin", still.GetPoint(100F), 1F, 2F, 3F);
            still.direction = new Vector3(0F, 1E-06F, 0F);
            t.Same("set direction normalises", still.direction, 0F, 0F, 0F);

            Plane plane = new Plane(new Vector3(0F, 2F, 0F), new Vector3(0F, 5F, 0F));
            t.Same("Plane normal", plane.normal, 0F, 1F, 0F);
            t.Same("Plane distance", plane.distance, -5F);
            t.Same("GetDistanceToPoint (0,7,0)", plane.GetDistanceToPoint(new Vector3(0F, 7F, 0F)), 2F);
            t.Same("GetSide (0,7,0)", plane.GetSide(new Vector3(0F, 7F, 0F)), true);
            t.Same("GetSide on the plane", plane.GetSide(new Vector3(3F, 5F, 0F)), false);
            Plane ground = new Plane(Vector3.up, 0F);
            float enter;
            t.Same("Raycast down from (0,1,0)", ground.Raycast(new Ray(Vector3.up, Vector3.down), out enter), true);
            t.Same("Raycast down from (0,1,0) enter", enter, 1F);
            t.Same("Raycast parallel", ground.Raycast(new Ray(Vector3.up, Vector3.right), out enter), false);
            t.Same("Raycast parallel enter", enter, 0F);
            t.Same("Raycast away", ground.Raycast(new Ray(Vector3.down, Vector3.down), out enter), false);
            t.Same("Raycast away enter", enter, -1F);
            t.Same("SameSide (0,1,0), (0,2,0)", ground.SameSide(new Vector3(0F, 1F, 0F), new Vector3(0F, 2F, 0F)), true);
            t.Same("SameSide (0,1,0), (0,0,0)", ground.SameSide(new Vector3(0F, 1F, 0F), Vector3.zero), false);
            t.Same("SameSide below", ground.SameSide(new Vector3(0F, -1F, 0F), new Vector3(5F, -2F, 0F)), true);
            // Cross((0,0,1), (1,0,0)) = (0,1,0); the distance is -(+0) = -0.
            Plane three = new Plane(Vector3.zero, new Vector3(0F, 0F, 1F), new Vector3(1F, 0F, 0F));
            t.Same("three-point normal", three.normal, 0F, 1F, 0F);
            t.Same("three-point distance", three.distance, -0F);
            three.Set3Points(new Vector3(0F, 2F, 0F), new Vector3(0F, 2F, 1F), new Vector3(1F, 2F, 0F));
            t.Same("Set3Points distance", three.distance, -2F);
            Plane collinear = new Plane(Vector3.zero, Vector3.one, new Vector3(2F, 2F, 2F));
            t.Same("collinear points give a zero normal", collinear.normal, 0F, 0F, 0F);
            Plane direct = ground;
            direct.normal = new Vector3(0F, 3F, 0F);
            t.Same("normal is set as given", direct.normal, 0F, 3F, 0F);
            direct.SetNormalAndPosition(new Vector3(0F, 3F, 0F), new Vector3(0F, 1F, 0F));
            t.Same("SetNormalAndPosition", direct.normal, 0F, 1F, 0F);
            t.Same("SetNormalAndPosition distance", direct.distance, -1F);
            return t.Report();
        }
    }
}
