/*
 * Moves the kit's listener with the game object and hangs that object's filters on the effects
 * group. The manager calls both Update and FixedUpdate on each linked listener, and the velocity
 * mode lets at most one of them through, so the displacement since m_LastPosition spans one kind
 * of step.
 */
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Input/TimeManager.h"

#include <cmath>

AudioListener::AudioListener(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode), m_Node(this)
{
}

AudioListener::~AudioListener()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveListener(*this);
    // Also unlinks when no manager is left to do it.
    m_Node.RemoveFromList();
}

void AudioListener::InitializeClass()
{
    // A filter added while the listener is on the object reaches the effects group through this
    // message.
    REGISTER_MESSAGE_VOID(AudioListener, kDidAddComponent, DidAddComponent);
}

void AudioListener::AddToManager()
{
    // Seeds the position, so the first velocity is not the jump from the origin or from where the
    // listener was last enabled.
    if (Transform* transform = QueryComponent<Transform>())
        m_LastPosition = transform->GetPosition();
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AddListener(*this);
    ApplyFilters();
}

void AudioListener::RemoveFromManager()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveListener(*this);
    else
        m_Node.RemoveFromList();
}

void AudioListener::ApplyFilters()
{
    AudioManager* manager = GetAudioManagerPtr();
    GameObject* gameObject = GetGameObjectPtr();
    if (manager == nullptr || manager->GetEffectsGroup() == nullptr || gameObject == nullptr)
        return;
    ForEachAudioFilter(*gameObject, [&](AudioFilter& filter) {
        if (FMOD::DSP* dsp = filter.GetDSP())
        {
            // Taken out of its current chain first, so applying the filters again moves each DSP
            // and does not add it twice.
            dsp->remove();
            manager->GetEffectsGroup()->addDSP(dsp);
        }
    });
}

void AudioListener::ReleaseFilters()
{
    if (GameObject* gameObject = GetGameObjectPtr())
        ForEachAudioFilter(*gameObject, [](AudioFilter& filter) { filter.ReleaseDSP(); });
}

void AudioListener::Update()
{
    // Resolved once and kept: 1 with a Rigidbody on the object or above it, else 2, until the mode
    // is set to 0 again.
    if (m_VelocityUpdateMode == 0)
        m_VelocityUpdateMode = AudioManager::GetAutomaticUpdateMode(GetGameObjectPtr());
    if (m_VelocityUpdateMode == 2)
        UpdateListenerAttributes();
}

void AudioListener::FixedUpdate()
{
    if (m_VelocityUpdateMode == 0)
        m_VelocityUpdateMode = AudioManager::GetAutomaticUpdateMode(GetGameObjectPtr());
    if (m_VelocityUpdateMode == 1)
        UpdateListenerAttributes();
}

void AudioListener::UpdateListenerAttributes()
{
    Transform* transform = QueryComponent<Transform>();
    AudioManager* manager = GetAudioManagerPtr();
    if (transform == nullptr || manager == nullptr)
        return;
    const Vector3f position = transform->GetPosition();
    // The displacement over the step, with or without a body.
    const TimeManager* time = GetTimeManagerPtr();
    // Moving 0.5 units with an inverse step of 50 gives 25 units a second.
    const Vector3f velocity = (position - m_LastPosition) * (time != nullptr ? time->GetInvDeltaTime() : 0.0f);
    // Unit vectors, or (0, 0, 0) where a scale of zero leaves nothing to normalise.
    auto unit = [](const Vector3f& v) {
        const float length = Magnitude(v);
        return length > 0.00001f && std::isfinite(length) ? v / length : Vector3f(0, 0, 0);
    };
    const Vector3f forward = unit(transform->TransformDirection(Vector3f(0, 0, 1)));
    const Vector3f up = unit(transform->TransformDirection(Vector3f(0, 1, 0)));
    manager->SetListenerAttributes(position, velocity, forward, up);
    m_LastPosition = position;
}

IMPLEMENT_CLASS_HAS_INIT(AudioListener)
