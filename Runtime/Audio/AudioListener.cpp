#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Input/TimeManager.h"

#include <cmath>

AudioListener::AudioListener(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode), m_Node(this)
{
}

AudioListener::~AudioListener()
{
    m_Node.RemoveFromList();
}

void AudioListener::AddToManager()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AddListener(*this);
    if (Transform* transform = QueryComponent<Transform>())
        m_LastPosition = transform->GetPosition();
}

void AudioListener::RemoveFromManager()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveListener(*this);
    else
        m_Node.RemoveFromList();
}

void AudioListener::Update()
{
    if (m_VelocityUpdateMode == 0)
        m_VelocityUpdateMode = AudioManager::GetAutomaticUpdateMode(GetGameObjectPtr());
    if (m_VelocityUpdateMode == 2)
        DoUpdate();
}

void AudioListener::FixedUpdate()
{
    if (m_VelocityUpdateMode == 0)
        m_VelocityUpdateMode = AudioManager::GetAutomaticUpdateMode(GetGameObjectPtr());
    if (m_VelocityUpdateMode == 1)
        DoUpdate();
}

void AudioListener::DoUpdate()
{
    Transform* transform = QueryComponent<Transform>();
    AudioManager* manager = GetAudioManagerPtr();
    if (transform == nullptr || manager == nullptr)
        return;
    const Vector3f position = transform->GetPosition();
    Vector3f velocity;
    if (Rigidbody* body = QueryComponent<Rigidbody>())
        velocity = body->GetVelocity();
    else
    {
        const TimeManager* time = GetTimeManagerPtr();
        velocity = (position - m_LastPosition) * (time != nullptr ? time->GetInvDeltaTime() : 0.0f);
    }
    const Quaternionf rotation = transform->GetRotation();
    Vector3f forward = RotateVectorByQuat(rotation, Vector3f(0, 0, 1));
    Vector3f up = RotateVectorByQuat(rotation, Vector3f(0, 1, 0));
    // Unit vectors, or (0, 0, 0) where a scaled-away rotation leaves nothing to normalise.
    auto unit = [](const Vector3f& v) {
        const float length = Magnitude(v);
        return length > 1e-6f && std::isfinite(length) ? v / length : Vector3f(0, 0, 0);
    };
    forward = unit(forward);
    up = unit(up);
    manager->SetListenerAttributes(position, velocity, forward, up);
    m_LastPosition = position;
}

IMPLEMENT_CLASS(AudioListener)
