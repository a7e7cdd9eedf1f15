/*
 * Makes DSP units and reverbs, keeps their settings and runs them over mixed audio. A unit starts
 * unattached, joins one group's chain through addDSP, and RunChain then processes that group's
 * buffer in place. Reverbs belong to the system instead, and RunReverbs applies them to the mix by
 * the listener's distance. Settings change under the system's lock, which mixing also runs under,
 * and release unhooks an object from the system's lists before deleting it, so the mixer cannot
 * reach a freed one.
 */
#include "Kits/Audio/KitInternal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

using namespace audiokit;

namespace
{
// Guards gParameterTrace alone. The trace is shared by the units of all systems, so no single
// system's lock would do.
std::mutex gParameterTraceLock;
std::vector<FMOD_KitParameterCall> gParameterTrace;

// An unchecked downcast: the object must be one this kit made. Null stays null, which addDSP
// relies on.
KitDSP* D(FMOD::DSP* dsp) { return static_cast<KitDSP*>(dsp); }
KitReverb* R(FMOD::Reverb* reverb) { return static_cast<KitReverb*>(reverb); }

// Converts the interface's properties into what Reverberator::Configure takes, turning the integer
// levels into floats. Fields with no counterpart here, such as echoTime, do not reach the
// reverberator.
ReverbSettings SettingsOf(const FMOD_REVERB_PROPERTIES& p)
{
    ReverbSettings s;
    s.dryLevel = 0;
    s.room = float(p.room);
    s.roomHF = float(p.roomHF);
    s.roomLF = float(p.roomLF);
    s.decayTime = p.decayTime;
    s.decayHFRatio = p.decayHFRatio;
    s.reflections = float(p.reflections);
    s.reflectionsDelay = p.reflectionsDelay;
    s.reverb = float(p.reverb);
    s.reverbDelay = p.reverbDelay;
    s.hfReference = p.hfReference;
    s.lfReference = p.lfReference;
    s.roomRolloff = p.roomRolloffFactor;
    s.diffusion = p.diffusion;
    s.density = p.density;
    return s;
}

// Also checks fields that SettingsOf leaves out, so a NaN in echoTime alone makes setProperties
// refuse the whole set.
bool Finite(const FMOD_REVERB_PROPERTIES& p)
{
    const float values[] = {p.environmentSize, p.environmentDiffusion, p.decayTime, p.decayHFRatio, p.decayLFRatio,
                            p.reflectionsDelay, p.reverbDelay, p.echoTime, p.echoDepth, p.modulationTime,
                            p.modulationDepth, p.airAbsorptionHF, p.hfReference, p.lfReference, p.roomRolloffFactor,
                            p.diffusion, p.density};
    return std::all_of(std::begin(values), std::end(values), [](float v) { return std::isfinite(v); });
}
}

std::vector<FMOD_KitParameterCall> FMOD_Kit_TakeParameterTrace()
{
    std::lock_guard<std::mutex> guard(gParameterTraceLock);
    std::vector<FMOD_KitParameterCall> trace;
    // Swapping empties the shared trace under the lock without copying it, which also gives
    // setParameter its full room for new entries again.
    trace.swap(gParameterTrace);
    return trace;
}

// Safe to call on an unattached unit, where it does nothing. The caller holds the system's lock.
// The unit itself stays alive and in the system's list.
void KitSystem::DetachDSP(KitDSP* dsp)
{
    if (dsp->group == nullptr)
        return;
    auto& chain = dsp->group->dsps;
    // The remaining units keep their order, which is the order RunChain applies them in.
    chain.erase(std::remove(chain.begin(), chain.end(), dsp), chain.end());
    dsp->group = nullptr;
}

// Each unit works on the output of the one before it. A bypassed unit is not called at all, so its
// internal state stands still meanwhile.
void KitSystem::RunChain(KitGroup& group, int frames)
{
    for (KitDSP* dsp : group.dsps)
        if (!dsp->bypass)
        {
            dsp->processor->Process(group.buffer.data(), frames);
            // Set even if nothing was mixed in this block, since a unit may still put out sound
            // from silent input. With no unit run, the flag stays as it was.
            group.touched = true;
        }
}

// Frames must not exceed 1024, as reverbInput holds that many stereo frames and is not resized
// here.
void KitSystem::RunReverbs(float* mix, int frames)
{
    bool copied = false;
    for (KitReverb* reverb : reverbs)
    {
        if (!reverb->active)
            continue;
        const float dx = listenerPosition.x - reverb->position.x, dy = listenerPosition.y - reverb->position.y,
                    dz = listenerPosition.z - reverb->position.z;
        const float r = std::sqrt(dx * dx + dy * dy + dz * dz);
        float weight;
        // Full weight inside minDistance, none from maxDistance on, linear between: with 10 and
        // 30, a listener at 15 gives 1 - 5 / 20 = 0.75. Equal distances are settled by the first
        // two branches, so the division never sees zero.
        if (r <= reverb->minDistance)
            weight = 1;
        else if (r >= reverb->maxDistance)
            weight = 0;
        else
            weight = 1 - (r - reverb->minDistance) / (reverb->maxDistance - reverb->minDistance);
        // Written as a negation so that a NaN weight is skipped along with zero.
        if (!(weight > 0))
            continue;
        // The mix is copied once, before the first audible reverb writes to it, so that later
        // reverbs read the same input and do not process an earlier one's output. With no audible
        // reverb the copy is saved.
        if (!copied)
        {
            std::copy(mix, mix + 2 * frames, reverbInput.begin());
            copied = true;
        }
        reverb->reverberator.Process(reverbInput.data(), mix, frames, weight);
    }
}

namespace FMOD
{
FMOD_RESULT System::createDSPByType(FMOD_DSP_TYPE type, DSP** dsp)
{
    if (FMOD_RESULT r = Enter("System::createDSPByType"))
        return r;
    if (dsp == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *dsp = nullptr;
    KitSystem* self = static_cast<KitSystem*>(this);
    std::lock_guard<KitLock> guard(self->lock);
    if (!self->initialized)
        return FMOD_ERR_UNINITIALIZED;
    // Made before the KitDSP is allocated, so an unsupported type returns with nothing to clean
    // up.
    std::unique_ptr<Processor> processor = MakeProcessor(type);
    if (processor == nullptr)
        return FMOD_ERR_UNSUPPORTED;
    KitDSP* made = new KitDSP();
    made->system = self;
    made->type = type;
    // Configure reads the values by index, so the full set of initial values has to be in place
    // before it runs.
    for (const DSPParameter& parameter : ParametersOf(type))
        made->values.push_back(parameter.initial);
    made->processor = std::move(processor);
    made->processor->Configure(made->values.data(), self->sampleRate);
    // The system's list holds a plain pointer; DSP::release takes it out and deletes the unit.
    self->dsps.push_back(made);
    *dsp = made;
    return FMOD_OK;
}

FMOD_RESULT System::createReverb(Reverb** reverb)
{
    if (FMOD_RESULT r = Enter("System::createReverb"))
        return r;
    if (reverb == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *reverb = nullptr;
    KitSystem* self = static_cast<KitSystem*>(this);
    std::lock_guard<KitLock> guard(self->lock);
    if (!self->initialized)
        return FMOD_ERR_UNINITIALIZED;
    // A new reverb is inactive with both distances 0, so it needs setActive, and normally
    // set3DAttributes, before it is heard.
    KitReverb* made = new KitReverb();
    made->system = self;
    // KitReverb gives its properties no initial value, so they are zeroed here and the fields not
    // set below stay 0.
    std::memset(&made->properties, 0, sizeof(made->properties));
    made->properties.room = -10000;
    made->properties.decayTime = 1;
    made->properties.decayHFRatio = 1;
    made->properties.hfReference = 5000;
    made->properties.lfReference = 250;
    made->reverberator.Configure(SettingsOf(made->properties), self->sampleRate);
    self->reverbs.push_back(made);
    *reverb = made;
    return FMOD_OK;
}

FMOD_RESULT DSP::release()
{
    KitDSP* self = D(this);
    // Read before the delete: the lock lives in the system, so the guard can still release it once
    // self is gone.
    KitSystem* system = self->system;
    std::lock_guard<KitLock> guard(system->lock);
    system->DetachDSP(self);
    system->dsps.erase(std::remove(system->dsps.begin(), system->dsps.end(), self), system->dsps.end());
    delete self;
    return FMOD_OK;
}

// Takes the unit out of its chain but keeps it alive, so it can be added to a group again.
FMOD_RESULT DSP::remove()
{
    if (FMOD_RESULT r = Enter("DSP::remove"))
        return r;
    KitDSP* self = D(this);
    std::lock_guard<KitLock> guard(self->system->lock);
    self->system->DetachDSP(self);
    return FMOD_OK;
}

FMOD_RESULT DSP::setParameter(int index, float value)
{
    KitDSP* self = D(this);
    {
        // Recorded ahead of the checks, so refused calls appear too, with the value as passed and
        // not as clamped. At 100000 entries further calls go unrecorded until the trace is taken.
        // The scope frees this lock before the system's lock is taken.
        std::lock_guard<std::mutex> guard(gParameterTraceLock);
        if (gParameterTrace.size() < 100000)
            gParameterTrace.push_back({this, index, value});
    }
    const std::vector<DSPParameter>& parameters = ParametersOf(self->type);
    // NaN has to be refused here, because the clamp below would let it through.
    if (index < 0 || size_t(index) >= parameters.size() || !std::isfinite(value))
        return FMOD_ERR_INVALID_PARAM;
    const DSPParameter& parameter = parameters[size_t(index)];
    std::lock_guard<KitLock> guard(self->system->lock);
    self->values[size_t(index)] = std::clamp(value, parameter.minimum, parameter.maximum);
    self->processor->Configure(self->values.data(), self->system->sampleRate);
    return FMOD_OK;
}

FMOD_RESULT DSP::getParameter(int index, float* value, char* valuestr, int valuestrlen)
{
    KitDSP* self = D(this);
    if (index < 0 || size_t(index) >= self->values.size())
        return FMOD_ERR_INVALID_PARAM;
    std::lock_guard<KitLock> guard(self->system->lock);
    const float v = self->values[size_t(index)];
    if (value != nullptr)
        *value = v;
    // The text is cut to fit and always terminated: 0.5 prints as "0.500000", and a length of 4
    // leaves "0.5" and the terminator.
    if (valuestr != nullptr && valuestrlen > 0)
    {
        const std::string text = std::to_string(v);
        const size_t n = std::min(text.size(), size_t(valuestrlen - 1));
        std::memcpy(valuestr, text.data(), n);
        valuestr[n] = 0;
    }
    return FMOD_OK;
}

FMOD_RESULT DSP::getNumParameters(int* count)
{
    // Needs no lock: setParameter replaces values but does not change how many there are.
    if (count == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *count = int(D(this)->values.size());
    return FMOD_OK;
}

FMOD_RESULT DSP::setBypass(bool bypass)
{
    KitDSP* self = D(this);
    std::lock_guard<KitLock> guard(self->system->lock);
    self->bypass = bypass;
    return FMOD_OK;
}

FMOD_RESULT DSP::getBypass(bool* bypass)
{
    if (bypass == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *bypass = D(this)->bypass;
    return FMOD_OK;
}

FMOD_RESULT DSP::getType(FMOD_DSP_TYPE* type)
{
    if (type == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *type = D(this)->type;
    return FMOD_OK;
}

FMOD_RESULT DSP::getChannelGroup(ChannelGroup** group)
{
    if (group == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    KitDSP* self = D(this);
    std::lock_guard<KitLock> guard(self->system->lock);
    *group = self->group;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::addDSP(DSP* dsp)
{
    if (FMOD_RESULT r = Enter("ChannelGroup::addDSP"))
        return r;
    KitGroup* self = static_cast<KitGroup*>(this);
    KitDSP* added = D(dsp);
    // A unit of another system is refused, as this group's lock would not protect it.
    if (added == nullptr || added->system != self->system)
        return FMOD_ERR_INVALID_PARAM;
    std::lock_guard<KitLock> guard(self->system->lock);
    // Detaching first keeps a unit in one chain at a time. Adding a unit already in this group
    // moves it to the end: adding A to [A, B] gives [B, A].
    self->system->DetachDSP(added);
    self->dsps.push_back(added);
    added->group = self;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getNumDSPs(int* count)
{
    if (count == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    KitGroup* self = static_cast<KitGroup*>(this);
    std::lock_guard<KitLock> guard(self->system->lock);
    *count = int(self->dsps.size());
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getDSP(int index, DSP** dsp)
{
    if (dsp == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    KitGroup* self = static_cast<KitGroup*>(this);
    std::lock_guard<KitLock> guard(self->system->lock);
    // Checked under the lock, since the chain may shrink until it is held.
    if (index < 0 || size_t(index) >= self->dsps.size())
        return FMOD_ERR_INVALID_PARAM;
    *dsp = self->dsps[size_t(index)];
    return FMOD_OK;
}

FMOD_RESULT Reverb::release()
{
    KitReverb* self = R(this);
    KitSystem* system = self->system;
    std::lock_guard<KitLock> guard(system->lock);
    // Off the list before the delete, so RunReverbs cannot meet a dangling pointer.
    system->reverbs.erase(std::remove(system->reverbs.begin(), system->reverbs.end(), self), system->reverbs.end());
    delete self;
    return FMOD_OK;
}

// A null position keeps the old one while the distances still change.
FMOD_RESULT Reverb::set3DAttributes(const FMOD_VECTOR* position, float mindistance, float maxdistance)
{
    KitReverb* self = R(this);
    if ((position != nullptr && !(std::isfinite(position->x) && std::isfinite(position->y) && std::isfinite(position->z))) ||
        !std::isfinite(mindistance) || !std::isfinite(maxdistance))
        return FMOD_ERR_INVALID_PARAM;
    std::lock_guard<KitLock> guard(self->system->lock);
    if (position != nullptr)
        self->position = *position;
    // The order matters: the minimum is raised to 0 first, then the maximum to that minimum.
    // Passing 5 and 2 stores 5 and 5, a reverb at full weight up to 5 and silent beyond, and the
    // fade in RunReverbs never gets a negative span.
    self->minDistance = std::max(mindistance, 0.0f);
    self->maxDistance = std::max(maxdistance, self->minDistance);
    return FMOD_OK;
}

FMOD_RESULT Reverb::get3DAttributes(FMOD_VECTOR* position, float* mindistance, float* maxdistance)
{
    KitReverb* self = R(this);
    std::lock_guard<KitLock> guard(self->system->lock);
    if (position != nullptr)
        *position = self->position;
    if (mindistance != nullptr)
        *mindistance = self->minDistance;
    if (maxdistance != nullptr)
        *maxdistance = self->maxDistance;
    return FMOD_OK;
}

FMOD_RESULT Reverb::setProperties(const FMOD_REVERB_PROPERTIES* properties)
{
    if (properties == nullptr || !Finite(*properties))
        return FMOD_ERR_INVALID_PARAM;
    KitReverb* self = R(this);
    std::lock_guard<KitLock> guard(self->system->lock);
    // The properties are kept whole, including fields the reverberator does not use, so
    // getProperties returns what was set.
    self->properties = *properties;
    self->reverberator.Configure(SettingsOf(*properties), self->system->sampleRate);
    return FMOD_OK;
}

FMOD_RESULT Reverb::getProperties(FMOD_REVERB_PROPERTIES* properties)
{
    if (properties == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    KitReverb* self = R(this);
    std::lock_guard<KitLock> guard(self->system->lock);
    *properties = self->properties;
    return FMOD_OK;
}

FMOD_RESULT Reverb::setActive(bool active)
{
    KitReverb* self = R(this);
    std::lock_guard<KitLock> guard(self->system->lock);
    // Cleared only on the change from inactive to active, so old sound does not return and a
    // repeated setActive(true) does not disturb a running reverb.
    if (active && !self->active)
        self->reverberator.Clear();
    self->active = active;
    return FMOD_OK;
}

FMOD_RESULT Reverb::getActive(bool* active)
{
    if (active == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *active = R(this)->active;
    return FMOD_OK;
}
}
