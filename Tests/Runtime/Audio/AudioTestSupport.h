/*
 * Builds a small audio world for each test: a freshly filled class registry, an audio manager
 * whose output goes to memory, and makers for clips, sources, game objects and a time manager. A
 * test adjusts m_Settings first, then calls MakeManager or MakeAwakeManager, makes its objects and
 * reads the produced samples with TakeOutput. The makers note instance IDs, and TearDown destroys
 * by these lists, newest first, before the audio manager itself goes.
 */
#pragma once
#include "Common/LinkedClasses.h"
#include "Kits/Audio/AudioKitOutput.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// Gives the clip mono raw float samples at the rate and loads its sound.
inline void LoadRawFloatClip(AudioClip& clip, const std::vector<float>& samples, bool is3D = false, int rate = 44100)
{
    clip.SetType(FMOD_SOUND_TYPE_RAW);
    clip.SetFormat(FMOD_SOUND_FORMAT_PCMFLOAT);
    clip.Set3D(is3D);
    clip.SetRawLayout(1, rate);
    // The size is in bytes, so 100 samples give 400. Raw samples carry no header, which is why
    // type, format, channel count and rate are set before LoadSound.
    clip.SetAudioData(samples.data(), samples.size() * sizeof(float));
    EXPECT_TRUE(clip.LoadSound());
}

// The engine's classes and an audio manager at context index 3 over the kit's memory output
// (drivers as the test sets them before SetUpManager). Objects made by a test go after it.
class AudioTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Registration has to stand between the clearing and InitializeClasses, and the init
        // callbacks follow once the classes are in place.
        Object::ClearClassRegistry();
        RegisterLinkedClasses();
        Object::InitializeClasses();
        GameObject::InitializeMessageIdentifiers();
        Object::CallClassInitCallbacks();
        GameObject::BuildMessageHandlerTable();
        FMOD_Kit_ClearFailures();
        // These values are only stored here and reach the kit in MakeManager, so a test can still
        // change them until then.
        m_Settings.kind = FMOD_KitOutputKind::kMemory;
        m_Settings.framesPerUpdate = 1470;
    }

    void TearDown() override
    {
        // Looking each ID up again skips objects the test has already destroyed, where a stored
        // pointer would dangle.
        for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
            if (Object* object = PPtr<GameObject>::FromInstanceID(*it))
                DestroyObjectImmediateChecked(object);
        m_GameObjects.clear();
        if (m_Time != nullptr)
        {
            // The slot is emptied first so that the global table does not point at a freed
            // manager.
            GetGlobalManagerTable().m_Managers[kTimeManagerIndex] = nullptr;
            DestroySingleObject(m_Time);
            m_Time = nullptr;
        }
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (Object* object = Object::IDToPointerLocked(*it))
                DestroySingleObject(object);
        m_Objects.clear();
        // The audio manager goes after the clips and sources that were made under it.
        DestroyManager();
        FMOD_Kit_ClearFailures();
        // The kit's settings outlive the fixture, so the defaults are put back for the next test.
        FMOD_Kit_SetOutputSettings(FMOD_KitOutputSettings());
    }

    // A manager with the settings given, not yet awake.
    AudioManager& MakeManager()
    {
        FMOD_Kit_SetOutputSettings(m_Settings);
        // m_Manager holds a single manager, so call DestroyManager before making a second one.
        m_Manager = static_cast<AudioManager*>(Object::CreateByClassID(ClassID(AudioManager)));
        m_Manager->Reset();
        GetGlobalManagerTable().m_Managers[kAudioManagerIndex] = m_Manager;
        return *m_Manager;
    }

    AudioManager& MakeAwakeManager()
    {
        MakeManager().Awake(kDefaultAwakeFromLoad);
        return *m_Manager;
    }

    // A test may call this itself: m_Manager is null afterwards, so the call in TearDown returns
    // at once.
    void DestroyManager()
    {
        if (m_Manager == nullptr)
            return;
        GetGlobalManagerTable().m_Managers[kAudioManagerIndex] = nullptr;
        DestroySingleObject(m_Manager);
        m_Manager = nullptr;
    }

    template<class T>
    T& Make()
    {
        T* object = static_cast<T*>(Object::CreateByClassID(T::GetClassIDStatic()));
        object->Reset();
        m_Objects.push_back(object->GetInstanceID());
        return *object;
    }

    // A 2D clip of raw float samples at 44100 Hz, loaded.
    AudioClip& MakeClip(const std::vector<float>& samples, bool is3D = false, int rate = 44100)
    {
        AudioClip& clip = Make<AudioClip>();
        LoadRawFloatClip(clip, samples, is3D, rate);
        return clip;
    }

    // A clip made before its source is destroyed after it, since TearDown walks m_Objects
    // backwards.
    AudioSource& MakeSource(AudioClip* clip)
    {
        AudioSource& source = Make<AudioSource>();
        source.SetAudioClip(clip);
        return source;
    }

    // Call this only while a manager exists, because the samples come from its FMOD system.
    std::vector<float> TakeOutput() { return FMOD_Kit_TakeMemoryOutput(m_Manager->GetFMODSystem()); }

    // A game object with a Transform at the position, destroyed after the test.
    GameObject& MakeObject(const char* name, const Vector3f& position = Vector3f(0, 0, 0))
    {
        GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
        m_GameObjects.push_back(gameObject->GetInstanceID());
        gameObject->QueryComponent<Transform>()->SetPosition(position);
        return *gameObject;
    }

    // The component is not listed for TearDown, because it goes with its game object.
    template<class T>
    T& Add(GameObject& gameObject)
    {
        std::string error;
        Component* component = AddComponent(gameObject, T::GetClassIDStatic(), nullptr, &error);
        EXPECT_NE(component, nullptr) << error;
        return *static_cast<T*>(component);
    }

    // Kept in m_Time rather than m_Objects because its table slot must be cleared before it is
    // destroyed.
    TimeManager& MakeTime()
    {
        m_Time = static_cast<TimeManager*>(Object::CreateByClassID(ClassID(TimeManager)));
        GetGlobalManagerTable().m_Managers[kTimeManagerIndex] = m_Time;
        return *m_Time;
    }

    FMOD_KitOutputSettings m_Settings;
    AudioManager* m_Manager = nullptr;
    std::vector<int> m_Objects;
    std::vector<int> m_GameObjects;
    TimeManager* m_Time = nullptr;
};
