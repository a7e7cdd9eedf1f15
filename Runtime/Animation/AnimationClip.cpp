/*
 * Edits, measures, crops and packs the curves and events of an animation clip. Curve edits go
 * through SetCurve, which sends Transform rotation, position and scale properties to per-path
 * vector curves and everything else to float curves. Most edits end in NotifyUsersChanged, which
 * resets the cached range and hands the clip's user list to one process-wide callback; GetRange
 * then recomputes the range when next asked. For storage, rotation curves are packed into
 * compressed records and rebuilt from them, with each record checked before decoding.
 */
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Shared by all clips; while it is null, changes and destructions are reported to nobody.
ClipChangedCallback gClipChanged = nullptr;

void CallClipChanged(AnimationClip* clip, AnimationClipUsers& users)
{
    if (gClipChanged)
        gClipChanged(clip, users);
}

// An inverted, empty range: the first value folded in by min and max replaces both ends. The same
// pair in m_CachedRange means that the range must be computed.
const float kNoRangeStart = kInfinity;
const float kNoRangeEnd = -kInfinity;

// Grows the range to cover the curve's range, so (0.5, 2) widened by (1, 3) becomes (0.5, 3).
void Widen(AnimationClip::Range& range, std::pair<float, float> curveRange)
{
    range.first = std::min(range.first, curveRange.first);
    range.second = std::max(range.second, curveRange.second);
}

// The transform channel a property names, by its prefix, with the removal message's words.
struct TransformChannel
{
    // Both spellings are accepted as prefixes, while the removal message quotes the stored one.
    const char* storedName;
    const char* scriptName;
    const char* removalWords;  // "Can't remove individual <words> ..."
};
const TransformChannel kRotation = {"m_LocalRotation", "localRotation", "animation rotation curve "};
const TransformChannel kPosition = {"m_LocalPosition", "localPosition", "position animation curve "};
const TransformChannel kScale = {"m_LocalScale", "localScale", "scale animation curve "};

// A prefix match, so "localPosition.x" and "m_LocalPosition.x" both select the position channel.
// Whatever follows the prefix is judged later, by its last letter.
bool NamesChannel(const std::string& property, const TransformChannel& channel)
{
    return BeginsWith(property, channel.storedName) || BeginsWith(property, channel.scriptName);
}

// An exact match without a component suffix, which removal needs because one record holds all
// components of a path.
bool NamesWholeChannel(const std::string& property, const TransformChannel& channel)
{
    return property == channel.storedName || property == channel.scriptName;
}

// x 0, y 1, z 2 (and w 3 for rotations); −1 for any other last letter.
int ComponentOfLastLetter(const std::string& property, int components)
{
    if (property.empty())
        return -1;
    static const char kLetters[4] = {'x', 'y', 'z', 'w'};
    // The component count bounds the search: with 3, a name ending in w gives -1, with 4 it gives
    // 3.
    for (int i = 0; i < components; ++i)
        if (property.back() == kLetters[i])
            return i;
    return -1;
}
}

void SetClipChangedCallback(ClipChangedCallback callback)
{
    gClipChanged = callback;
}

ClipChangedCallback GetClipChangedCallback()
{
    return gClipChanged;
}

AnimationClip::AnimationClip(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

// A null clip tells the callback that the clip is going away, while the user list is still intact.
AnimationClip::~AnimationClip()
{
    // Every user drops the clip before the curves go.
    CallClipChanged(nullptr, m_Users);
    // Empties whatever is still linked, also when no callback is installed.
    m_Users.clear();
}

// Transfer fills the curves and events without touching the cached range, so it is reset here once
// loading is done.
void AnimationClip::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    NotifyUsersChanged();
}

void AnimationClip::NotifyUsersChanged()
{
    // Reset before the callback runs, so that a user asking for the range from inside it gets the
    // new one.
    m_CachedRange = Range(kNoRangeStart, kNoRangeEnd);
    CallClipChanged(this, m_Users);
}

// Folds the ranges of all curves and events together and caches the result. Curves over 0.5 to 2
// and 1 to 3 with a last event at 4 give (0.5, 4).
AnimationClip::Range AnimationClip::GetRange()
{
    if (m_CachedRange.first != kNoRangeStart || m_CachedRange.second != kNoRangeEnd)
        return m_CachedRange;
    Range range(kNoRangeStart, kNoRangeEnd);
    for (const QuaternionCurve& c : m_RotationCurves)
        Widen(range, c.curve.GetRange());
    for (const Vector3Curve& c : m_PositionCurves)
        Widen(range, c.curve.GetRange());
    for (const Vector3Curve& c : m_ScaleCurves)
        Widen(range, c.curve.GetRange());
    for (const FloatCurve& c : m_FloatCurves)
        Widen(range, c.curve.GetRange());
    // Reading just the first and last event relies on the list being sorted by time, an order
    // AddEvent keeps and direct edits through GetEvents must keep too.
    if (!m_Events.empty())
    {
        range.first = std::min(range.first, m_Events.front().time);
        range.second = std::max(range.second, m_Events.back().time);
    }
    // Nothing widened the range, so a one-second default stands in and callers never see the
    // infinite ends.
    if (range.first == kNoRangeStart && range.second == kNoRangeEnd)
        range = Range(0.0f, 1.0f);
    m_CachedRange = range;
    return range;
}

namespace
{
// Sets one component of the path's record, or removes the whole record when the curve is null.
// Record and Curve differ between rotations and the two vector channels, and the component count
// limits the accepted last letters.
template<class Record, class Curve>
void SetTransformCurve(AnimationClip& clip, std::vector<Record>& records, const TransformChannel& channel,
                       int components, const std::string& path, const std::string& property, const AnimationCurve* curve)
{
    auto found = std::find_if(records.begin(), records.end(), [&](const Record& r) { return r.path == path; });
    if (curve == nullptr)
    {
        // Removing "localPosition.x" alone is refused with an error and changes nothing;
        // "localPosition" removes x, y and z together.
        if (!NamesWholeChannel(property, channel))
        {
            TOLVU_LOG(Format("Can't remove individual %s%s you must remove the entire animation curve with %s.",
                                     channel.removalWords, property.c_str(), channel.storedName),
                              kError, clip.GetInstanceID());
            return;
        }
        // Removing a missing curve is silent, and users are not told since nothing changed.
        if (found == records.end())
            return;
        records.erase(found);
        clip.NotifyUsersChanged();
        return;
    }
    if (found == records.end())
    {
        records.push_back(Record());
        records.back().path = path;
        // The push may have moved the storage, so the iterator is taken afresh.
        found = records.end() - 1;
    }
    // For example "localRotation.w" gives 3 and "localPosition.y" gives 1. The bare
    // "localPosition" ends in n and is refused, although it is the form that removal requires.
    int component = ComponentOfLastLetter(property, components);
    if (component < 0)
        TOLVU_LOG(Format("Can't assign curve because %s is not a valid Transform property.", property.c_str()),
                          kError, clip.GetInstanceID());
    else
        SetComponentCurve(*curve, component, found->curve);
    clip.NotifyUsersChanged();
}
}

void AnimationClip::SetCurve(const std::string& path, int classID, PPtr<MonoScript> script, const std::string& property,
                             const AnimationCurve* curve)
{
    if (classID == -1)
    {
        TOLVU_LOG("Can't assign curve because the type does not inherit from Component.", kError, GetInstanceID());
        return;
    }
    // A Transform property with none of the three prefixes falls through and is kept as a float
    // curve.
    if (classID == ClassID(Transform))
    {
        if (NamesChannel(property, kRotation))
            return SetTransformCurve<QuaternionCurve, AnimationCurveQuat>(*this, m_RotationCurves, kRotation, 4, path,
                                                                          property, curve);
        if (NamesChannel(property, kPosition))
            return SetTransformCurve<Vector3Curve, AnimationCurveVec3>(*this, m_PositionCurves, kPosition, 3, path,
                                                                       property, curve);
        if (NamesChannel(property, kScale))
            return SetTransformCurve<Vector3Curve, AnimationCurveVec3>(*this, m_ScaleCurves, kScale, 3, path, property,
                                                                       curve);
    }
    // A float curve is identified by class, path, property and script together; the same property
    // on another script is a separate curve.
    auto found = std::find_if(m_FloatCurves.begin(), m_FloatCurves.end(), [&](const FloatCurve& r) {
        return r.classID == classID && r.path == path && r.attribute == property && r.script == script;
    });
    if (curve == nullptr)
    {
        if (found == m_FloatCurves.end())
            return;
        m_FloatCurves.erase(found);
        NotifyUsersChanged();
        return;
    }
    if (found == m_FloatCurves.end())
    {
        m_FloatCurves.push_back(FloatCurve());
        found = m_FloatCurves.end() - 1;
        found->path = path;
        found->attribute = property;
        found->classID = classID;
        found->script = script;
    }
    // The curve is copied in, so the caller keeps ownership of its own. Setting an existing key
    // replaces the old curve instead of adding a second record.
    found->curve = *curve;
    NotifyUsersChanged();
}

// Events still count afterwards: the next GetRange spans them, or gives (0, 1) when there are
// none.
void AnimationClip::ClearCurves()
{
    m_RotationCurves.clear();
    m_PositionCurves.clear();
    m_ScaleCurves.clear();
    m_FloatCurves.clear();
    NotifyUsersChanged();
}

void AnimationClip::AddEvent(const AnimationEvent& event)
{
    // Keeps the list sorted by time. Among equal times the newest comes first: adding 2 to events
    // at 1, 2 and 3 puts it between 1 and the old 2.
    auto at = std::find_if(m_Events.begin(), m_Events.end(), [&](const AnimationEvent& e) { return !(e.time < event.time); });
    m_Events.insert(at, event);
    NotifyUsersChanged();
}

void AnimationClip::EnsureQuaternionContinuity()
{
    for (QuaternionCurve& c : m_RotationCurves)
        c.curve.AlignQuaternionSigns();
    // Calls the users directly, leaving the cached range as it is.
    CallClipChanged(this, m_Users);
}

namespace
{
// Crops each curve in place and runs afterCrop on the survivors, after both their infinity modes
// are set to Once.
template<class Record, class Each>
void CropRecords(std::vector<Record>& records, int lo, int hi, float rate, Each afterCrop)
{
    for (size_t i = 0; i < records.size();)
    {
        if (!records[i].curve.CropToFrames(lo, hi, rate))
        {
            // The next record moves into slot i, so the index must not advance here.
            records.erase(records.begin() + std::ptrdiff_t(i));
            continue;
        }
        records[i].curve.SetPreInfinity(WrapMode::Once);
        records[i].curve.SetPostInfinity(WrapMode::Once);
        afterCrop(records[i]);
        ++i;
    }
}
}

// Events are not cropped, and the cached range stays as it was until NotifyUsersChanged runs.
void AnimationClip::CropToFrames(int firstFrame, int lastFrame, bool addLoopFrame)
{
    // Frames given as 10 and 4 become lo 4 and hi 10, which makes 7 frames, both ends included.
    const int lo = std::min(firstFrame, lastFrame);
    const int hi = std::max(firstFrame, lastFrame);
    const float rate = m_SampleRate;
    // Frame counts past the int range cannot be looped; the loop key needs hi − lo + 1.
    const int frames = int(std::min<long long>(static_cast<long long>(hi) - lo + 1, 0x7fffffff));
    CropRecords(m_RotationCurves, lo, hi, rate, [&](QuaternionCurve& r) {
        if (addLoopFrame)
        {
            // The loop key must exist before its sign can be aligned. A quaternion and its
            // negation are the same rotation, but blending components between opposite signs takes
            // the long way round.
            r.curve.AppendLoopKey(frames, rate);
            r.curve.AlignLoopKeySign();
        }
    });
    auto loopVector = [&](Vector3Curve& r) {
        if (addLoopFrame)
            r.curve.AppendLoopKey(frames, rate);
    };
    CropRecords(m_PositionCurves, lo, hi, rate, loopVector);
    CropRecords(m_ScaleCurves, lo, hi, rate, loopVector);
    CropRecords(m_FloatCurves, lo, hi, rate, [&](FloatCurve& r) {
        if (addLoopFrame)
            r.curve.AppendLoopKey(frames, rate);
    });
}

void AnimationClip::CompressRotationCurves(std::vector<CompressedAnimationCurve>& compressed)
{
    compressed.clear();
    // Clearing first makes every record a fresh one; record i then belongs to rotation curve i.
    compressed.resize(m_RotationCurves.size());
    bool warned = false;
    for (size_t i = 0; i < m_RotationCurves.size(); ++i)
    {
        const QuaternionCurve& source = m_RotationCurves[i];
        const AnimationCurveQuat::KeyArray& keys = source.curve.GetKeys();
        // Looks at the first key only, with a small tolerance around zero, and logs at most once
        // per call however many curves are affected.
        if (!warned && !keys.empty() && keys[0].time < -0.00001f)
        {
            TOLVU_LOG(Format("Animation Clip %s contains negative time keys. This may cause your animation to "
                                   "look wrong, as negative time keys are not supported in compressed animation clips!",
                                   GetName()),
                            kLog, GetInstanceID());
            warned = true;
        }
        CompressedAnimationCurve& target = compressed[i];
        static_assert(sizeof(KeyframeTpl<Quaternionf>) == sizeof(QuaternionKeyframe),
                      "a rotation key and the packer's key are one layout");
        // The packer reads the keys through a cast. The assertion compares sizes only, so a change
        // to either key type must also keep the field order the same.
        target.CompressQuatKeys(reinterpret_cast<const QuaternionKeyframe*>(keys.data()), uint32_t(keys.size()));
        target.m_PreInfinity = source.curve.GetPreInfinityInternal();
        target.m_PostInfinity = source.curve.GetPostInfinityInternal();
        target.m_Path = source.path;
    }
}

namespace
{
// Why a stored record cannot be decoded, or empty when it can.
std::string CompressedCurveProblem(const CompressedAnimationCurve& c)
{
    // The checks run from the stream sizes to the counts that relate them, and the first failure
    // is the one reported.
    if (c.m_Times.m_BitSize > 32)
        return Format("its times take %d bits each, more than 32", int(c.m_Times.m_BitSize));
    if (c.m_Slopes.m_BitSize > 32)
        return Format("its slopes take %d bits each, more than 32", int(c.m_Slopes.m_BitSize));
    if (!c.m_Times.HoldsItems())
        return Format("its %zu bytes of times are fewer than %u items need", c.m_Times.m_Data.size(),
                      c.m_Times.m_NumItems);
    if (!c.m_Values.HoldsItems())
        return Format("its %zu bytes of values are fewer than %u items need", c.m_Values.m_Data.size(),
                      c.m_Values.m_NumItems);
    if (!c.m_Slopes.HoldsItems())
        return Format("its %zu bytes of slopes are fewer than %u items need", c.m_Slopes.m_Data.size(),
                      c.m_Slopes.m_NumItems);
    if (c.m_Times.m_NumItems != c.m_Values.m_NumItems)
        return Format("it holds %u times but %u values", c.m_Times.m_NumItems, c.m_Values.m_NumItems);
    // By the message's rule, 10 keys come with 40 or 80 slopes. A negative count must be caught
    // here because the caller sizes its key buffer from it.
    if (c.DecodedKeyCount() < 0)
        return Format("its %u slopes are neither 4 nor 8 for each of its %u keys", c.m_Slopes.m_NumItems,
                      c.m_Times.m_NumItems);
    return std::string();
}
}

void AnimationClip::DecompressRotationCurves(const CompressedAnimationCurve* records, size_t count)
{
    m_RotationCurves.clear();
    m_RotationCurves.reserve(count);
    static_assert(sizeof(KeyframeTpl<Quaternionf>) == sizeof(QuaternionKeyframe),
                  "a rotation key and the packer's key are one layout");
    for (size_t i = 0; i < count; ++i)
    {
        const CompressedAnimationCurve& source = records[i];
        // Checked before anything is allocated or decoded, since the key count is taken from the
        // stored record.
        std::string problem = CompressedCurveProblem(source);
        AnimationCurveQuat::KeyArray keys;
        if (problem.empty())
        {
            // Every field of every key is decoded into it.
            keys.resize_uninitialized(size_t(source.DecodedKeyCount()));
            bool unit = true;
            // The unit flag is known only after decoding, so a record can still be refused here;
            // its keys are then discarded with the local array.
            source.DecompressQuatKeys(reinterpret_cast<QuaternionKeyframe*>(keys.data()), &unit);
            if (!unit)
                problem = "a value's stored components square-sum above 1";
        }
        if (!problem.empty())
        {
            TOLVU_LOG(Format("Animation clip '%s': the compressed rotation curve of path '%s' is refused (%s); "
                             "the curve is dropped.",
                             GetName(), source.m_Path.c_str(), problem.c_str()),
                      kError, GetInstanceID());
            continue;
        }
        m_RotationCurves.push_back(QuaternionCurve());
        QuaternionCurve& target = m_RotationCurves.back();
        target.path = source.m_Path;
        // Hands the decoded array to the curve by swapping, which is why keys is a new array for
        // each record.
        target.curve.SwapKeys(keys);
        // The internal modes go back through the counterparts of the getters used when packing, so
        // no conversion is made here.
        target.curve.SetPreInfinityInternal(source.m_PreInfinity);
        target.curve.SetPostInfinityInternal(source.m_PostInfinity);
    }
}

IMPLEMENT_CLASS(AnimationClip)
IMPLEMENT_OBJECT_SERIALIZE(AnimationClip)
