// Fuzz target for the serialized-file reader: a file arrives as memory blocks, is opened,
// and every object in its table is read, written back and read again. Besides the
// sanitizers' findings, a stored form that does not survive that round trip unchanged
// aborts the run.
//
// Built with TOLVU_FUZZ_SEED_WRITER, the same source is a program that writes seed files
// made by our writer into the folder it is given.
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

enum
{
    ClassID_FuzzRecordHolder = 195,
    ClassID_FuzzReferenceHolder = 196
};

namespace
{
struct FuzzRecord
{
    SInt32 number = 0;
    float ratio = 0;
    std::string text;
    std::vector<UInt16> shorts;
    DECLARE_SERIALIZE(FuzzRecord)
};
template<class TransferFunction> void FuzzRecord::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(number, "number");
    transfer.Transfer(ratio, "ratio");
    transfer.Transfer(text, "text");
    transfer.Transfer(shorts, "shorts");
    transfer.Align();
}
}

// Containers of every kind, padding and typeless data.
class FuzzRecordHolder : public NamedObject
{
    REGISTER_DERIVED_CLASS(FuzzRecordHolder, NamedObject)
    DECLARE_OBJECT_SERIALIZE(FuzzRecordHolder)
public:
    FuzzRecordHolder(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Flag, "m_Flag");
        transfer.Transfer(m_Small, "m_Small");
        transfer.Align();
        transfer.Transfer(m_Records, "m_Records");
        transfer.Transfer(m_Lists, "m_Lists");
        transfer.Transfer(m_Set, "m_Set");
        transfer.Transfer(m_Pair, "m_Pair");
        transfer.Transfer(m_Bytes, "m_Bytes");
        unsigned size = unsigned(m_Pixels.size());
        transfer.TransferTypeless(&size, "m_Pixels");
        if constexpr (TransferFunction::IsReading())
            m_Pixels.resize(size);
        transfer.TransferTypelessData(size, m_Pixels.empty() ? nullptr : m_Pixels.data());
        transfer.Transfer(m_Tail, "m_Tail");
    }

    bool m_Flag = false;
    UInt8 m_Small = 0;
    std::vector<FuzzRecord> m_Records;
    std::map<std::string, std::vector<SInt32>> m_Lists;
    std::set<SInt16> m_Set;
    std::pair<bool, double> m_Pair{false, 0};
    std::vector<UInt8> m_Bytes;
    std::vector<UInt8> m_Pixels;
    SInt32 m_Tail = 0;
};

// References in every container, and an array that may come from a resource image.
class FuzzReferenceHolder : public EditorExtension
{
    REGISTER_DERIVED_CLASS(FuzzReferenceHolder, EditorExtension)
    DECLARE_OBJECT_SERIALIZE(FuzzReferenceHolder)
public:
    FuzzReferenceHolder(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Target, "m_Target", kStrongPPtrMask);
        transfer.Transfer(m_List, "m_List", kStrongPPtrMask);
        transfer.Transfer(m_Names, "m_Names");
        transfer.Transfer(m_Lazy, "m_Lazy");
        // Images exist only for files: a copy in memory stores the array inline.
        if (transfer.NeedsInstanceIDRemapping())
            transfer.SetActiveResourceImage(kResourceImage);
        transfer.Transfer(m_Image, "m_Image");
        transfer.Transfer(m_Count, "m_Count");
    }

    PPtr<Object> m_Target;
    std::vector<PPtr<Object>> m_List;
    std::map<PPtr<Object>, std::string> m_Names;
    LazyPPtr<Object> m_Lazy;
    std::vector<UInt8> m_Image;
    UInt32 m_Count = 0;
};

IMPLEMENT_CLASS(FuzzRecordHolder)
IMPLEMENT_OBJECT_SERIALIZE(FuzzRecordHolder)
IMPLEMENT_CLASS(FuzzReferenceHolder)
IMPLEMENT_OBJECT_SERIALIZE(FuzzReferenceHolder)

int RegisterClass_AnimationClip();

namespace
{
void RegisterFuzzClasses()
{
    Object::ClearClassRegistry();
    Object::SetMaxClassID(200);
    RegisterClass_FuzzRecordHolder();
    RegisterClass_FuzzReferenceHolder();
    // Clips: curves in records, and a lossy compressed form with checks of its own.
    RegisterClass_AnimationClip();
    Object::InitializeClasses();
}

// Reads the object again from its own stored form: the second stored form must equal the first.
void CheckRoundTrip(Object& object)
{
    std::vector<UInt8> first;
    WriteObjectToVector(object, &first);
    Object* copy = Object::CreateByClassID(object.GetClassID());
    if (!copy)
        abort();
    ReadObjectFromVector(copy, first);
    std::vector<UInt8> second;
    WriteObjectToVector(*copy, &second);
    DestroySingleObject(copy);
    // A compressed clip packs again what it unpacked, and packing is lossy.
    const bool lossy = object.GetClassID() == ClassID(AnimationClip) && static_cast<AnimationClip&>(object).GetCompressed();
    if (first != second && !lossy)
    {
        std::fprintf(stderr, "stored form changed by a round trip (%zu -> %zu bytes)\n", first.size(), second.size());
        abort();
    }
}
}

#if defined(TOLVU_FUZZ_SEED_WRITER)

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    RegisterFuzzClasses();
    std::string folder = argv[1];

    FuzzRecordHolder* records = static_cast<FuzzRecordHolder*>(Object::CreateByClassID(ClassID_FuzzRecordHolder));
    records->SetName("records");
    records->m_Flag = true;
    records->m_Small = 7;
    FuzzRecord record;
    record.number = -3;
    record.ratio = 0.5f;
    record.text = "hello";
    record.shorts = {1, 2, 3};
    records->m_Records = {record, FuzzRecord()};
    records->m_Lists = {{"a", {1, 2}}, {"bc", {}}};
    records->m_Set = {-1, 5};
    records->m_Pair = {true, 2.25};
    records->m_Bytes = {9, 8, 7};
    records->m_Pixels = {1, 2, 3, 4, 5};
    records->m_Tail = 42;

    FuzzReferenceHolder* references =
        static_cast<FuzzReferenceHolder*>(Object::CreateByClassID(ClassID_FuzzReferenceHolder));
    references->m_Image = {4, 5, 6};
    references->m_Count = 3;

    // A clip of every curve kind and an event, plain and compressed.
    AnimationClip* clip = static_cast<AnimationClip*>(Object::CreateByClassID(ClassID(AnimationClip)));
    clip->SetName("clip");
    QuaternionCurve rotation;
    rotation.path = "arm";
    KeyframeTpl<Quaternionf> turn(0.0f, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
    rotation.curve.AddKey(turn);
    turn.time = 0.5f;
    turn.value = Quaternionf(0.0f, 0.70710677f, 0.0f, 0.70710677f);
    turn.outSlope = Quaternionf(0.0f, 1.0f, 0.0f, -1.0f);
    rotation.curve.AddKey(turn);
    clip->GetRotationCurves().push_back(rotation);
    Vector3Curve position;
    position.curve.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(0.0f, 1.0f, 2.0f)));
    position.curve.AddKey(KeyframeTpl<Vector3f>(1.0f, Vector3f(3.0f, 1.0f, 2.0f)));
    clip->GetPositionCurves().push_back(position);
    AnimationCurve value;
    Keyframe keys[2] = {Keyframe(0.0f, 1.0f), Keyframe(2.0f, -1.0f)};
    value.Assign(keys, keys + 2);
    clip->SetCurve("arm/hand", 108, PPtr<MonoScript>(), "m_Intensity", &value);
    AnimationEvent event;
    event.time = 0.25f;
    event.functionName = "Step";
    event.stringParameter = "left";
    clip->AddEvent(event);

    int written = 0;
    for (int compressed = 0; compressed < 2; compressed++)
    {
        clip->SetCompressed(compressed != 0);
        SerializedFile file;
        file.InitializeWrite();
        file.WriteObject(*clip, 1);
        std::string path = folder + (compressed ? "/clip-compressed" : "/clip-plain");
        if (file.FinishWriting(path))
            written++;
    }
    DestroySingleObject(clip);

    for (int variant = 0; variant < 3; variant++)
    {
        SerializedFile file;
        file.InitializeWrite();
        if (variant >= 1)
            file.WriteObject(*records, 1);
        if (variant >= 2)
        {
            file.WriteObject(*references, 2);
            FileIdentifier external;
            external.pathName = "library/other";
            file.AddExternalReference(external);
        }
        std::string path = folder + "/written-" + std::to_string(variant);
        if (file.FinishWriting(path))
            written++;
    }
    DestroySingleObject(records);
    DestroySingleObject(references);
    return written == 5 ? 0 : 1;
}

#else

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterFuzzClasses();
    // The reader logs every refusal; the run does not need to see them.
    SetConsoleStream(std::fopen("/dev/null", "w"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Larger inputs add nothing but time.
    if (size > (1 << 20))
        return 0;

    // The file arrives the way a decoded web stream holds it: in fixed-size memory blocks.
    const size_t blockSize = MemoryCacherReadBlocks::kMemoryBlockSize;
    std::vector<std::vector<UInt8>> blocks;
    std::vector<UInt8*> pointers;
    for (size_t offset = 0; offset < size || blocks.empty(); offset += blockSize)
    {
        size_t count = std::min(blockSize, size - offset);
        blocks.emplace_back(data + offset, data + offset + count);
        blocks.back().resize(blockSize);
        pointers.push_back(blocks.back().data());
    }

    SerializedFile file;
    if (!file.InitializeRead(pointers.data(), size, 0, kNoTransferOptions))
        return 0;

    std::vector<SInt32> localIDs;
    file.CollectLocalIDs(localIDs);
    if (localIDs.size() > 16)
        localIDs.resize(16);
    for (SInt32 localID : localIDs)
    {
        Object* object = nullptr;
        file.ReadObject(localID, 0, kCreateDefault, false, object);
        if (!object)
            continue;
        CheckRoundTrip(*object);
        TypeTreeNode tree;
        GenerateTypeTree(*object, &tree);
        RemapPPtrs(*object, RemapPPtrMap{{2, 4}}, 0x7);
        DestroySingleObject(object);
    }
    if (!file.GetObjectTable().empty())
        file.MarkDestroyed(file.GetObjectTable().front().localID);
    return 0;
}

#endif
