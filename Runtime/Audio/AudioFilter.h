#pragma once
#include "Kits/Audio/AudioKit.h"
#include "Runtime/GameCode/Behaviour.h"

// Base of the six filter components. Each owns one DSP of the kit, made on first need and
// placed by the source on its game object (the source's wet group) or by the listener there
// (the effects group); a disabled filter stays in its chain, bypassed. Filters never join
// the behaviour managers: their update pushes their parameters, at the moments it is called.
class AudioFilter : public Behaviour
{
    REGISTER_DERIVED_ABSTRACT_CLASS(AudioFilter, Behaviour)
public:
    AudioFilter(BaseAllocator* allocator, ObjectCreationMode mode, FMOD_DSP_TYPE type);
    ~AudioFilter() override;

    void Awake(int awakeMode) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    // Pushes every parameter to the DSP, in index order; nothing without one.
    void Update() override;

    // Creates the DSP when missing (bypassed while the filter is disabled).
    void CreateDSP();
    FMOD::DSP* GetDSP();
    FMOD::DSP* GetDSPIfAny() const { return m_DSP; }
    void ReleaseDSP();
    FMOD_DSP_TYPE GetDSPType() const { return m_Type; }

    // The class's parameters by DSP index: one past the highest index, and the value of an
    // index the class has.
    virtual int GetParameterCount() const = 0;
    virtual bool GetParameter(int index, float& value) const = 0;

private:
    FMOD_DSP_TYPE m_Type;
    FMOD::DSP* m_DSP = nullptr;
};

// The filters of a game object, in component order.
template<class Visit>
void ForEachAudioFilter(GameObject& gameObject, Visit visit)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component& component = gameObject.GetComponentAtIndex(i);
        if (::IsDerivedFromClassID(&component, ClassID(AudioFilter)))
            visit(static_cast<AudioFilter&>(component));
    }
}
