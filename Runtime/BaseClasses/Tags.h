#pragma once
#include "Runtime/BaseClasses/GameManager.h"

#include <string>
#include <vector>

// Tags: small numbers shown to scripts as names. Layers: 0 to 31, used as bit masks.
enum
{
    kUntagged = 0,
    kFirstUserTag = 20000,
    kLastUserTag = 30000,
    kNumLayers = 32,
    kFirstUserLayer = 8
};

// The name of a tag, or the empty string when no tag has that number.
const std::string& TagToString(UInt32 tag);
// The number of a tag, or -1 when no tag has that name.
int StringToTag(const std::string& name);
// The index of a layer, or -1 when no layer has that name.
int NameToLayer(const std::string& name);
// The name of a layer; empty when unnamed and for indices outside 0 to 31.
const std::string& LayerToString(UInt32 layer);

// Enter a tag or a layer name. A name or number that is taken keeps its first entry and
// logs a warning; empty names are entered without one.
void RegisterTag(UInt32 tag, const std::string& name);
void RegisterLayer(UInt32 layer, const std::string& name);
// Back to the built-in tags and layers only.
void RegisterDefaultTagsAndLayerMasks();

// The stored carrier of the project's tags and layer names: reading one fills the tables.
class TagManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(TagManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(TagManager)
public:
    TagManager(BaseAllocator* allocator, ObjectCreationMode mode);

    virtual void Update() {}

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    // The project's tags in number order, ending with one empty name.
    static std::vector<std::string> CollectUserTags();
    static void CollectLayerNames(std::string (&layers)[kNumLayers]);
    static void RegisterStored(const std::vector<std::string>& tags, const std::string (&layers)[kNumLayers]);
    static const char* LayerFieldName(int layer);
};

template<class TransferFunction>
void TagManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    std::vector<std::string> tags;
    std::string layers[kNumLayers];
    if constexpr (TransferFunction::IsWriting())
    {
        tags = CollectUserTags();
        CollectLayerNames(layers);
    }

    transfer.Transfer(tags, "tags", kDebugPropertyMask);
    for (int i = 0; i < kNumLayers; ++i)
    {
        transfer.Transfer(layers[i], LayerFieldName(i),
                          i < kFirstUserLayer ? kDebugPropertyMask | kNotEditableMask : kDebugPropertyMask);
        transfer.Align();
    }

    if constexpr (TransferFunction::IsReading())
        RegisterStored(tags, layers);
}

TagManager& GetTagManager();
TagManager* GetTagManagerPtr();
