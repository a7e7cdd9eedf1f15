using System.Runtime.CompilerServices;
using TolvuEngine;

namespace TolvuStaticApiBench
{
    // 1024 calls per loop; each returns a checksum so that nothing is dropped.
    public static class Loops
    {
        const int kCount = 1024;

        // Registered by the host straight to a body that returns a constant: the call's own cost.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern float RawFloat();

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Touch RawTouch(int index);

        public static float GetTouch()
        {
            float sum = 0F;
            for (int i = 0; i < kCount; i++)
                sum += Input.GetTouch(0).position.x;
            return sum;
        }

        public static float RawTouchCall()
        {
            float sum = 0F;
            for (int i = 0; i < kCount; i++)
                sum += RawTouch(0).position.x;
            return sum;
        }

        public static float DeltaTime()
        {
            float sum = 0F;
            for (int i = 0; i < kCount; i++)
                sum += Time.deltaTime;
            return sum;
        }

        public static float RawFloatCall()
        {
            float sum = 0F;
            for (int i = 0; i < kCount; i++)
                sum += RawFloat();
            return sum;
        }
    }
}
