#pragma once
#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/LinkedList.h"

// The ear of the scene: gives the kit its position, velocity and orientation each step, and
// carries the filters on its game object for everything heard through the effects group.
class AudioListener : public AudioBehaviour
{
    REGISTER_DERIVED_CLASS(AudioListener, AudioBehaviour)
public:
    AudioListener(BaseAllocator* allocator, ObjectCreationMode mode);
    ~AudioListener() override;

    static void InitializeClass();
    static void CleanupClass() {}

    void Update() override;
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Moves the game object's filters into the effects group, in component order.
    void ApplyFilters();
    // The sound system is closing: the filters' DSPs go.
    void ReleaseFilters();
    void UpdateListenerAttributes();

    const Vector3f& GetLastPosition() const { return m_LastPosition; }
    int GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }
    void SetVelocityUpdateMode(int mode) { m_VelocityUpdateMode = mode; }
    ListNode<AudioListener>& GetNode() { return m_Node; }

private:
    void DidAddComponent() { ApplyFilters(); }

    int m_VelocityUpdateMode = 0;
    Vector3f m_LastPosition = Vector3f(0, 0, 0);
    ListNode<AudioListener> m_Node;
};
