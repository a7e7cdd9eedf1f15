/*
 * Declares the reverb zone component, which owns one reverb object of the kit and sits in the
 * audio manager's zone list while enabled. The stored fields are the source of truth: the setters
 * clamp them and ApplyProperties sends the result, so the kit's object can be released and made
 * again from them. The preset number decides whether the parameters come from the shared table or
 * from the fields.
 */
#pragma once
#include "Kits/Audio/AudioKit.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Serialize/SerializeMacros.h"
#include "Runtime/Utilities/LinkedList.h"

// Places a 3D reverb of the kit in space: full inside the minimum distance, fading out to
// the maximum. Its settings are one of the 27 presets or, from 27 on, the zone's own.
class AudioReverbZone : public Behaviour
{
    REGISTER_DERIVED_CLASS(AudioReverbZone, Behaviour)
    DECLARE_OBJECT_SERIALIZE(AudioReverbZone)
public:
    AudioReverbZone(BaseAllocator* allocator, ObjectCreationMode mode);
    // Releases the kit's reverb and unlinks the node.
    ~AudioReverbZone() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Reloads the preset's values over the loaded ones and passes them on if the reverb already
    // exists.
    void Awake(int awakeMode) override;
    void Reset() override;
    // Only corrects the fields; the reverb is not touched here.
    void CheckConsistency() override;
    // Makes the reverb on first use, which needs the manager's sound system; without one the zone
    // is listed but silent.
    void AddToManager() override;
    // Leaves the reverb inactive but allocated; the destructor gives it back.
    void RemoveFromManager() override;
    // Each frame: the reverb follows the zone's position.
    void Update() override;

    // May be called repeatedly: an existing reverb is activated and updated, not replaced.
    void CreateReverb();
    // Harmless without a reverb, and leaves the pointer null for a later CreateReverb.
    void ReleaseReverb();
    // The zone keeps ownership; null before creation, after a release or when creation failed.
    FMOD::Reverb* GetFMODReverb() const { return m_FMODReverb; }
    // The record for a preset: the table's for 0 to 26, else preset 0's with the own fields.
    FMOD_REVERB_PROPERTIES BuildReverbProperties(int preset) const;
    // Copies the current preset's record into the fields without clamping and without touching the
    // reverb.
    void LoadPresetValues();
    // Sends position, distances and properties; without a transform the reverb is placed at the
    // origin.
    void ApplyProperties();
    // Keeps 0 <= minimum <= maximum and each parameter in its range.
    void VerifyValues();

    int GetReverbPreset() const { return m_ReverbPreset; }
    // A new preset changes the fields at once; the reverb gets them at the next application.
    void SetReverbPreset(int preset);
    float GetMinDistance() const { return m_MinDistance; }
    // May raise the maximum distance as well, so that it never falls below the minimum.
    void SetMinDistance(float distance);
    float GetMaxDistance() const { return m_MaxDistance; }
    // A value below the minimum distance becomes the minimum.
    void SetMaxDistance(float distance);

    // Each parameter setter stores, clamps into the range and applies.
    int GetRoom() const { return m_Room; }
    void SetRoom(int value);
    int GetRoomHF() const { return m_RoomHF; }
    void SetRoomHF(int value);
    int GetRoomLF() const { return m_RoomLF; }
    void SetRoomLF(int value);
    float GetDecayTime() const { return m_DecayTime; }
    void SetDecayTime(float value);
    float GetDecayHFRatio() const { return m_DecayHFRatio; }
    void SetDecayHFRatio(float value);
    int GetReflections() const { return m_Reflections; }
    void SetReflections(int value);
    float GetReflectionsDelay() const { return m_ReflectionsDelay; }
    void SetReflectionsDelay(float value);
    int GetReverb() const { return m_Reverb; }
    void SetReverb(int value);
    float GetReverbDelay() const { return m_ReverbDelay; }
    void SetReverbDelay(float value);
    float GetHFReference() const { return m_HFReference; }
    void SetHFReference(float value);
    float GetLFReference() const { return m_LFReference; }
    void SetLFReference(float value);
    float GetRoomRolloffFactor() const { return m_RoomRolloffFactor; }
    void SetRoomRolloffFactor(float value);
    float GetDiffusion() const { return m_Diffusion; }
    void SetDiffusion(float value);
    float GetDensity() const { return m_Density; }
    void SetDensity(float value);

    ListNode<AudioReverbZone>& GetNode() { return m_Node; }

private:
    // The common end of the setters: clamp the fields, then send them.
    void Changed();

    float m_MinDistance;
    float m_MaxDistance;
    // 0 to 26 selects a table row; any other number means the fields below are used.
    int m_ReverbPreset;
    int m_Room;
    int m_RoomHF;
    float m_DecayTime;
    float m_DecayHFRatio;
    int m_Reflections;
    float m_ReflectionsDelay;
    int m_Reverb;
    float m_ReverbDelay;
    float m_HFReference;
    float m_RoomRolloffFactor;
    float m_Diffusion;
    float m_Density;
    float m_LFReference;
    int m_RoomLF;

    // Owned by the zone and null until CreateReverb succeeds, so each use tests it first.
    FMOD::Reverb* m_FMODReverb = nullptr;
    // Links the zone into the manager's list without an allocation; it must be unlinked before the
    // zone is destroyed.
    ListNode<AudioReverbZone> m_Node;
};

template<class TransferFunction>
void AudioReverbZone::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The strings name the values in the stored data and have to stay as they are when a field is
    // renamed.
    transfer.Transfer(m_MinDistance, "m_MinDistance");
    transfer.Transfer(m_MaxDistance, "m_MaxDistance");
    transfer.Transfer(m_ReverbPreset, "m_ReverbPreset");
    // The parameters are stored for every preset, but Awake replaces them when the preset is in
    // the table.
    transfer.Transfer(m_Room, "m_Room");
    transfer.Transfer(m_RoomHF, "m_RoomHF");
    transfer.Transfer(m_DecayTime, "m_DecayTime");
    transfer.Transfer(m_DecayHFRatio, "m_DecayHFRatio");
    transfer.Transfer(m_Reflections, "m_Reflections");
    transfer.Transfer(m_ReflectionsDelay, "m_ReflectionsDelay");
    transfer.Transfer(m_Reverb, "m_Reverb");
    transfer.Transfer(m_ReverbDelay, "m_ReverbDelay");
    transfer.Transfer(m_HFReference, "m_HFReference");
    transfer.Transfer(m_RoomRolloffFactor, "m_RoomRolloffFactor");
    transfer.Transfer(m_Diffusion, "m_Diffusion");
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_LFReference, "m_LFReference");
    transfer.Transfer(m_RoomLF, "m_RoomLF");
}
