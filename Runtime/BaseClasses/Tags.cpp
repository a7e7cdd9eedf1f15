/*
 * Holds the process-wide tables that translate tags and layers between numbers and names, and
 * moves the project's own entries in and out of TagManager's stored form. The lookup functions
 * read the tables directly and need no TagManager object. On reading, Transfer passes the stored
 * lists to RegisterStored, which resets the tables to the built-in entries and then adds the user
 * ones. On writing, the Collect functions copy the tables out.
 */
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace
{
struct TagTables
{
    std::map<std::string, UInt32> nameToTag;
    std::map<UInt32, std::string> tagToName;
    std::map<std::string, UInt32> nameToLayer;
    std::string layerNames[kNumLayers];
};

// Process-wide; made on first use and kept, so lookups from any static destructor work.
TagTables& Tables()
{
    static TagTables* tables = new TagTables();
    return *tables;
}

const std::string& EmptyName()
{
    static const std::string* empty = new std::string();
    return *empty;
}

// Tags can be registered while no manager exists, so the instance ID falls back to 0.
void LogTagWarning(const std::string& message)
{
    TagManager* manager = GetTagManagerPtr();
    TOLVU_LOG(message.c_str(), kLog, manager != nullptr ? manager->GetInstanceID() : 0);
}

// Field names under which Transfer passes the layers: index 3 gives "Builtin Layer 3", index 8
// "User Layer 8". The longest takes 16 bytes with its terminator, so 20 are enough.
struct LayerFieldNames
{
    char names[kNumLayers][20];
    LayerFieldNames()
    {
        for (int i = 0; i < kNumLayers; ++i)
            std::snprintf(names[i], sizeof(names[i]), i < kFirstUserLayer ? "Builtin Layer %d" : "User Layer %d", i);
    }
};
}

// The reference points into the table and dies when RegisterDefaultTagsAndLayerMasks clears it;
// copy the string to keep it longer.
const std::string& TagToString(UInt32 tag)
{
    const TagTables& tables = Tables();
    std::map<UInt32, std::string>::const_iterator found = tables.tagToName.find(tag);
    return found != tables.tagToName.end() ? found->second : EmptyName();
}

int StringToTag(const std::string& name)
{
    const TagTables& tables = Tables();
    std::map<std::string, UInt32>::const_iterator found = tables.nameToTag.find(name);
    return found != tables.nameToTag.end() ? int(found->second) : -1;
}

int NameToLayer(const std::string& name)
{
    const TagTables& tables = Tables();
    std::map<std::string, UInt32>::const_iterator found = tables.nameToLayer.find(name);
    return found != tables.nameToLayer.end() ? int(found->second) : -1;
}

const std::string& LayerToString(UInt32 layer)
{
    // Scripts pass any index; only the table's own are answered.
    if (layer >= UInt32(kNumLayers))
        return EmptyName();
    return Tables().layerNames[layer];
}

void RegisterTag(UInt32 tag, const std::string& name)
{
    TagTables& tables = Tables();
    // The two maps are filled independently. If user tag 20000 is also called "Player",
    // StringToTag still answers 6, while TagToString(20000) gives "Player", so the number keeps
    // its place when the tags are collected again.
    if (!tables.nameToTag.insert(std::make_pair(name, tag)).second && !name.empty())
        LogTagWarning("Default GameObject Tag: " + name + " already registered");
    if (!tables.tagToName.insert(std::make_pair(tag, name)).second)
        LogTagWarning("Default GameObject Tag for name: " + name + " already registered");
}

void RegisterLayer(UInt32 layer, const std::string& name)
{
    if (layer >= UInt32(kNumLayers))
    {
        ErrorString("A layer index has to be in the range [0...31]");
        return;
    }
    TagTables& tables = Tables();
    if (!tables.nameToLayer.insert(std::make_pair(name, layer)).second && !name.empty())
        LogTagWarning("Default GameObject BitMask: " + name + " already registered");
    // An unnamed slot counts as free, so a layer registered with an empty name can still be named
    // later.
    if (!tables.layerNames[layer].empty())
        LogTagWarning("Default GameObject BitMask for name: " + name + " already registered");
    else
        tables.layerNames[layer] = name;
}

void RegisterDefaultTagsAndLayerMasks()
{
    TagTables& tables = Tables();
    // Clearing comes first because registration keeps existing entries; otherwise names from an
    // earlier load would survive and the defaults would log warnings.
    tables.nameToTag.clear();
    tables.tagToName.clear();
    tables.nameToLayer.clear();
    for (std::string& name : tables.layerNames)
        name.clear();

    RegisterTag(0, "Untagged");
    RegisterTag(1, "Respawn");
    RegisterTag(2, "Finish");
    RegisterTag(3, "EditorOnly");
    RegisterTag(5, "MainCamera");
    RegisterTag(7, "GameController");
    RegisterTag(6, "Player");

    // Layers 3, 5, 6 and 7 get no name here, so LayerToString returns an empty string for them.
    RegisterLayer(0, "Default");
    RegisterLayer(1, "TransparentFX");
    RegisterLayer(2, "Ignore Raycast");
    RegisterLayer(4, "Water");
}

// --- TagManager --------------------------------------------------------------------------------

TagManager::TagManager(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

std::vector<std::string> TagManager::CollectUserTags()
{
    const TagTables& tables = Tables();
    std::vector<std::string> tags;
    // Starting at 20000 skips the built-in tags. Only names are collected, and RegisterStored
    // numbers them by position, so user tags must run without gaps to keep their numbers.
    for (std::map<UInt32, std::string>::const_iterator it = tables.tagToName.lower_bound(kFirstUserTag);
         it != tables.tagToName.end() && it->first <= UInt32(kLastUserTag); ++it)
        tags.push_back(it->second);
    // A list that already ends in an empty name gets no second one, so repeated saving and loading
    // does not lengthen it.
    if (tags.empty() || !tags.back().empty())
        tags.push_back(std::string());
    return tags;
}

void TagManager::CollectLayerNames(std::string (&layers)[kNumLayers])
{
    const TagTables& tables = Tables();
    for (int i = 0; i < kNumLayers; ++i)
        layers[i] = tables.layerNames[i];
}

void TagManager::RegisterStored(const std::vector<std::string>& tags, const std::string (&layers)[kNumLayers])
{
    RegisterDefaultTagsAndLayerMasks();
    // More stored tags than the user range holds would run into numbers of no tag range.
    const size_t count = std::min(tags.size(), size_t(kLastUserTag - kFirstUserTag + 1));
    // Position gives the number: tags[0] becomes 20000 and tags[2] becomes 20002. Empty names are
    // registered too, which holds their place for the tags after them.
    for (size_t j = 0; j < count; ++j)
        RegisterTag(UInt32(kFirstUserTag + j), tags[j]);
    // The stored names of the built-in layers are not the project's to change.
    for (int i = kFirstUserLayer; i < kNumLayers; ++i)
        RegisterLayer(UInt32(i), layers[i]);
}

// The index is not checked, so callers must stay within 0 to 31. The names are built once and the
// pointers stay valid until static destruction.
const char* TagManager::LayerFieldName(int layer)
{
    static const LayerFieldNames names;
    return names.names[layer];
}

TagManager& GetTagManager() { return GetManagerFromContext<TagManager>(kTagManagerIndex); }
TagManager* GetTagManagerPtr() { return GetManagerPtrFromContext<TagManager>(kTagManagerIndex); }

IMPLEMENT_CLASS(TagManager)
IMPLEMENT_OBJECT_SERIALIZE(TagManager)
