/*
 * Checks the two lookups that depend on the class registry: which component classes a class
 * requires, and which classes may be on one game object several times. Requirements declared for a
 * base reach its derived classes, while permission for several is given to exact classes. Both
 * follow the registry, so when a test swaps the registered classes the answers change with it.
 */
#include "ObjectTestUtility.h"

#include "Runtime/BaseClasses/ComponentRequirement.h"
#include "Runtime/Graphics/Transform/Transform.h"

#include <algorithm>

namespace
{
bool Requires(int classID, int requiredID)
{
    const std::vector<SInt32>& required = FindRequiredComponentClasses(classID);
    return std::find(required.begin(), required.end(), requiredID) != required.end();
}
}

TEST_F(RegisteredClassesTest, RequirementsReachEveryDerivedClass)
{
    std::vector<int> renderers;
    Object::FindAllDerivedClasses(ClassID(Renderer), renderers, false);
    // Guards the loop below, which would pass without checking a single class if the list were
    // empty.
    ASSERT_GE(renderers.size(), 5u);
    for (int classID : renderers)
        EXPECT_EQ(FindRequiredComponentClasses(classID), std::vector<SInt32>{ClassID(Transform)})
            << Object::ClassIDToString(classID);

    const std::pair<const char*, const char*> cases[] = {
        {"MeshRenderer", "Transform"},      {"SkinnedMeshRenderer", "Transform"}, {"BoxCollider", "Transform"},
        {"CharacterController", "Transform"}, {"HingeJoint", "Rigidbody"},      {"GUILayer", "Camera"},
        {"AudioEchoFilter", "AudioBehaviour"}, {"GUIText", "Transform"},         {"ConstantForce", "Rigidbody"},
    };
    for (const auto& [requiring, required] : cases)
        EXPECT_TRUE(Requires(Object::StringToClassID(requiring), Object::StringToClassID(required)))
            << requiring << " needs " << required;

    // Sorted and without duplicates.
    for (int classID : {ClassID(HingeJoint), ClassID(GUILayer), ClassID(MeshRenderer)})
    {
        const std::vector<SInt32>& set = FindRequiredComponentClasses(classID);
        EXPECT_TRUE(std::is_sorted(set.begin(), set.end()));
        // In a sorted set equal IDs are neighbours, so no equal neighbours means no duplicates.
        EXPECT_EQ(std::adjacent_find(set.begin(), set.end()), set.end());
    }
    EXPECT_TRUE(FindRequiredComponentClasses(ClassID(Transform)).empty());
    EXPECT_TRUE(FindRequiredComponentClasses(ClassID(MonoBehaviour)).empty());
    EXPECT_TRUE(FindRequiredComponentClasses(199).empty());
}

TEST_F(RegisteredClassesTest, OnlyTheListedExactClassesAllowSeveral)
{
    for (const char* name : {"HingeJoint", "FixedJoint", "CharacterJoint", "ConfigurableJoint", "AudioSource", "Skybox",
                             "MonoBehaviour", "NetworkView"})
        EXPECT_TRUE(DoesComponentAllowMultiple(Object::StringToClassID(name))) << name;
    // Joint and AudioBehaviour are refused although HingeJoint and AudioSource, derived from them,
    // are allowed: the answer isn't passed up or down the class tree.
    for (const char* name : {"BoxCollider", "Joint", "SpringJoint", "AudioBehaviour", "Transform", "Behaviour"})
        EXPECT_FALSE(DoesComponentAllowMultiple(Object::StringToClassID(name))) << name;
    EXPECT_FALSE(DoesComponentAllowMultiple(199));
}

TEST_F(RegisteredClassesTest, TheTablesAreBuiltAgainForANewRegistry)
{
    // Asking before the switch makes sure the tables exist for the full registry, so the empty
    // answers below show that they were replaced.
    ASSERT_TRUE(Requires(ClassID(HingeJoint), ClassID(Rigidbody)));
    // A registry without the joints: the pairs naming them are left out.
    Object::ClearClassRegistry();
    RegisterClassIDCallbacks(ClassID(Object), &Object::RegisterObjectClass, nullptr, nullptr);
    RegisterClassIDCallbacks(ClassID(Transform), &Transform::RegisterClass, nullptr, nullptr);
    Object::InitializeClasses();
    EXPECT_TRUE(FindRequiredComponentClasses(ClassID(HingeJoint)).empty());
    EXPECT_FALSE(DoesComponentAllowMultiple(ClassID(HingeJoint)));
    // Registering the engine's classes again brings the requirement back without any further call.
    RegisterEngineClasses();
    EXPECT_TRUE(Requires(ClassID(HingeJoint), ClassID(Rigidbody)));
}
