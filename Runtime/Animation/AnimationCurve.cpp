#include "Runtime/Animation/AnimationCurve.h"

#include <cmath>

// Keys given wholesale (from files or scripts) are neither sorted nor checked: every search
// here keeps its indices inside the key array whatever the order, duplicates or NaNs of the
// times, so a bad curve gives some value, never a read outside its keys.

namespace
{
template<class T> using Traits = CurveValueTraits<T>;

constexpr float kMinimumSegmentLength = 0.0001f;
constexpr float kSameKeyTime = 0.00001f;
constexpr float kMergeSameTime = 0.000002f;

template<class T> unsigned AllComponents()
{
    return (1u << Traits<T>::kComponents) - 1u;
}

// The components that step (hold the left key's value) on a segment leaving a key with
// `outSlope` and arriving at one with `inSlope`: a slope of +infinity marks a step.
template<class T> unsigned SlopeSteps(const T& outSlope, const T& inSlope)
{
    unsigned mask = 0;
    for (int i = 0; i < Traits<T>::kComponents; ++i)
        if (Traits<T>::Component(outSlope, i) == kInfinity || Traits<T>::Component(inSlope, i) == kInfinity)
            mask |= 1u << i;
    return mask;
}

// The same under the value type's step rule.
template<class T> unsigned ValueSteps(const T& outSlope, const T& inSlope)
{
    unsigned mask = SlopeSteps(outSlope, inSlope);
    if constexpr (Traits<T>::kStepAllComponents)
        return mask ? AllComponents<T>() : 0u;
    else
        return mask;
}

template<class T> void HoldComponents(T& value, const T& held, unsigned mask)
{
    for (int i = 0; i < Traits<T>::kComponents; ++i)
        if (mask & (1u << i))
            Traits<T>::Component(value, i) = Traits<T>::Component(held, i);
}

template<class T> T Splat(float f)
{
    T value = Traits<T>::Zero();
    for (int i = 0; i < Traits<T>::kComponents; ++i)
        Traits<T>::Component(value, i) = f;
    return value;
}

template<class T> T SafeDeltaDivide(const T& y, float x)
{
    return std::fabs(x) > kSameKeyTime ? y / x : Traits<T>::Zero();
}

int ClampIndex(int i, int n)
{
    return i < 0 ? 0 : (i >= n ? n - 1 : i);
}

float Frame(float time, float sampleRate)
{
    return std::floor(sampleRate * time + 0.5f);
}
}

float RepeatTime(float t, float length)
{
    // A range of no length repeats its one time (the formula would give NaN).
    if (length == 0.0f)
        return 0.0f;
    return t - std::floor(t / length) * length;
}

float PingPongTime(float t, float length)
{
    return length - std::fabs(RepeatTime(t, length * 2.0f) - length);
}

// --- Searches ---------------------------------------------------------------------------------

// The first key whose time is not less than t (n when none is). On unsorted keys it is some
// index in [0, n].
template<class T>
int AnimationCurveTpl<T>::FindFirstNotBefore(float t) const
{
    const Key* keys = m_Curve.data();
    int first = 0;
    int count = GetKeyCount();
    while (count > 0)
    {
        int half = count / 2;
        if (keys[first + half].time < t)
        {
            first += half + 1;
            count -= half + 1;
        }
        else
            count = half;
    }
    return first;
}

namespace
{
// The first key whose time is greater than t (n when none is), over all the keys: narrowing
// the range by the hint would make each search wait for the one before it. Keys are mostly
// about evenly spaced (clips are sampled), so the index t would have under an even spacing
// lies within a few keys of the answer: when the window of keys around that index holds the
// answer, only the window is searched (three halvings instead of seven for 100 keys, each a
// branch that is a coin toss at random times); otherwise the whole array. On unsorted keys
// either gives some index in [0, n].
constexpr int kSearchWindow = 8;

template<class Key> [[gnu::always_inline]] inline int FirstKeyAfter(const Key* keys, int n, float t)
{
    int low = 0;
    if (n > kSearchWindow)
    {
        float first = keys[0].time;
        float last = keys[n - 1].time;
        // NaN (a NaN time, or keys of one time) goes to the start, infinities to the ends.
        float guess = (t - first) / (last - first) * float(n - 1) - float(kSearchWindow / 2 - 1);
        guess = guess > 0.0f ? guess : 0.0f;
        guess = guess < float(n - kSearchWindow) ? guess : float(n - kSearchWindow);
        low = int(guess);
        const Key* window = keys + low;
        // The answer lies inside the window when its first key is not after t (or is the
        // first key) and its last is after t (or is the last key).
        bool holds = (low == 0 || window[0].time <= t) &&
                     (low + kSearchWindow == n || t < window[kSearchWindow - 1].time);
        if (!holds)
            low = 0;
        else
        {
            keys = window;
            n = kSearchWindow;
        }
    }
    const Key* first = keys;
    size_t count = size_t(n);
    while (count > 0)
    {
        size_t half = count >> 1;
        const Key* middle = first + half;
        if (middle->time <= t)
        {
            first = middle + 1;
            count -= half + 1;
        }
        else
            count = half;
    }
    return low + int(first - keys);
}

// Evaluation inlines the search (a miss is the search, one division and the cubic).
template<class Key>
[[gnu::always_inline]] inline std::pair<int, int> FindSegment(const Key* keys, int n, int hint, float t,
                                                              CurveSearchCounter* counter)
{
    if (n <= 0)
        return {0, 0};
    if (counter)
        counter->searches++;
    if (hint >= 2 && hint + 3 < n)
    {
        // Inside the keys: one probe decides whether t lies in the three segments on the
        // hint's side (forward: before key hint + 3; backward: from key hint − 2), and the
        // segment is counted, not branched on (on sorted keys the count is the segment). The
        // side is chosen without a branch: at random times it is a coin toss.
        bool forward = keys[hint].time < t;
        float probe = keys[forward ? hint + 3 : hint - 2].time;
        if (forward ? t < probe : t >= probe)
        {
            int l = forward ? hint + int(t >= keys[hint + 1].time) + int(t >= keys[hint + 2].time)
                            : hint - int(t < keys[hint].time) - int(t < keys[hint - 1].time);
            return {l, l + 1};
        }
    }
    else if (hint >= 0 && hint < n)
    {
        // Near the ends: the same segments, as far as they exist.
        if (keys[hint].time < t)
        {
            for (int right = hint + 1; right < n && right <= hint + 3; ++right)
                if (t < keys[right].time)
                    return {right - 1, right};
        }
        else
        {
            for (int i = hint; i >= 0 && i >= hint - 2; --i)
                if (t >= keys[i].time)
                    return {i, i + 1 < n ? i + 1 : n - 1};
        }
    }
    if (counter)
        counter->binarySearches++;
    int upper = FirstKeyAfter(keys, n, t);
    int left = upper - 1 < 0 ? 0 : upper - 1;
    return {left, upper < n ? upper : n - 1};
}
}

template<class T>
std::pair<int, int> AnimationCurveTpl<T>::LocateSegment(int hint, float t, CurveSearchCounter* counter) const
{
    return FindSegment(m_Curve.data(), GetKeyCount(), hint, t, counter);
}

// --- Evaluation -------------------------------------------------------------------------------

template<class T>
[[gnu::always_inline]] inline void AnimationCurveTpl<T>::BuildSegmentCache(SegmentCache<T>& cache, int l, int r,
                                                                          float offset, CurveSearchCounter* counter) const
{
    const Key& left = m_Curve[size_t(l)];
    const Key& right = m_Curve[size_t(r)];
    if (counter)
        counter->cacheFills++;
    cache.index = l;
    cache.start = left.time + offset;
    cache.end = right.time + offset;

    float dx = right.time - left.time;
    if (dx < kMinimumSegmentLength)
        dx = kMinimumSegmentLength;
    T dy = right.value - left.value;
    const T& m1 = left.outSlope;
    const T& m2 = right.inSlope;
    // One division: (1 / dx²) / dx as (1 / dx)³.
    float invDx = 1.0f / dx;
    float invDx2 = invDx * invDx;
    cache.coeff[0] = (m1 * dx + m2 * dx - dy - dy) * (invDx2 * invDx);
    cache.coeff[1] = (dy + dy + dy - m1 * dx - m1 * dx - m2 * dx) * invDx2;
    cache.coeff[2] = m1;
    cache.coeff[3] = left.value;

    unsigned steps = ValueSteps(left.outSlope, right.inSlope);
    if (steps)
    {
        for (int i = 0; i < Traits<T>::kComponents; ++i)
        {
            if (!(steps & (1u << i)))
                continue;
            for (int c = 0; c < 3; ++c)
                Traits<T>::Component(cache.coeff[c], i) = 0.0f;
            Traits<T>::Component(cache.coeff[3], i) = Traits<T>::Component(left.value, i);
        }
    }
}

template<class T>
void AnimationCurveTpl<T>::FillClamped(SegmentCache<T>& cache, float start, float end, const T& value,
                                       CurveSearchCounter* counter) const
{
    if (counter)
        counter->cacheFills++;
    cache.start = start;
    cache.end = end;
    cache.coeff[0] = Traits<T>::Zero();
    cache.coeff[1] = Traits<T>::Zero();
    cache.coeff[2] = Traits<T>::Zero();
    cache.coeff[3] = value;
}

template<class T>
[[gnu::noinline]] T AnimationCurveTpl<T>::EvaluateOutside(float t, CurveSearchCounter* counter) requires kCurveOfFloats<T>
{
    int n = GetKeyCount();
    if (n == 0)
        return Traits<T>::Zero();
    if (n == 1)
        return m_Curve[0].value;

    float first = m_Curve[0].time;
    float last = m_Curve[size_t(n - 1)].time;
    SInt32 mode = m_PostInfinity;
    if (t >= last)
    {
        mode = m_PostInfinity;
        if (mode == SInt32(InfinityMode::Clamp))
        {
            FillClamped(m_Cache, last, kInfinity, m_Curve[size_t(n - 1)].value, counter);
            return m_Cache.Evaluate(t);
        }
    }
    else if (t < first)
    {
        mode = m_PreInfinity;
        if (mode == SInt32(InfinityMode::Clamp))
        {
            FillClamped(m_Cache, t - 1000.0f, first, m_Curve[0].value, counter);
            return m_Cache.Evaluate(t);
        }
    }
    else
    {
        // Inside the range (or a NaN time, which no comparison places).
        std::pair<int, int> segment = FindSegment(m_Curve.data(), n, m_Cache.index, t, counter);
        BuildSegmentCache(m_Cache, segment.first, segment.second, 0.0f, counter);
        return m_Cache.Evaluate(t);
    }

    if (mode == SInt32(InfinityMode::Repeat))
    {
        // The cache covers this repeated copy of the segment in unwrapped time, so later
        // times in the same copy hit it.
        float wrapped = first + RepeatTime(t - first, last - first);
        std::pair<int, int> segment = FindSegment(m_Curve.data(), n, m_Cache.index, wrapped, counter);
        BuildSegmentCache(m_Cache, segment.first, segment.second, t - wrapped, counter);
        return m_Cache.Evaluate(t);
    }
    return EvaluateDirect(t, counter);
}

template<class T>
T AnimationCurveTpl<T>::EvaluateMiss(float t, CurveSearchCounter* counter) requires kCurveOfFloats<T>
{
    // The common miss, a time inside the keys, on a path of its own; everything else
    // (fewer than two keys, the infinity modes, NaN) below.
    int n = GetKeyCount();
    if (n >= 2 && t >= m_Curve[0].time && t < m_Curve[size_t(n - 1)].time)
    {
        std::pair<int, int> segment = FindSegment(m_Curve.data(), n, m_Cache.index, t, counter);
        BuildSegmentCache(m_Cache, segment.first, segment.second, 0.0f, counter);
        return m_Cache.Evaluate(t);
    }
    return EvaluateOutside(t, counter);
}


template<class T>
T AnimationCurveTpl<T>::EvaluateHoldingEndsMiss(float t, CurveSearchCounter* counter)
{
    int n = GetKeyCount();
    if (n == 0)
        return Traits<T>::Zero();
    float first = m_Curve[0].time;
    float last = m_Curve[size_t(n - 1)].time;
    if (t > last)
        FillClamped(m_HeldEndsCache, last, kInfinity, m_Curve[size_t(n - 1)].value, counter);
    else if (t < first)
        FillClamped(m_HeldEndsCache, t - 1000.0f, first, m_Curve[0].value, counter);
    else
    {
        std::pair<int, int> segment = FindSegment(m_Curve.data(), n, m_HeldEndsCache.index, t, counter);
        BuildSegmentCache(m_HeldEndsCache, segment.first, segment.second, 0.0f, counter);
    }
    return m_HeldEndsCache.Evaluate(t);
}

template<class T>
T AnimationCurveTpl<T>::EvaluateDirect(float t, CurveSearchCounter* counter) const requires kCurveOfFloats<T>
{
    int n = GetKeyCount();
    if (n == 0)
        return Traits<T>::Zero();
    float mapped = MapTimeIntoRange(t);
    std::pair<int, int> segment = FindSegment(m_Curve.data(), n, m_Cache.index, mapped, counter);
    const Key& left = m_Curve[size_t(segment.first)];
    const Key& right = m_Curve[size_t(segment.second)];
    float dx = right.time - left.time;
    float s = 0.0f;
    T m0 = Traits<T>::Zero();
    T m1 = Traits<T>::Zero();
    if (dx != 0.0f)
    {
        s = (mapped - left.time) / dx;
        m0 = left.outSlope * dx;
        m1 = right.inSlope * dx;
    }
    T value = HermiteInterpolate(s, left.value, m0, m1, right.value);
    HoldComponents(value, left.value, ValueSteps(left.outSlope, right.inSlope));
    return value;
}

template<class T>
float AnimationCurveTpl<T>::MapTimeIntoRange(float t) const
{
    int n = GetKeyCount();
    if (n == 0)
        return t;
    float first = m_Curve[0].time;
    float last = m_Curve[size_t(n - 1)].time;
    SInt32 mode = m_PostInfinity;
    float clamped = last;
    if (t < first)
    {
        mode = m_PreInfinity;
        clamped = first;
    }
    else if (t > last)
    {
        mode = m_PostInfinity;
        clamped = last;
    }
    else
        return t;
    if (mode == SInt32(InfinityMode::Clamp))
        return clamped;
    if (mode == SInt32(InfinityMode::PingPong))
        return first + PingPongTime(t - first, last - first);
    return first + RepeatTime(t - first, last - first);
}

template<class T>
typename AnimationCurveTpl<T>::Range AnimationCurveTpl<T>::GetRange() const
{
    if (m_Curve.empty())
        return Range(kInfinity, -kInfinity);
    return Range(m_Curve[0].time, m_Curve[m_Curve.size() - 1].time);
}

// --- Editing ----------------------------------------------------------------------------------

template<class T>
void AnimationCurveTpl<T>::RemoveKeys(int first, int end) requires kCurveOfFloats<T>
{
    int n = GetKeyCount();
    first = first < 0 ? 0 : (first > n ? n : first);
    end = end < first ? first : (end > n ? n : end);
    m_Curve.erase(m_Curve.begin() + first, m_Curve.begin() + end);
    InvalidateCache();
}

template<class T>
int AnimationCurveTpl<T>::AddKey(const Key& key)
{
    InvalidateCache();
    int index = FindFirstNotBefore(key.time);
    if (index < GetKeyCount() && m_Curve[size_t(index)].time == key.time)
        return -1;
    m_Curve.insert(m_Curve.begin() + index, key);
    return index;
}

template<class T>
int AnimationCurveTpl<T>::AddKeyWithTangents(float time, T value) requires kCurveOfFloats<T>
{
    int index = AddKey(Key(time, value));
    if (index == -1)
        return -1;
    if (index > 0)
        SmoothTangents(index - 1, 0.0f);
    SmoothTangents(index, 0.0f);
    if (index + 1 < GetKeyCount())
        SmoothTangents(index + 1, 0.0f);
    return index;
}

template<class T>
int AnimationCurveTpl<T>::MoveKey(int index, const Key& key) requires kCurveOfFloats<T>
{
    if (index < 0 || index >= GetKeyCount())
        return -1;
    float oldTime = m_Curve[size_t(index)].time;
    RemoveKeys(index, index + 1);
    Key moved = key;
    int n = GetKeyCount();
    if (n > 0)
    {
        int j = SegmentContaining(moved.time);
        const int neighbours[4] = {ClampIndex(j - 1, n), ClampIndex(j, n), ClampIndex(j + 1, n), n - 1};
        for (int neighbour : neighbours)
        {
            if (std::fabs(moved.time - m_Curve[size_t(neighbour)].time) < kSameKeyTime)
            {
                moved.time = oldTime;
                break;
            }
        }
    }
    return AddKey(moved);
}

template<class T>
void AnimationCurveTpl<T>::SmoothTangents(int i, float weight) requires(!std::is_same_v<T, Vector3f>)
{
    int n = GetKeyCount();
    if (n < 2 || i < 0 || i >= n)
        return;
    Key* k = m_Curve.data();
    T slope;
    if (i == 0)
        slope = (k[1].value - k[0].value) / (k[1].time - k[0].time);
    else if (i == n - 1)
        slope = (k[n - 1].value - k[n - 2].value) / (k[n - 1].time - k[n - 2].time);
    else
    {
        T s1 = SafeDeltaDivide(k[i].value - k[i - 1].value, k[i].time - k[i - 1].time);
        T s2 = SafeDeltaDivide(k[i + 1].value - k[i].value, k[i + 1].time - k[i].time);
        slope = s1 * ((1.0f + weight) * 0.5f) + s2 * ((1.0f - weight) * 0.5f);
    }
    k[i].inSlope = slope;
    k[i].outSlope = slope;
    InvalidateCache();
}

template<class T>
void AnimationCurveTpl<T>::SmoothTangentsAcrossLoop(int i, float weight)
{
    int n = GetKeyCount();
    if (n < 2 || i < 0 || i >= n)
        return;
    Key* k = m_Curve.data();
    int previous = i == 0 ? n - 2 : i - 1;
    int next = i == n - 1 ? 1 : i + 1;
    // The stored times' plain differences: no loop period is added.
    T s1 = SafeDeltaDivide(k[i].value - k[previous].value, k[i].time - k[previous].time);
    T s2 = SafeDeltaDivide(k[next].value - k[i].value, k[next].time - k[i].time);
    T slope = s1 * ((1.0f + weight) * 0.5f) + s2 * ((1.0f - weight) * 0.5f);
    k[i].inSlope = slope;
    k[i].outSlope = slope;
    InvalidateCache();
}

template<class T>
void AnimationCurveTpl<T>::AppendLoopKey(int frameCount, float sampleRate)
{
    if (GetKeyCount() < 2)
        return;
    Key loop(float(frameCount) / sampleRate, m_Curve[0].value);
    loop.inSlope = m_Curve[0].outSlope;
    loop.outSlope = m_Curve[0].outSlope;
    AddKey(loop);
    SmoothTangentsAcrossLoop(0, 0.0f);
    SmoothTangentsAcrossLoop(GetKeyCount() - 1, 0.0f);
}

template<class T>
int AnimationCurveTpl<T>::SegmentContaining(float t) const
{
    int n = GetKeyCount();
    if (n < 2 || t <= m_Curve[0].time || t >= m_Curve[size_t(n - 1)].time)
        return -1;
    int j = FindFirstNotBefore(t) - 1;
    return j < 0 ? 0 : (j > n - 2 ? n - 2 : j);
}

template<class T>
template<class Compare>
int AnimationCurveTpl<T>::FindKeyByFrame(float frame, float sampleRate, Compare keep) const
{
    int n = GetKeyCount();
    if (n == 0)
        return -1;
    int u = FindFirstNotBefore(frame / sampleRate);
    if (u == n)
        return keep(Frame(m_Curve[size_t(n - 1)].time, sampleRate)) ? n - 1 : -1;
    if (keep(Frame(m_Curve[size_t(u)].time, sampleRate)))
        return u;
    int previous = u > 0 ? u - 1 : 0;
    return keep(Frame(m_Curve[size_t(previous)].time, sampleRate)) ? previous : -1;
}

template<class T>
int AnimationCurveTpl<T>::FirstKeyAtOrAfterFrame(int frame, float sampleRate) const
{
    float f = float(frame);
    return FindKeyByFrame(f, sampleRate, [f](float keyFrame) { return keyFrame >= f; });
}

template<class T>
int AnimationCurveTpl<T>::LastKeyAtOrBeforeFrame(int frame, float sampleRate) const
{
    float f = float(frame);
    return FindKeyByFrame(f, sampleRate, [f](float keyFrame) { return keyFrame <= f; });
}

template<class T>
typename AnimationCurveTpl<T>::Key AnimationCurveTpl<T>::KeyAtTime(float t) const
{
    int n = GetKeyCount();
    if (n == 0)
        return Key(t, Traits<T>::Zero());
    if (n == 1)
        return Key(t, m_Curve[0].value);
    int j = SegmentContaining(t);
    if (j < 0)
        j = t <= m_Curve[0].time ? 0 : n - 2;
    return InterpolateKeyframe(m_Curve[size_t(j)], m_Curve[size_t(j + 1)], t);
}

template<class T>
bool AnimationCurveTpl<T>::CropToFrames(int firstFrame, int lastFrame, float sampleRate)
{
    int n = GetKeyCount();
    if (n <= 1)
    {
        m_Curve.clear();
        InvalidateCache();
        return false;
    }
    float firstKeyFrame = Frame(m_Curve[0].time, sampleRate);
    float lastKeyFrame = Frame(m_Curve[size_t(n - 1)].time, sampleRate);
    float a = float(firstFrame);
    float b = float(lastFrame);
    float f = a < firstKeyFrame ? firstKeyFrame : std::fmin(a, lastKeyFrame);
    float h = b < firstKeyFrame ? firstKeyFrame : std::fmin(b, lastKeyFrame);
    // Also refuses key times that give no frame (NaN).
    if (!(f != h) || !std::isfinite(f) || !std::isfinite(h))
    {
        m_Curve.clear();
        InvalidateCache();
        return false;
    }

    int l = FindKeyByFrame(f, sampleRate, [f](float keyFrame) { return keyFrame >= f; });
    int m = FindKeyByFrame(h, sampleRate, [h](float keyFrame) { return keyFrame <= h; });
    KeyArray cropped;
    cropped.reserve(size_t(l >= 0 && m >= l ? m - l + 1 : 0) + 2);
    // The interpolated keys at the range ends go beside the keys inside the range, which
    // are all kept.
    if (l != -1 && m != -1 && l <= m)
    {
        if (Frame(m_Curve[size_t(l)].time, sampleRate) != f && l > 0)
            cropped.push_back(KeyAtTime(f / sampleRate));
        for (int i = l; i <= m; ++i)
            cropped.push_back(m_Curve[size_t(i)]);
        if (Frame(m_Curve[size_t(m)].time, sampleRate) != h)
            cropped.push_back(KeyAtTime(h / sampleRate));
    }
    else
    {
        // No key lies inside the range: it is part of one segment.
        cropped.push_back(KeyAtTime(f / sampleRate));
        cropped.push_back(KeyAtTime(h / sampleRate));
    }
    float shift = a / sampleRate;
    for (Key& key : cropped)
        key.time -= shift;
    SwapKeys(cropped);
    return true;
}

template<class T>
void AnimationCurveTpl<T>::AlignQuaternionSigns() requires kCurveOfQuaternions<T>
{
    int n = GetKeyCount();
    if (n < 2)
        return;
    Key* k = m_Curve.data();
    Quaternionf previous = k[n - 1].value;
    for (int i = 0; i < n; ++i)
    {
        if (Dot(k[i].value, previous) < 0.0f)
            k[i].value = -k[i].value;
        previous = k[i].value;
    }
    for (int i = 0; i < n; ++i)
        SmoothTangents(i, 0.0f);
    InvalidateCache();
}

template<class T>
void AnimationCurveTpl<T>::AlignLoopKeySign() requires kCurveOfQuaternions<T>
{
    int n = GetKeyCount();
    if (n <= 1)
        return;
    Key* k = m_Curve.data();
    if (Dot(k[n - 1].value, k[n - 2].value) < 0.0f)
        k[n - 1].value = -k[n - 1].value;
    SmoothTangentsAcrossLoop(n - 1, 0.0f);
}

// --- Free functions ---------------------------------------------------------------------------

template<class T>
KeyframeTpl<T> InterpolateKeyframe(const KeyframeTpl<T>& left, const KeyframeTpl<T>& right, float t)
{
    float dx = right.time - left.time;
    float s = (t - left.time) / dx;
    if (s < -0.00001f || s > 1.00001f)
    {
        KeyframeTpl<T> end(t, s < 0.0f ? left.value : right.value);
        return end;
    }
    T m0 = left.outSlope * dx;
    T m1 = right.inSlope * dx;
    T slope = dx > 1.7453293e-7f ? HermiteDerivative(s, left.value, m0, m1, right.value) / dx : Splat<T>(5729578.0f);
    HoldComponents(slope, Splat<T>(kInfinity), SlopeSteps(left.outSlope, right.inSlope));
    T value = HermiteInterpolate(s, left.value, m0, m1, right.value);
    HoldComponents(value, left.value, ValueSteps(left.outSlope, right.inSlope));
    KeyframeTpl<T> key(t, value);
    key.inSlope = slope;
    key.outSlope = slope;
    return key;
}

namespace
{
// The value, in-slope and out-slope of a float curve at a time, as the merge takes them.
struct MergedComponent
{
    float value = 0.0f;
    float inSlope = 0.0f;
    float outSlope = 0.0f;
};

MergedComponent SampleForMerge(const AnimationCurve& source, float t, int& hint)
{
    MergedComponent result;
    int n = source.GetKeyCount();
    if (n == 0)
        return result;
    if (n == 1)
    {
        result.value = source.GetKey(0).value;
        return result;
    }
    int j = ClampIndex(source.LocateSegment(hint, t).first, n - 1);
    hint = j;
    const Keyframe& left = source.GetKey(j);
    const Keyframe& right = source.GetKey(j + 1);
    if (std::fabs(t - left.time) < kMergeSameTime)
        result = {left.value, left.inSlope, left.outSlope};
    else if (std::fabs(t - right.time) < kMergeSameTime)
        result = {right.value, right.inSlope, right.outSlope};
    else
    {
        Keyframe key = InterpolateKeyframe(left, right, t);
        result = {key.value, key.inSlope, key.outSlope};
    }
    return result;
}
}

template<class T>
void SetComponentCurve(const AnimationCurve& source, int component, AnimationCurveTpl<T>& target)
{
    if (component < 0 || component >= Traits<T>::kComponents)
        return;
    if (component == 0)
    {
        target.SetPreInfinity(source.GetPreInfinity());
        target.SetPostInfinity(source.GetPostInfinity());
    }
    typedef KeyframeTpl<T> Key;
    if (target.GetKeyCount() > 0)
    {
        // Every time of the source gets a key of its own in the target.
        int hint = 0;
        for (const Keyframe& sourceKey : source.GetKeys())
        {
            float t = sourceKey.time;
            int n = target.GetKeyCount();
            if (n == 1)
            {
                Key copy = target.GetKey(0);
                copy.time = t;
                if (target.AddKey(copy) != -1)
                    hint = 0;
                continue;
            }
            int j = ClampIndex(target.LocateSegment(hint, t).first, n - 1);
            hint = j;
            const Key& left = target.GetKey(j);
            const Key& right = target.GetKey(j + 1);
            if (std::fabs(t - left.time) < kMergeSameTime || std::fabs(t - right.time) < kMergeSameTime)
                continue;
            if (target.AddKey(InterpolateKeyframe(left, right, t)) != -1)
                hint = 0;
        }
        // Then the component of every target key comes from the source.
        typename AnimationCurveTpl<T>::KeyArray keys = target.GetKeys();
        int sourceHint = 0;
        for (Key& key : keys)
        {
            MergedComponent merged = SampleForMerge(source, key.time, sourceHint);
            Traits<T>::Component(key.value, component) = merged.value;
            Traits<T>::Component(key.inSlope, component) = merged.inSlope;
            Traits<T>::Component(key.outSlope, component) = merged.outSlope;
        }
        target.SwapKeys(keys);
    }
    else
    {
        typename AnimationCurveTpl<T>::KeyArray keys;
        keys.reserve(source.GetKeys().size());
        for (const Keyframe& sourceKey : source.GetKeys())
        {
            Key key(sourceKey.time, Traits<T>::Zero());
            Traits<T>::Component(key.value, component) = sourceKey.value;
            Traits<T>::Component(key.inSlope, component) = sourceKey.inSlope;
            Traits<T>::Component(key.outSlope, component) = sourceKey.outSlope;
            keys.push_back(key);
        }
        target.SwapKeys(keys);
    }
    target.InvalidateCache();
}

// Members are instantiated one by one rather than by instantiating the class: some compilers
// instantiate the members a value type's constraints leave out along with the rest.
#define TOLVU_CURVE_MEMBERS(T)                                                                                 \
    template int AnimationCurveTpl<T>::FindFirstNotBefore(float) const;                                        \
    template std::pair<int, int> AnimationCurveTpl<T>::LocateSegment(int, float, CurveSearchCounter*) const;   \
    template void AnimationCurveTpl<T>::FillClamped(SegmentCache<T>&, float, float, const T&,                  \
                                                    CurveSearchCounter*) const;                                \
    template T AnimationCurveTpl<T>::EvaluateHoldingEndsMiss(float, CurveSearchCounter*);                      \
    template float AnimationCurveTpl<T>::MapTimeIntoRange(float) const;                                        \
    template AnimationCurveTpl<T>::Range AnimationCurveTpl<T>::GetRange() const;                               \
    template int AnimationCurveTpl<T>::AddKey(const Key&);                                                     \
    template void AnimationCurveTpl<T>::SmoothTangentsAcrossLoop(int, float);                                  \
    template void AnimationCurveTpl<T>::AppendLoopKey(int, float);                                             \
    template int AnimationCurveTpl<T>::SegmentContaining(float) const;                                         \
    template int AnimationCurveTpl<T>::FirstKeyAtOrAfterFrame(int, float) const;                               \
    template int AnimationCurveTpl<T>::LastKeyAtOrBeforeFrame(int, float) const;                               \
    template AnimationCurveTpl<T>::Key AnimationCurveTpl<T>::KeyAtTime(float) const;                           \
    template bool AnimationCurveTpl<T>::CropToFrames(int, int, float);

TOLVU_CURVE_MEMBERS(float)
TOLVU_CURVE_MEMBERS(Vector3f)
TOLVU_CURVE_MEMBERS(Quaternionf)
#undef TOLVU_CURVE_MEMBERS

template float AnimationCurveTpl<float>::EvaluateOutside(float, CurveSearchCounter*);
template float AnimationCurveTpl<float>::EvaluateMiss(float, CurveSearchCounter*);
template float AnimationCurveTpl<float>::EvaluateDirect(float, CurveSearchCounter*) const;
template void AnimationCurveTpl<float>::RemoveKeys(int, int);
template int AnimationCurveTpl<float>::AddKeyWithTangents(float, float);
template int AnimationCurveTpl<float>::MoveKey(int, const Key&);
template void AnimationCurveTpl<float>::SmoothTangents(int, float);
template void AnimationCurveTpl<Quaternionf>::SmoothTangents(int, float);
template void AnimationCurveTpl<Quaternionf>::AlignQuaternionSigns();
template void AnimationCurveTpl<Quaternionf>::AlignLoopKeySign();

template KeyframeTpl<float> InterpolateKeyframe(const KeyframeTpl<float>&, const KeyframeTpl<float>&, float);
template KeyframeTpl<Vector3f> InterpolateKeyframe(const KeyframeTpl<Vector3f>&, const KeyframeTpl<Vector3f>&, float);
template KeyframeTpl<Quaternionf> InterpolateKeyframe(const KeyframeTpl<Quaternionf>&, const KeyframeTpl<Quaternionf>&,
                                                      float);
template void SetComponentCurve(const AnimationCurve&, int, AnimationCurveTpl<Vector3f>&);
template void SetComponentCurve(const AnimationCurve&, int, AnimationCurveTpl<Quaternionf>&);
