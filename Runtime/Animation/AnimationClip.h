#pragma once
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Filters/Mesh/CompressedMesh.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Utilities/LinkedList.h"

#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class AnimationState;
class AnimationClip;
class BinaryReadTransfer;

// Stored compressed rotation records as a binary read fills them, kept from read to read on
// each thread: the records' streams keep their storage, so a clip's read allocates nothing per
// curve for them. Holds as many records as the largest clip the thread has read.
class CompressedCurveRecords
{
public:
    typedef CompressedAnimationCurve value_type;
    typedef std::allocator<CompressedAnimationCurve> allocator_type;

    // Every field of a record is read again, so the kept ones need no reset.
    void clear() { m_Used = 0; }
    void resize(size_t count)
    {
        if (m_Records.size() < count)
            m_Records.resize(count);
        m_Used = count;
    }
    size_t size() const { return m_Used; }
    const CompressedAnimationCurve* data() const { return m_Records.data(); }
    CompressedAnimationCurve* begin() { return m_Records.data(); }
    CompressedAnimationCurve* end() { return m_Records.data() + m_Used; }
    const CompressedAnimationCurve* begin() const { return m_Records.data(); }
    const CompressedAnimationCurve* end() const { return m_Records.data() + m_Used; }

private:
    std::vector<CompressedAnimationCurve> m_Records;
    size_t m_Used = 0;
};

template<>
struct SerializeTraits<CompressedCurveRecords> : SerializeTraitsBaseForContainer<CompressedCurveRecords>
{
    static constexpr bool MightContainPPtr() { return false; }
    static const char* GetTypeString(const CompressedCurveRecords*) { return "vector"; }
    template<class TransferFunction> static void Transfer(CompressedCurveRecords& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data);
    }
};

// The rotation curve of one transform, by its path below the animated object.
struct QuaternionCurve
{
    DECLARE_SERIALIZE_NO_PPTR(QuaternionCurve)

    std::string path;
    AnimationCurveQuat curve;
    // Filled on first use by the curve binding; never stored.
    int hash = 0;
};

template<class TransferFunction>
void QuaternionCurve::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(curve, "curve");
    transfer.Transfer(path, "path");
}

// A position or scale curve of one transform.
struct Vector3Curve
{
    DECLARE_SERIALIZE_NO_PPTR(Vector3Curve)

    std::string path;
    AnimationCurveVec3 curve;
    int hash = 0;
};

template<class TransferFunction>
void Vector3Curve::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(curve, "curve");
    transfer.Transfer(path, "path");
}

// Any other property: a field of a component (by class) or of a script.
struct FloatCurve
{
    DECLARE_SERIALIZE(FloatCurve)

    std::string path;
    std::string attribute;
    int classID = 0;
    PPtr<MonoScript> script;
    AnimationCurve curve;
    int hash = 0;
};

template<class TransferFunction>
void FloatCurve::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(curve, "curve");
    transfer.Transfer(attribute, "attribute");
    transfer.Transfer(path, "path");
    transfer.Transfer(classID, "classID");
    transfer.Transfer(script, "script");
}

// A timed call of a script function, with its parameters.
struct AnimationEvent
{
    DECLARE_SERIALIZE(AnimationEvent)

    float time = 0.0f;
    std::string functionName;
    std::string stringParameter;
    PPtr<Object> objectReferenceParameter;
    float floatParameter = 0.0f;
    int intParameter = 0;
    int messageOptions = 0;
    // The state delivering the event, only while it is delivered; not stored.
    AnimationState* stateSender = nullptr;
    // While a script handler holds the event: a GC handle of the state's managed object, which
    // outlives the state should the handler delete it.
    UInt32 stateSenderHandle = 0;
};

template<class TransferFunction>
void AnimationEvent::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(time, "time");
    transfer.Transfer(functionName, "functionName");
    transfer.Transfer(stringParameter, "data");
    transfer.Transfer(objectReferenceParameter, "objectReferenceParameter");
    transfer.Transfer(floatParameter, "floatParameter");
    transfer.Transfer(intParameter, "intParameter");
    transfer.Transfer(messageOptions, "messageOptions");
}

typedef List<AnimationState> AnimationClipUsers;
// Called with (clip, its users) when a clip changes and with (null, its users) when it goes.
typedef void (*ClipChangedCallback)(AnimationClip* clip, AnimationClipUsers& users);
// The animation states install theirs; until then a change reaches nobody, which is right
// while no state can play a clip.
void SetClipChangedCallback(ClipChangedCallback callback);
ClipChangedCallback GetClipChangedCallback();

// The stored animation asset: curves addressed by transform path and property, a sample
// rate, a wrap mode and timed events. In memory rotations are always plain curves; the
// compressed form exists only in the stored data.
class AnimationClip : public NamedObject
{
    REGISTER_DERIVED_CLASS(AnimationClip, NamedObject)
    DECLARE_OBJECT_SERIALIZE(AnimationClip)
public:
    typedef std::vector<QuaternionCurve> QuaternionCurves;
    typedef std::vector<Vector3Curve> Vector3Curves;
    typedef std::vector<FloatCurve> FloatCurves;
    typedef std::vector<AnimationEvent> Events;
    typedef std::pair<float, float> Range;

    AnimationClip(BaseAllocator* allocator, ObjectCreationMode mode);
    ~AnimationClip() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Awake(int awakeMode) override;

    // The first and last key or event time over the clip; (0, 1) when it has none.
    Range GetRange();
    // Sets the curve of (path, class, script, property), or removes it when `curve` is null.
    void SetCurve(const std::string& path, int classID, PPtr<MonoScript> script, const std::string& property,
                  const AnimationCurve* curve);
    // Empties the curve lists; the events stay.
    void ClearCurves();
    // Inserts before the first event not earlier than it.
    void AddEvent(const AnimationEvent& event);
    void EnsureQuaternionContinuity();
    // Keeps the frames between the two (either order) in every curve, dropping curves left
    // without keys; the users are not told.
    void CropToFrames(int firstFrame, int lastFrame, bool addLoopFrame);
    // Forgets the range and tells the users.
    void NotifyUsersChanged();

    float GetSampleRate() const { return m_SampleRate; }
    void SetSampleRate(float rate) { m_SampleRate = rate; }
    int GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int mode) { m_WrapMode = mode; }
    bool GetCompressed() const { return m_Compressed; }
    void SetCompressed(bool compressed) { m_Compressed = compressed; }

    QuaternionCurves& GetRotationCurves() { return m_RotationCurves; }
    Vector3Curves& GetPositionCurves() { return m_PositionCurves; }
    Vector3Curves& GetScaleCurves() { return m_ScaleCurves; }
    FloatCurves& GetFloatCurves() { return m_FloatCurves; }
    Events& GetEvents() { return m_Events; }
    const Events& GetEvents() const { return m_Events; }
    AnimationClipUsers& GetUsers() { return m_Users; }

private:
    // One record per rotation curve, in order, for the stored form.
    void CompressRotationCurves(std::vector<CompressedAnimationCurve>& compressed);
    // Rebuilds the rotation curves from stored records; a damaged record is logged and
    // dropped, the others kept.
    void DecompressRotationCurves(const CompressedAnimationCurve* records, size_t count);

    AnimationClipUsers m_Users;
    float m_SampleRate = 60.0f;
    bool m_Compressed = false;
    int m_WrapMode = 0;
    QuaternionCurves m_RotationCurves;
    Vector3Curves m_PositionCurves;
    Vector3Curves m_ScaleCurves;
    FloatCurves m_FloatCurves;
    Events m_Events;
    Range m_CachedRange{0.0f, 0.0f};
};

template<class TransferFunction>
void AnimationClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Compressed, "m_Compressed", kNotEditableMask);
    transfer.Align();
    // Exactly one of the two rotation lists carries data.
    std::vector<CompressedAnimationCurve> compressed;
    if constexpr (TransferFunction::IsReading())
    {
        QuaternionCurves plain;
        transfer.Transfer(plain, "m_RotationCurves", kHideInEditorMask);
        auto read = [&](auto& records) {
            transfer.Transfer(records, "m_CompressedRotationCurves", kHideInEditorMask);
            if (m_Compressed)
                DecompressRotationCurves(records.data(), records.size());
            else
                m_RotationCurves.swap(plain);
        };
        // A binary read fills the records its thread keeps; other reads a vector of their own.
        if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer>)
        {
            static thread_local CompressedCurveRecords records;
            read(records);
        }
        else
            read(compressed);
    }
    else if constexpr (TransferFunction::IsWriting())
    {
        if (m_Compressed)
        {
            QuaternionCurves none;
            CompressRotationCurves(compressed);
            transfer.Transfer(none, "m_RotationCurves", kHideInEditorMask);
        }
        else
            transfer.Transfer(m_RotationCurves, "m_RotationCurves", kHideInEditorMask);
        transfer.Transfer(compressed, "m_CompressedRotationCurves", kHideInEditorMask);
    }
    else
    {
        transfer.Transfer(m_RotationCurves, "m_RotationCurves", kHideInEditorMask);
        transfer.Transfer(compressed, "m_CompressedRotationCurves", kHideInEditorMask);
    }
    transfer.Transfer(m_PositionCurves, "m_PositionCurves", kHideInEditorMask);
    transfer.Transfer(m_ScaleCurves, "m_ScaleCurves", kHideInEditorMask);
    transfer.Transfer(m_FloatCurves, "m_FloatCurves", kHideInEditorMask);
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_Events, "m_Events", kHideInEditorMask);
}
