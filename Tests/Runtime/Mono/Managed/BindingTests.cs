// Internal calls whose native rows are tables of the binding tests: the Probe calls match
// their rows and are called; each BadProbe call is declared against a deliberately wrong row.
using System.Runtime.CompilerServices;

namespace TolvuBindingTests
{
    public struct Point
    {
        public float x, y, z;
    }

    public class Probe : TolvuEngine.Object
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int GetCount();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float Scale(float value, int times, bool negate);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string Echo(string text);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Point INTERNAL_CALL_Move(Probe self, ref Point by);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_get_where(out Point value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RaiseWithLiveObjects(string text);

        static int reached;

        public static Point Move(Probe self, Point by)
        {
            return INTERNAL_CALL_Move(self, ref by);
        }

        public Point where
        {
            get
            {
                Point p;
                INTERNAL_get_where(out p);
                return p;
            }
        }

        // Whether the statement after an internal call that raised still ran.
        public static int CountThenMark(Probe self)
        {
            reached = 0;
            int count = self.GetCount();
            reached = 1;
            return count;
        }

        public static int Reached()
        {
            return reached;
        }

        public static float Where(Probe self)
        {
            Point p = self.where;
            return p.x + 10 * p.y + 100 * p.z;
        }

        public static float Moved(Probe self, float x, float y, float z)
        {
            Point by;
            by.x = x;
            by.y = y;
            by.z = z;
            Point p = Move(self, by);
            return p.x + 10 * p.y + 100 * p.z;
        }

        // A thousand raises, each caught here.
        public static int RaiseMany(string text)
        {
            int caught = 0;
            for (int i = 0; i < 1000; ++i)
            {
                try
                {
                    RaiseWithLiveObjects(text);
                }
                catch (System.ArgumentException)
                {
                    ++caught;
                }
            }
            return caught;
        }
    }

    public class BadProbe : TolvuEngine.Object
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int Width(int value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool Flag(int value);

        public extern int count
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Push(BadProbe self, ref Point by);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Drag(BadProbe self, Point by);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Shrink(ref Point by);
    }
}

// Bindings generated from other rows than the engine's.
namespace TolvuEngineInternal
{
    internal static class InternalCallBindings
    {
        public const ulong RowsHash = 0x1UL;
    }
}
