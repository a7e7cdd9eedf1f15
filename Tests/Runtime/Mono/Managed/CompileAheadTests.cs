// Classes whose methods are or are not compiled ahead. Every static initializer records that
// it ran in Trace.ran, which has none itself, so the test reads it without running one.
namespace TolvuCompileAhead
{
public static class Trace
{
    public static string ran;
    public static int Mark(string name)
    {
        ran += name + ";";
        return 1;
    }
}

public static class PlainStatics
{
    public static int value;
}

public class WithInitializer { public static int s = Trace.Mark("WithInitializer"); public int M() { return 1; } }
public class WithStaticConstructor
{
    static WithStaticConstructor() { Trace.Mark("WithStaticConstructor"); }
    public int M() { return 2; }
}
public class ReadInitializer { public static int s = Trace.Mark("ReadInitializer"); }
public class AddressedInitializer { public static int s = Trace.Mark("AddressedInitializer"); }
public class WrittenInitializer { public static int s = Trace.Mark("WrittenInitializer"); }
public class CalledInitializer
{
    public static int s = Trace.Mark("CalledInitializer");
    public static int Get() { return 7; }
}
public class LateInitializer { public static double s = Trace.Mark("LateInitializer"); }

public class Plain
{
    public int Sum(int a, int b) { return a + b; }
    public string Literal() { return "compiled ahead"; }
    public int ReadsPlainStatic() { return PlainStatics.value; }
    public int ReadsInitialized() { return ReadInitializer.s; }
    public void AddressesInitialized() { Bump(ref AddressedInitializer.s); }
    public void WritesInitialized() { WrittenInitializer.s = 3; }
    public int CallsInitialized() { return CalledInitializer.Get(); }
    public T Identity<T>(T value) { return value; }
    static void Bump(ref int v) { v++; }

    // Every operand width before the access: the scan must step over them all to see it.
    public double PastEveryOperand(int k, long l, object o)
    {
        double d = 1.5;
        float f = 0.25f;
        long big = 0x123456789AL;
        string text = "x";
        switch (k)
        {
        case 0: d += 2.25; break;
        case 1: d -= l; break;
        case 2: d *= f; break;
        case 3: d += big; break;
        case 4: d += text.Length; break;
        case 5: d += o is string ? 1 : 0; break;
        default: d = -d; break;
        }
        for (int i = 0; i < k; ++i)
        {
            d += i * 0.5; d -= i * 0.25; d *= 1.0001; d += i; d -= 0.125; d += f; d *= 0.9999; d += l;
            d += i * 0.5; d -= i * 0.25; d *= 1.0001; d += i; d -= 0.125; d += f; d *= 0.9999; d += l;
            d += i * 0.5; d -= i * 0.25; d *= 1.0001; d += i; d -= 0.125; d += f; d *= 0.9999; d += l;
            d += i * 0.5; d -= i * 0.25; d *= 1.0001; d += i; d -= 0.125; d += f; d *= 0.9999; d += l;
        }
        return d + LateInitializer.s;
    }

    // The same body without the access: compiled ahead.
    public double EveryOperand(int k, long l, object o)
    {
        double d = 1.5;
        float f = 0.25f;
        long big = 0x123456789AL;
        string text = "x";
        switch (k)
        {
        case 0: d += 2.25; break;
        case 1: d -= l; break;
        case 2: d *= f; break;
        case 3: d += big; break;
        case 4: d += text.Length; break;
        case 5: d += o is string ? 1 : 0; break;
        default: d = -d; break;
        }
        for (int i = 0; i < k; ++i)
        {
            d += i * 0.5; d -= i * 0.25; d *= 1.0001; d += i; d -= 0.125; d += f; d *= 0.9999; d += l;
            d += i * 0.5; d -= i * 0.25; d *= 1.0001; d += i; d -= 0.125; d += f; d *= 0.9999; d += l;
            d += i * 0.5; d -= i * 0.25; d *= 1.0001; d += i; d -= 0.125; d += f; d *= 0.9999; d += l;
            d += i * 0.5; d -= i * 0.25; d *= 1.0001; d += i; d -= 0.125; d += f; d *= 0.9999; d += l;
        }
        return d;
    }
}

public delegate int Callback();

public abstract class Shape
{
    public abstract int Corners();
}

public class Box<T>
{
    public T item;
    public T Get() { return item; }
}
}
