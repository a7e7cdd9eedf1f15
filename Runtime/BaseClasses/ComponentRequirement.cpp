/*
 * Answers which classes a component needs beside it and whether a class may repeat, from two
 * tables built out of the names below. The first query triggers the build, which turns names into
 * class IDs and spreads each requirement over the derived classes. Both steps ask the class
 * registry, so classes must be registered before that query; ClearComponentRequirements makes the
 * next one start over.
 */
#include "Runtime/BaseClasses/ComponentRequirement.h"
#include "Runtime/BaseClasses/BaseObject.h"

#include <algorithm>
#include <map>

namespace
{
struct ComponentRequirementTables
{
    std::map<int, std::vector<SInt32>> required;
    std::map<int, bool> allowsMultiple;
    bool built = false;
};

ComponentRequirementTables& Tables()
{
    // Never destroyed: queries may run while other statics go away.
    static ComponentRequirementTables* tables = new ComponentRequirementTables();
    return *tables;
}

// Rows are not chained: the one for Joint records Rigidbody alone, not the Transform that
// Rigidbody itself needs.
const char* const kRequirements[][2] = {
    {"Renderer", "Transform"},
    {"MeshFilter", "Transform"},
    {"ParticleAnimator", "Transform"},
    {"EllipsoidParticleEmitter", "Transform"},
    {"WorldParticleCollider", "Transform"},
    {"Camera", "Transform"},
    {"Light", "Transform"},
    {"Rigidbody", "Transform"},
    {"GUIElement", "Transform"},
    {"AudioSource", "Transform"},
    {"AudioListener", "Transform"},
    {"AudioReverbZone", "Transform"},
    {"AudioLowPassFilter", "AudioBehaviour"},
    {"AudioEchoFilter", "AudioBehaviour"},
    {"AudioDistortionFilter", "AudioBehaviour"},
    {"AudioReverbFilter", "AudioBehaviour"},
    {"AudioHighPassFilter", "AudioBehaviour"},
    {"AudioChorusFilter", "AudioBehaviour"},
    {"TextMesh", "Transform"},
    {"Collider", "Transform"},
    {"Joint", "Rigidbody"},
    {"RenderLayer", "Camera"},
    {"ConstantForce", "Rigidbody"},
    {"Halo", "Transform"},
};

const char* const kAllowMultiple[] = {"HingeJoint", "FixedJoint", "CharacterJoint", "ConfigurableJoint",
                                      "AudioSource", "Skybox", "MonoBehaviour", "NetworkView"};

void InsertSorted(std::vector<SInt32>& set, SInt32 classID)
{
    // Adding 6 to {4, 9} stops at 9 and inserts before it; adding 6 again stops at the 6 and
    // changes nothing.
    std::vector<SInt32>::iterator at = std::lower_bound(set.begin(), set.end(), classID);
    if (at == set.end() || *at != classID)
        set.insert(at, classID);
}
}

void InitializeComponentRequirements()
{
    ComponentRequirementTables& tables = Tables();
    if (tables.built)
        return;
    tables.built = true;
    // Drops rows added through AddComponentRequirement before the first build; rows added
    // afterwards last until the tables are cleared.
    tables.required.clear();
    tables.allowsMultiple.clear();

    for (const auto& pair : kRequirements)
        AddComponentRequirement(pair[0], pair[1]);
    for (const char* name : kAllowMultiple)
        tables.allowsMultiple[Object::StringToClassID(name)] = true;
}

void ClearComponentRequirements()
{
    ComponentRequirementTables& tables = Tables();
    tables.required.clear();
    tables.allowsMultiple.clear();
    tables.built = false;
}

void AddComponentRequirement(const std::string& requiringClass, const std::string& requiredClass)
{
    const int requiring = Object::StringToClassID(requiringClass);
    const int required = Object::StringToClassID(requiredClass);
    // A class left out of the build (a tool's reduced registry) neither requires nor is required.
    if (requiring < 0 || required < 0)
        return;
    std::vector<int> derived;
    Object::FindAllDerivedClasses(requiring, derived, false);
    std::map<int, std::vector<SInt32>>& table = Tables().required;
    for (int classID : derived)
        InsertSorted(table[classID], required);
    InsertSorted(table[requiring], required);
}

const std::vector<SInt32>& FindRequiredComponentClasses(int classID)
{
    InitializeComponentRequirements();
    // Indexing adds an empty entry for an unknown class, so there is a vector to refer to in that
    // case too. Map entries keep their place as others are added, so the reference lasts until the
    // tables are cleared.
    return Tables().required[classID];
}

bool DoesComponentAllowMultiple(int classID)
{
    InitializeComponentRequirements();
    // A class not in the table gets a new entry, which starts as false.
    return Tables().allowsMultiple[classID];
}
