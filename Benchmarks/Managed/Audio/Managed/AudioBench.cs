using System.Runtime.CompilerServices;
using TolvuEngine;

namespace TolvuAudioBench
{
    // Batches of 1000 AudioSource.volume gets and sets from C#, and beside each the fastest
    // internal call of the same shape there is (an object in and a float out, or both in),
    // registered raw with a body that only returns or stores a float, in the same loop.
    public static class Loops
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern float RawGet(object receiver);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void RawSet(object receiver, float value);

        static AudioSource s_Source;
        static AudioSource s_Stopped;

        public static void Setup(AudioSource source, AudioSource stopped)
        {
            s_Source = source;
            s_Stopped = stopped;
        }

        public static float GetVolume()
        {
            float sum = 0;
            for (int i = 0; i < 1000; ++i)
                sum += s_Source.volume;
            return sum;
        }

        public static float SetVolume() { return SetVolumes(s_Source); }

        // A source without a channel: the setter only clamps and stores.
        public static float SetStoppedVolume() { return SetVolumes(s_Stopped); }

        static float SetVolumes(AudioSource source)
        {
            float v = 0.25f;
            for (int i = 0; i < 1000; ++i)
            {
                source.volume = v;
                v += 0.0001f;
            }
            return v;
        }

        public static float RawGetCalls()
        {
            float sum = 0;
            for (int i = 0; i < 1000; ++i)
                sum += RawGet(s_Source);
            return sum;
        }

        public static float RawSetCalls()
        {
            float v = 0.25f;
            for (int i = 0; i < 1000; ++i)
            {
                RawSet(s_Source, v);
                v += 0.0001f;
            }
            return v;
        }
    }
}
