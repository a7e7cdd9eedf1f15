using System;
using System.Collections;
using System.Runtime.InteropServices;

namespace TolvuEngine
{
    // How a curve, clip or state continues outside its time range.
    public enum WrapMode
    {
        Default = 0,
        Once = 1,
        Loop = 2,
        PingPong = 4,
        HoldAtEnd = 8
    }

    // Which playing states Play and CrossFade stop.
    public enum PlayMode
    {
        StopLayerStates = 0,
        StopAllStates = 4
    }

    // Whether a queued animation waits for the others to finish.
    public enum QueueMode
    {
        WaitForOthers = 0,
        StartAtOnce = 2
    }

    public enum AnimationBlendMode
    {
        Blend = 0,
        Additive = 1
    }

    // One key of a curve: the native key's layout, copied as raw memory.
    [StructLayout(LayoutKind.Sequential)]
    public partial struct Keyframe
    {
        float m_Time;
        float m_Value;
        float m_InTangent;
        float m_OutTangent;

        public Keyframe(float time, float value)
        {
            m_Time = time;
            m_Value = value;
            m_InTangent = 0;
            m_OutTangent = 0;
        }

        public Keyframe(float time, float value, float inTangent, float outTangent)
        {
            m_Time = time;
            m_Value = value;
            m_InTangent = inTangent;
            m_OutTangent = outTangent;
        }

        public float time { get { return m_Time; } set { m_Time = value; } }
        public float value { get { return m_Value; } set { m_Value = value; } }
        public float inSlope { get { return m_InTangent; } set { m_InTangent = value; } }
        public float outSlope { get { return m_OutTangent; } set { m_OutTangent = value; } }

        // Kept for the stored layout's callers; always 0.
        public int reservedMode { get { return 0; } set { } }
    }

    // A float curve of sorted keys, evaluated as cubic segments; the native curve is owned by
    // this object and freed by its finalizer.
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class AnimationCurve
    {
#pragma warning disable 0169, 0649
        internal IntPtr m_NativeCurve;
#pragma warning restore 0169, 0649

        public AnimationCurve(params Keyframe[] keys)
        {
            Init(keys);
        }

        public AnimationCurve()
        {
            Init(null);
        }

        ~AnimationCurve()
        {
            Cleanup();
        }

        public Keyframe[] keys { get { return GetKeys(); } set { SetKeys(value); } }

        public Keyframe this[int index] { get { return GetKey_Internal(index); } }

        public int AddKey(Keyframe key)
        {
            return AddKey_Internal(key);
        }

        private int AddKey_Internal(Keyframe key)
        {
            return INTERNAL_CALL_AddKey_Internal(this, ref key);
        }

        public int MoveKey(int index, Keyframe key)
        {
            return INTERNAL_CALL_MoveKey(this, index, ref key);
        }

        public static AnimationCurve LinearRamp(float timeStart, float valueStart, float timeEnd, float valueEnd)
        {
            float slope = (valueEnd - valueStart) / (timeEnd - timeStart);
            return new AnimationCurve(new Keyframe(timeStart, valueStart, 0, slope),
                                      new Keyframe(timeEnd, valueEnd, slope, 0));
        }

        public static AnimationCurve FlatEndedRamp(float timeStart, float valueStart, float timeEnd, float valueEnd)
        {
            return new AnimationCurve(new Keyframe(timeStart, valueStart, 0, 0), new Keyframe(timeEnd, valueEnd, 0, 0));
        }
    }

    // A timed call of a script function by a clip. One made by a script owns its native
    // event; one passed to a handler only borrows the firing event for the handler's call.
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class AnimationEvent
    {
#pragma warning disable 0169, 0649
        internal IntPtr m_NativeEvent;
        internal int m_OwnsEvent;
#pragma warning restore 0169, 0649

        ~AnimationEvent()
        {
            if (m_OwnsEvent != 0)
                Destroy();
        }
    }

    public sealed partial class AnimationClip
    {
        public void ClearCurves()
        {
            INTERNAL_CALL_ClearCurves(this);
        }

        public void EnsureQuaternionContinuity()
        {
            INTERNAL_CALL_EnsureQuaternionContinuity(this);
        }
    }

    // One playing instance of a clip in an Animation; the engine makes one per native state.
    public sealed partial class AnimationState : NativeTrackedReference
    {
        public void AddMixingTransform(Transform mix)
        {
            AddMixingTransform(mix, true);
        }
    }

    public sealed partial class Animation : IEnumerable
    {
        public void Stop()
        {
            INTERNAL_CALL_Stop(this);
        }

        public void Stop(string name)
        {
            Internal_StopByName(name);
        }

        public void Rewind()
        {
            INTERNAL_CALL_Rewind(this);
        }

        public void Rewind(string name)
        {
            Internal_RewindByName(name);
        }

        public void Sample()
        {
            INTERNAL_CALL_Sample(this);
        }

        public bool Play()
        {
            return PlayDefaultAnimation(PlayMode.StopLayerStates);
        }

        public bool Play(PlayMode mode)
        {
            return PlayDefaultAnimation(mode);
        }

        public bool Play(string animation)
        {
            return Play(animation, PlayMode.StopLayerStates);
        }

        public void CrossFade(string animation)
        {
            CrossFade(animation, 0.3f, PlayMode.StopLayerStates);
        }

        public void CrossFade(string animation, float fadeLength)
        {
            CrossFade(animation, fadeLength, PlayMode.StopLayerStates);
        }

        public void Blend(string animation)
        {
            Blend(animation, 1.0f, 0.3f);
        }

        public void Blend(string animation, float targetWeight)
        {
            Blend(animation, targetWeight, 0.3f);
        }

        public AnimationState CrossFadeQueued(string animation)
        {
            return CrossFadeQueued(animation, 0.3f, QueueMode.WaitForOthers, PlayMode.StopLayerStates);
        }

        public AnimationState CrossFadeQueued(string animation, float fadeLength)
        {
            return CrossFadeQueued(animation, fadeLength, QueueMode.WaitForOthers, PlayMode.StopLayerStates);
        }

        public AnimationState CrossFadeQueued(string animation, float fadeLength, QueueMode queue)
        {
            return CrossFadeQueued(animation, fadeLength, queue, PlayMode.StopLayerStates);
        }

        public AnimationState PlayQueued(string animation)
        {
            return PlayQueued(animation, QueueMode.WaitForOthers, PlayMode.StopLayerStates);
        }

        public AnimationState PlayQueued(string animation, QueueMode queue)
        {
            return PlayQueued(animation, queue, PlayMode.StopLayerStates);
        }

        public void AddClip(AnimationClip clip, string newName)
        {
            AddClip(clip, newName, int.MinValue, int.MaxValue, false);
        }

        public void AddClip(AnimationClip clip, string newName, int firstFrame, int lastFrame)
        {
            AddClip(clip, newName, firstFrame, lastFrame, false);
        }

        public void RemoveClip(string clipName)
        {
            RemoveClip2(clipName);
        }

        public void SyncLayer(int layer)
        {
            INTERNAL_CALL_SyncLayer(this, layer);
        }

        public AnimationState this[string name] { get { return GetState(name); } }

        public AnimationClip GetClip(string name)
        {
            AnimationState state = GetState(name);
            return state != null ? state.clip : null;
        }

        public IEnumerator GetEnumerator()
        {
            return new AnimationStateEnumerator(this);
        }

        // The states in their sorted order, built first.
        private sealed class AnimationStateEnumerator : IEnumerator
        {
            readonly Animation m_Outer;
            int m_CurrentIndex = -1;

            internal AnimationStateEnumerator(Animation outer)
            {
                m_Outer = outer;
            }

            public object Current { get { return m_Outer.GetStateAtIndex(m_CurrentIndex); } }

            public bool MoveNext()
            {
                m_CurrentIndex++;
                return m_CurrentIndex < m_Outer.GetStateCount();
            }

            public void Reset()
            {
                m_CurrentIndex = -1;
            }
        }
    }
}
