using System.Runtime.CompilerServices;

namespace TolvuBench
{
    public static class Calls
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int Native(int value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int RawNative(int value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int UntypedNative(int value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int UntypedRawNative(int value);

        [MethodImpl(MethodImplOptions.NoInlining)]
        static int Managed(int value)
        {
            return value + 1;
        }

        public static void Empty()
        {
        }

        // 1000 managed-to-engine calls.
        public static int InternalCalls()
        {
            int v = 0;
            for (int i = 0; i < 1000; ++i)
                v = Native(v);
            return v;
        }

        // 1000 calls of a body registered without the runtime's GC-state transitions.
        public static int RawInternalCalls()
        {
            int v = 0;
            for (int i = 0; i < 1000; ++i)
                v = RawNative(v);
            return v;
        }

        public static int UntypedInternalCalls()
        {
            int v = 0;
            for (int i = 0; i < 1000; ++i)
                v = UntypedNative(v);
            return v;
        }

        public static int UntypedRawInternalCalls()
        {
            int v = 0;
            for (int i = 0; i < 1000; ++i)
                v = UntypedRawNative(v);
            return v;
        }

        // The same loop over a managed method that is not inlined: the loop's own cost.
        public static int ManagedCalls()
        {
            int v = 0;
            for (int i = 0; i < 1000; ++i)
                v = Managed(v);
            return v;
        }
    }
}
