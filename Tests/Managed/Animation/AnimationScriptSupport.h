/*
 * Sets up and tears down the objects the animation scripting tests share, with helpers to make
 * clips, add scripts and read what C# code logged. SetUp empties the managed log, builds the
 * object with its components, and only then gives the Animation its clip and fetches the state;
 * derived fixtures run it before their own setup. Handlers append to the log on the managed side,
 * and Log brings it back as lines to compare. Clips are not destroyed with the game object, so
 * whoever makes one destroys it afterwards.
 */
#pragma once
// The fixture of the animation scripting tests: a game object "Dancer" with an Animation
// playing the clip "dance" (x from 0 to 1 over 1 s, looping) and two receiving behaviours.
#include "Common/ManagedTestSupport.h"
#include "Runtime/Animation/ClipTestSupport.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

inline const char* const kNamespace = "TolvuAnimationEventTests";

// A clip of that name moving x from 0 to 1 over 1 s with flat ends, looping.
inline AnimationClip* NewPositionClip(const char* name)
{
    AnimationClip* clip = static_cast<AnimationClip*>(Object::CreateByClassID(ClassID(AnimationClip)));
    clip->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
    clip->SetName(name);
    clip->SetWrapMode(2);
    Vector3Curve curve;
    // Zero slopes at both keys give x = 3t² - 2t³, so x is 0.15625 at 0.25 s and 0.5 at 0.5 s.
    curve.curve.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(0, 0, 0)));
    curve.curve.AddKey(KeyframeTpl<Vector3f>(1.0f, Vector3f(1, 0, 0)));
    clip->GetPositionCurves().push_back(curve);
    return clip;
}

// Empty text gives no lines, and a final line break adds no empty one, so a silent run compares
// equal to an empty vector.
inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class AnimationScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Made only when the table has none yet. TearDown leaves it in place, so later tests find
        // and share it.
        if (!GetAnimationManagerPtr())
            GetGlobalManagerTable().m_Managers[kAnimationManagerIndex] =
                static_cast<GameManager*>(Object::CreateByClassID(ClassID(AnimationManager)));
        // The log is static managed data and would still hold the lines of an earlier test.
        CallStaticMethod(ScriptAssemblyClass(kNamespace, "Probes"), "ClearLog", 0, nullptr);
        m_GameObject = CreateGameObject("Dancer", "Transform", nullptr);
        std::string error;
        m_Animation = static_cast<Animation*>(AddComponent(*m_GameObject, ClassID(Animation), nullptr, &error));
        ASSERT_NE(m_Animation, nullptr) << error;
        // The order of these two calls is the component order in which events reach the receivers.
        m_First = AddScript("EventReceiver");
        m_Second = AddScript("SecondReceiver");
        m_Clip = NewPositionClip("dance");
        m_Animation->SetClips({PPtr<AnimationClip>(m_Clip)});
        m_State = m_Animation->GetState("dance");
        ASSERT_NE(m_State, nullptr);
    }
    void TearDown() override
    {
        // A test that destroys the object itself sets the pointer to null.
        if (m_GameObject)
            DestroyObjectImmediateChecked(m_GameObject);
        // Last, since the Animation refers to the clip until it is gone.
        DestroySingleObject(m_Clip);
    }

    MonoBehaviour* AddScript(const char* className)
    {
        std::string error;
        Component* component =
            AddComponent(*m_GameObject, ClassID(MonoBehaviour), ScriptAssemblyScript(kNamespace, className), &error);
        EXPECT_NE(component, nullptr) << error;
        return static_cast<MonoBehaviour*>(component);
    }

    // What the receivers heard, one line each.
    static std::vector<std::string> Log()
    {
        return Lines(ManagedText(CallStaticMethod(ScriptAssemblyClass(kNamespace, "Probes"), "Log", 0, nullptr)));
    }

    GameObject* m_GameObject = nullptr;
    Animation* m_Animation = nullptr;
    MonoBehaviour* m_First = nullptr;
    MonoBehaviour* m_Second = nullptr;
    AnimationClip* m_Clip = nullptr;
    AnimationState* m_State = nullptr;
};
