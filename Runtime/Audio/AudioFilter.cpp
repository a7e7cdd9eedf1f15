/*
 * Keeps one FMOD DSP in step with a filter component: it is made when first asked for, fed the
 * subclass's parameters through the virtual getters, and bypassed instead of destroyed on
 * disabling. Pushing parameters does nothing while there is no DSP, so values set early stay in
 * the subclass until a later push.
 */
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioManager.h"

AudioFilter::AudioFilter(BaseAllocator* allocator, ObjectCreationMode mode, FMOD_DSP_TYPE type)
    : Super(allocator, mode), m_Type(type)
{
}

AudioFilter::~AudioFilter()
{
    ReleaseDSP();
}

void AudioFilter::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    Update();
}

void AudioFilter::CreateDSP()
{
    if (m_DSP != nullptr)
        return;
    AudioManager* manager = GetAudioManagerPtr();
    FMOD::System* system = manager != nullptr ? manager->GetFMODSystem() : nullptr;
    if (system == nullptr)
        return;
    system->createDSPByType(m_Type, &m_DSP);
    if (m_DSP != nullptr)
        m_DSP->setBypass(!GetEnabled());
}

FMOD::DSP* AudioFilter::GetDSP()
{
    CreateDSP();
    return m_DSP;
}

void AudioFilter::ReleaseDSP()
{
    if (m_DSP == nullptr)
        return;
    m_DSP->release();
    m_DSP = nullptr;
}

void AudioFilter::AddToManager()
{
    CreateDSP();
    // Parameters go in before the bypass is lifted, so the filter is not heard with the DSP's
    // defaults.
    Update();
    if (m_DSP != nullptr)
        m_DSP->setBypass(false);
}

void AudioFilter::RemoveFromManager()
{
    if (m_DSP != nullptr)
        m_DSP->setBypass(true);
}

void AudioFilter::Update()
{
    if (m_DSP == nullptr)
        return;
    const int count = GetParameterCount();
    for (int i = 0; i < count; ++i)
    {
        float value = 0;
        if (GetParameter(i, value))
            m_DSP->setParameter(i, value);
    }
}

IMPLEMENT_CLASS(AudioFilter)
