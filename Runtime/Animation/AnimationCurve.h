#pragma once
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeMacros.h"
#include "Runtime/Utilities/DynamicArray.h"

#include <utility>

// Keyframed functions of time: sorted keys (time, value, in-slope, out-slope) evaluated as
// cubic Hermite segments. One template serves float, Vector3f and Quaternionf values; the
// variants differ in which operations exist and in how the step rule treats components.

// The stored values of a curve's pre- and post-infinity. A stored value other than these acts
// as Repeat.
enum class InfinityMode : SInt32
{
    PingPong = 0,
    Repeat = 1,
    Clamp = 2
};

// The wrap modes of clips, states and the scripting interface.
enum class WrapMode : SInt32
{
    Default = 0,
    Once = 1,
    Loop = 2,
    PingPong = 4,
    HoldAtEnd = 8
};

inline SInt32 WrapModeToInfinity(WrapMode mode)
{
    switch (mode)
    {
    case WrapMode::Loop: return SInt32(InfinityMode::Repeat);
    case WrapMode::PingPong: return SInt32(InfinityMode::PingPong);
    default: return SInt32(InfinityMode::Clamp);
    }
}

inline WrapMode InfinityToWrapMode(SInt32 mode)
{
    switch (mode)
    {
    case SInt32(InfinityMode::Repeat): return WrapMode::Loop;
    case SInt32(InfinityMode::PingPong): return WrapMode::PingPong;
    default: return WrapMode::HoldAtEnd;
    }
}

// What differs between the value types, at compile time.
template<class T> struct CurveValueTraits;

template<>
struct CurveValueTraits<float>
{
    static constexpr int kComponents = 1;
    // One slope of +infinity steps the whole value.
    static constexpr bool kStepAllComponents = true;
    static float Zero() { return 0.0f; }
    static float& Component(float& v, int) { return v; }
    static float Component(const float& v, int) { return v; }
};

template<>
struct CurveValueTraits<Vector3f>
{
    static constexpr int kComponents = 3;
    // Only the components whose slope is +infinity step.
    static constexpr bool kStepAllComponents = false;
    static Vector3f Zero() { return Vector3f(0.0f, 0.0f, 0.0f); }
    static float& Component(Vector3f& v, int i) { return v[i]; }
    static float Component(const Vector3f& v, int i) { return v[i]; }
};

template<>
struct CurveValueTraits<Quaternionf>
{
    static constexpr int kComponents = 4;
    // A rotation steps as a whole when any of its slope components is +infinity.
    static constexpr bool kStepAllComponents = true;
    // Not the identity: slopes and merged components start from zero.
    static Quaternionf Zero() { return Quaternionf(0.0f, 0.0f, 0.0f, 0.0f); }
    static float& Component(Quaternionf& v, int i) { return v[i]; }
    static float Component(const Quaternionf& v, int i) { return v[i]; }
};

template<class T>
struct KeyframeTpl
{
    float time;
    T value;
    T inSlope;
    T outSlope;

    KeyframeTpl()
        : time(0.0f), value(CurveValueTraits<T>::Zero()), inSlope(CurveValueTraits<T>::Zero()),
          outSlope(CurveValueTraits<T>::Zero())
    {
    }
    KeyframeTpl(float inTime, const T& inValue)
        : time(inTime), value(inValue), inSlope(CurveValueTraits<T>::Zero()), outSlope(CurveValueTraits<T>::Zero())
    {
    }

    DECLARE_SERIALIZE_OPTIMIZE_TRANSFER(Keyframe)
};

template<class T>
template<class TransferFunction>
void KeyframeTpl<T>::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(time, "time");
    transfer.Transfer(value, "value");
    transfer.Transfer(inSlope, "inSlope");
    transfer.Transfer(outSlope, "outSlope");
}

typedef KeyframeTpl<float> Keyframe;
static_assert(sizeof(KeyframeTpl<float>) == 16, "a float key is stored as its 16-byte memory image");
static_assert(sizeof(KeyframeTpl<Vector3f>) == 40, "a vector key is stored as its 40-byte memory image");
static_assert(sizeof(KeyframeTpl<Quaternionf>) == 52, "a rotation key is stored as its 52-byte memory image");

// The cubic ((c0·u + c1)·u + c2)·u + c3, u = t − start, of one segment, valid on [start, end).
// The invalid cache starts at +infinity, so that no time falls into it.
template<class T>
struct SegmentCache
{
    SInt32 index = 0;
    float start = kInfinity;
    float end = kInfinity;
    T coeff[4] = {CurveValueTraits<T>::Zero(), CurveValueTraits<T>::Zero(), CurveValueTraits<T>::Zero(),
                  CurveValueTraits<T>::Zero()};

    bool Contains(float t) const { return start <= t && t < end; }
    T Evaluate(float t) const
    {
        float u = t - start;
        return ((coeff[0] * u + coeff[1]) * u + coeff[2]) * u + coeff[3];
    }
    // Keeps the index: it stays a search hint.
    void Invalidate()
    {
        index = 0;
        start = kInfinity;
        end = kInfinity;
    }
};

// Counts the work of one or more evaluations that missed their cache; evaluation without one
// counts nothing.
struct CurveSearchCounter
{
    int searches = 0;        // segment searches
    int binarySearches = 0;  // of them, those that fell back to the binary search
    int cacheFills = 0;      // caches filled (segments, clamped ends, repeated segments)
};

// Members that only float curves have; a namespace-scope constant, since a class member
// named in an out-of-line definition's requires-clause is not found by every compiler.
template<class T>
inline constexpr bool kCurveOfFloats = std::is_same_v<T, float>;
template<class T>
inline constexpr bool kCurveOfQuaternions = std::is_same_v<T, Quaternionf>;

template<class T>
class AnimationCurveTpl
{
public:
    typedef T ValueType;
    typedef KeyframeTpl<T> Key;
    typedef DynamicArray<Key> KeyArray;
    typedef std::pair<float, float> Range;
    static constexpr bool kIsFloat = kCurveOfFloats<T>;
    static constexpr bool kIsQuaternion = kCurveOfQuaternions<T>;

    AnimationCurveTpl() {}

    // Evaluation applying the infinity modes (float curves); a hit in the playback cache
    // costs two comparisons and the cubic.
    T Evaluate(float t, CurveSearchCounter* counter = nullptr) requires kCurveOfFloats<T>
    {
        if (m_Cache.Contains(t))
            return m_Cache.Evaluate(t);
        return EvaluateMiss(t, counter);
    }
    // The end keys' values outside the key range, whatever the infinity modes.
    T EvaluateHoldingEnds(float t, CurveSearchCounter* counter = nullptr)
    {
        if (m_HeldEndsCache.Contains(t))
            return m_HeldEndsCache.Evaluate(t);
        return EvaluateHoldingEndsMiss(t, counter);
    }
    // Evaluation applying the infinity modes without writing a cache.
    T EvaluateDirect(float t, CurveSearchCounter* counter = nullptr) const requires kCurveOfFloats<T>;

    float MapTimeIntoRange(float t) const;
    Range GetRange() const;

    void InvalidateCache()
    {
        m_Cache.Invalidate();
        m_HeldEndsCache.Invalidate();
    }

    int GetKeyCount() const { return int(m_Curve.size()); }
    const Key& GetKey(int index) const { return m_Curve[size_t(index)]; }
    const KeyArray& GetKeys() const { return m_Curve; }
    // Exchanges the key arrays; the caches are invalidated.
    void SwapKeys(KeyArray& other)
    {
        m_Curve.swap(other);
        InvalidateCache();
    }

    // The keys as given, with no sorting and no duplicate check.
    void Assign(const Key* first, const Key* last) requires kCurveOfFloats<T>
    {
        m_Curve.assign(first, last);
        InvalidateCache();
    }
    // One key: time 0, the value, slopes 0.
    void InitWithSingleKey(T value) requires kCurveOfFloats<T>
    {
        Key key(0.0f, value);
        Assign(&key, &key + 1);
    }
    // Removes the keys [first, end).
    void RemoveKeys(int first, int end) requires kCurveOfFloats<T>;

    // Stored as the infinity mode of the wrap mode; read back as the wrap mode of the stored value.
    void SetPreInfinity(WrapMode mode)
    {
        m_PreInfinity = WrapModeToInfinity(mode);
        InvalidateCache();
    }
    void SetPostInfinity(WrapMode mode)
    {
        m_PostInfinity = WrapModeToInfinity(mode);
        InvalidateCache();
    }
    WrapMode GetPreInfinity() const { return InfinityToWrapMode(m_PreInfinity); }
    WrapMode GetPostInfinity() const { return InfinityToWrapMode(m_PostInfinity); }
    // The stored values themselves.
    SInt32 GetPreInfinityInternal() const { return m_PreInfinity; }
    SInt32 GetPostInfinityInternal() const { return m_PostInfinity; }
    void SetPreInfinityInternal(SInt32 mode)
    {
        m_PreInfinity = mode;
        InvalidateCache();
    }
    void SetPostInfinityInternal(SInt32 mode)
    {
        m_PostInfinity = mode;
        InvalidateCache();
    }

    // --- Editing ---

    // Inserts in time order; −1 (inserting nothing) when a key has the same time.
    int AddKey(const Key& key);
    // Inserts a key at (time, value) and smooths it and its neighbours; −1 as AddKey.
    int AddKeyWithTangents(float time, T value) requires kCurveOfFloats<T>;
    // Replaces the key at the index; a time within 0.00001 s of another key's keeps the old
    // time. Gives the key's new index.
    int MoveKey(int index, const Key& key) requires kCurveOfFloats<T>;
    void SmoothTangents(int index, float weight) requires(!std::is_same_v<T, Vector3f>);
    void SmoothTangentsAcrossLoop(int index, float weight);
    // Adds a closing key at frameCount / sampleRate repeating the first.
    void AppendLoopKey(int frameCount, float sampleRate);
    // Keeps the frames [firstFrame, lastFrame], shifted to start at 0; false (and no keys)
    // when nothing is left.
    bool CropToFrames(int firstFrame, int lastFrame, float sampleRate);
    // The segment holding a time strictly inside the key range, else −1.
    int SegmentContaining(float t) const;
    int FirstKeyAtOrAfterFrame(int frame, float sampleRate) const;
    int LastKeyAtOrBeforeFrame(int frame, float sampleRate) const;
    // The key interpolated at a time strictly inside the key range.
    Key KeyAtTime(float t) const;

    // Flips keys into one hemisphere (the first is compared with the last) and smooths all tangents.
    void AlignQuaternionSigns() requires kCurveOfQuaternions<T>;
    // Flips the last key to the hemisphere of the one before it.
    void AlignLoopKeySign() requires kCurveOfQuaternions<T>;

    // The two keys around t, searching three segments on the hint's side before the whole
    // array; both indices always lie inside the keys (n ≥ 1).
    std::pair<int, int> LocateSegment(int hint, float t, CurveSearchCounter* counter = nullptr) const;

    const SegmentCache<T>& GetPlaybackCache() const { return m_Cache; }
    const SegmentCache<T>& GetHeldEndsCache() const { return m_HeldEndsCache; }

    DECLARE_SERIALIZE_NO_PPTR(AnimationCurve)

private:
    T EvaluateMiss(float t, CurveSearchCounter* counter) requires kCurveOfFloats<T>;
    T EvaluateOutside(float t, CurveSearchCounter* counter) requires kCurveOfFloats<T>;
    T EvaluateHoldingEndsMiss(float t, CurveSearchCounter* counter);
    void BuildSegmentCache(SegmentCache<T>& cache, int l, int r, float offset, CurveSearchCounter* counter) const;
    void FillClamped(SegmentCache<T>& cache, float start, float end, const T& value, CurveSearchCounter* counter) const;
    int FindFirstNotBefore(float t) const;
    template<class Compare> int FindKeyByFrame(float frame, float sampleRate, Compare keep) const;

    SegmentCache<T> m_Cache;
    SegmentCache<T> m_HeldEndsCache;
    KeyArray m_Curve;
    SInt32 m_PreInfinity = SInt32(InfinityMode::Clamp);
    SInt32 m_PostInfinity = SInt32(InfinityMode::Clamp);
};

template<class T>
template<class TransferFunction>
void AnimationCurveTpl<T>::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_Curve, "m_Curve", kHideInEditorMask);
    transfer.Transfer(m_PreInfinity, "m_PreInfinity", kHideInEditorMask);
    transfer.Transfer(m_PostInfinity, "m_PostInfinity", kHideInEditorMask);
    if constexpr (TransferFunction::IsReading())
        InvalidateCache();
}

typedef AnimationCurveTpl<float> AnimationCurve;
typedef AnimationCurveTpl<Vector3f> AnimationCurveVec3;
typedef AnimationCurveTpl<Quaternionf> AnimationCurveQuat;

// The cubic Hermite segment from p0 to p1 with end tangents m0, m1 (already scaled by the
// segment's length), at s in [0, 1], and its derivative by s.
template<class T>
inline T HermiteInterpolate(float s, const T& p0, const T& m0, const T& m1, const T& p1)
{
    float s2 = s * s;
    float s3 = s2 * s;
    return p0 * (2.0f * s3 - 3.0f * s2 + 1.0f) + m0 * (s3 - 2.0f * s2 + s) + m1 * (s3 - s2) +
           p1 * (3.0f * s2 - 2.0f * s3);
}
template<class T>
inline T HermiteDerivative(float s, const T& p0, const T& m0, const T& m1, const T& p1)
{
    float s2 = s * s;
    return p0 * (6.0f * s2 - 6.0f * s) + m0 * (3.0f * s2 - 4.0f * s + 1.0f) + m1 * (3.0f * s2 - 2.0f * s) +
           p1 * (6.0f * s - 6.0f * s2);
}

// The key between two keys at time t: its value and slope (both slopes), with the step rule.
template<class T> KeyframeTpl<T> InterpolateKeyframe(const KeyframeTpl<T>& left, const KeyframeTpl<T>& right, float t);

// Merges a float curve into one component of a vector (0 to 2) or rotation (0 to 3) curve.
template<class T> void SetComponentCurve(const AnimationCurve& source, int component, AnimationCurveTpl<T>& target);

float RepeatTime(float t, float length);
float PingPongTime(float t, float length);
