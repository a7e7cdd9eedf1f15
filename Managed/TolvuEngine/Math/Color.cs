using System;

namespace TolvuEngine
{
    // Four floats r, g, b, a (nominally 0..1, not enforced): the layout of the engine's ColorRGBA.
    public partial struct Color
    {
        public float r;
        public float g;
        public float b;
        public float a;

        public Color(float r, float g, float b, float a)
        {
            this.r = r;
            this.g = g;
            this.b = b;
            this.a = a;
        }

        public Color(float r, float g, float b)
        {
            this.r = r;
            this.g = g;
            this.b = b;
            this.a = 1F;
        }

        public float this[int index]
        {
            get
            {
                switch (index)
                {
                    case 0: return r;
                    case 1: return g;
                    case 2: return b;
                    case 3: return a;
                    default: throw new IndexOutOfRangeException("Invalid Color index!");
                }
            }
            set
            {
                switch (index)
                {
                    case 0: r = value; break;
                    case 1: g = value; break;
                    case 2: b = value; break;
                    case 3: a = value; break;
                    default: throw new IndexOutOfRangeException("Invalid Color index!");
                }
            }
        }

        public static Color red { get { return new Color(1F, 0F, 0F, 1F); } }
        public static Color green { get { return new Color(0F, 1F, 0F, 1F); } }
        public static Color blue { get { return new Color(0F, 0F, 1F, 1F); } }
        public static Color white { get { return new Color(1F, 1F, 1F, 1F); } }
        public static Color black { get { return new Color(0F, 0F, 0F, 1F); } }
        // 235/255 and 4/255: not pure yellow.
        public static Color yellow { get { return new Color(1F, 0.921568632F, 0.0156862754F, 1F); } }
        public static Color cyan { get { return new Color(0F, 1F, 1F, 1F); } }
        public static Color magenta { get { return new Color(1F, 0F, 1F, 1F); } }
        public static Color gray { get { return new Color(0.5F, 0.5F, 0.5F, 1F); } }
        public static Color grey { get { return new Color(0.5F, 0.5F, 0.5F, 1F); } }
        public static Color clear { get { return new Color(0F, 0F, 0F, 0F); } }

        public float grayscale { get { return 0.299F * r + 0.587F * g + 0.114F * b; } }

        public static implicit operator Vector4(Color c) { return new Vector4(c.r, c.g, c.b, c.a); }
        public static implicit operator Color(Vector4 v) { return new Color(v.x, v.y, v.z, v.w); }

        public static Color operator +(Color a, Color b) { return new Color(a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a); }
        public static Color operator -(Color a, Color b) { return new Color(a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a); }
        public static Color operator *(Color a, Color b) { return new Color(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a); }
        public static Color operator *(Color a, float s) { return new Color(a.r * s, a.g * s, a.b * s, a.a * s); }
        public static Color operator *(float s, Color a) { return new Color(a.r * s, a.g * s, a.b * s, a.a * s); }
        public static Color operator /(Color a, float s) { return new Color(a.r / s, a.g / s, a.b / s, a.a / s); }
        public static bool operator ==(Color lhs, Color rhs) { return (Vector4)lhs == (Vector4)rhs; }
        public static bool operator !=(Color lhs, Color rhs) { return (Vector4)lhs != (Vector4)rhs; }

        public static Color Lerp(Color a, Color b, float t)
        {
            t = Mathf.Clamp01(t);
            return new Color(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t);
        }

        public override string ToString()
        {
            return String.Format("RGBA({0:F3}, {1:F3}, {2:F3}, {3:F3})", new object[] { r, g, b, a });
        }

        public string ToString(string format)
        {
            return String.Format("RGBA({0}, {1}, {2}, {3})",
                                 new object[] { r.ToString(format), g.ToString(format), b.ToString(format), a.ToString(format) });
        }

        public override int GetHashCode() { return ((Vector4)this).GetHashCode(); }

        public override bool Equals(object other)
        {
            if (!(other is Color))
                return false;
            Color c = (Color)other;
            return r.Equals(c.r) && g.Equals(c.g) && b.Equals(c.b) && a.Equals(c.a);
        }
    }

    // Four bytes r, g, b, a: the layout of the engine's ColorRGBA32.
    public partial struct Color32
    {
        public byte r;
        public byte g;
        public byte b;
        public byte a;

        public Color32(byte r, byte g, byte b, byte a)
        {
            this.r = r;
            this.g = g;
            this.b = b;
            this.a = a;
        }

        // Clamped, scaled by 255 and truncated; NaN becomes 0.
        public static implicit operator Color32(Color c)
        {
            return new Color32((byte)(Mathf.Clamp01(c.r) * 255F), (byte)(Mathf.Clamp01(c.g) * 255F),
                               (byte)(Mathf.Clamp01(c.b) * 255F), (byte)(Mathf.Clamp01(c.a) * 255F));
        }

        public static implicit operator Color(Color32 c)
        {
            return new Color(c.r / 255F, c.g / 255F, c.b / 255F, c.a / 255F);
        }
    }
}
