// Internal calls of ParticleEmitter, ParticleAnimator and ParticleRenderer: the components'
// fields, emission on demand, the live particles as the scripts' records (degrees and float
// colours, where the engine keeps radians and bytes), the five animation colours and the UV
// frames.
#include "Runtime/Export/GraphicsBindingHelpers.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/Filters/Particles/ParticleStruct.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptInvocation.h"

#include <algorithm>
#include <cstddef>

// What Emit with a position hands its one internal call: 14 floats in declaration order.
struct EmitParticleArguments
{
    // With 4-byte floats and no padding the offsets run position 0, velocity 12, size 24, energy
    // 28, color 32, rotation 48 and angularVelocity 52, which ends the record at 56 bytes. The
    // managed struct must list its fields in the same order, because Emit3 reads the script's
    // memory through this type directly.
    Vector3f position;
    Vector3f velocity;
    float size;
    float energy;
    ColorRGBA color;
    float rotation;
    float angularVelocity;
};
// Checks the total size and two offsets at compile time. A field added, removed or widened in
// front of color or angularVelocity stops the build here instead of making Emit3 read shifted
// values. Swapping two fields of equal size, such as position and velocity, is not caught and has
// to be kept right by hand.
static_assert(sizeof(EmitParticleArguments) == 56 && offsetof(EmitParticleArguments, color) == 32 &&
                  offsetof(EmitParticleArguments, angularVelocity) == 52,
              "the managed InternalEmitParticleArguments layout");
// Pairs the native struct with the managed type of this full name, so a rename on the script side
// has to be repeated in this string.
TOLVU_MANAGED_STRUCT(EmitParticleArguments, "TolvuEngine.InternalEmitParticleArguments");

namespace
{
// --- ParticleEmitter --------------------------------------------------------------------------

bool ParticleEmitter_get_emit(StrictObject<ParticleEmitter> self) { return self->IsEmitting(); }
// The setters in this group hand the script's value to the component unchanged; where a value is
// limited before it is passed on, the function says so.
void ParticleEmitter_set_emit(StrictObject<ParticleEmitter> self, bool value) { self->SetEmit(value); }

// Writes a getter and setter pair for one float field. EMITTER_FLOAT(minSize, GetMinSize,
// SetMinSize) yields ParticleEmitter_get_minSize and ParticleEmitter_set_minSize, and those are
// the names that PROPERTY pastes together again in the table below. The first argument must
// therefore be spelled exactly as the script property.
#define EMITTER_FLOAT(name, Getter, Setter)                                                                       \
    float ParticleEmitter_get_##name(StrictObject<ParticleEmitter> self) { return self->Getter(); }               \
    void ParticleEmitter_set_##name(StrictObject<ParticleEmitter> self, float value) { self->Setter(value); }
// Each minimum and maximum is set on its own and not compared with its partner here, so a script
// may pass through a state where the minimum is the larger while it changes both.
EMITTER_FLOAT(minSize, GetMinSize, SetMinSize)
EMITTER_FLOAT(maxSize, GetMaxSize, SetMaxSize)
EMITTER_FLOAT(minEmission, GetMinEmission, SetMinEmission)
EMITTER_FLOAT(maxEmission, GetMaxEmission, SetMaxEmission)
EMITTER_FLOAT(emitterVelocityScale, GetEmitterVelocityScale, SetEmitterVelocityScale)
EMITTER_FLOAT(angularVelocity, GetAngularVelocity, SetAngularVelocity)
#undef EMITTER_FLOAT

// A life or a spread below nothing is nothing.
float ParticleEmitter_get_minEnergy(StrictObject<ParticleEmitter> self) { return self->GetMinEnergy(); }
void ParticleEmitter_set_minEnergy(StrictObject<ParticleEmitter> self, float value) { self->SetMinEnergy(value < 0 ? 0 : value); }
float ParticleEmitter_get_maxEnergy(StrictObject<ParticleEmitter> self) { return self->GetMaxEnergy(); }
// Limited at zero only; a maximum below the current minimum is still passed on.
void ParticleEmitter_set_maxEnergy(StrictObject<ParticleEmitter> self, float value) { self->SetMaxEnergy(value < 0 ? 0 : value); }
float ParticleEmitter_get_rndAngularVelocity(StrictObject<ParticleEmitter> self) { return self->GetRndAngularVelocity(); }
// The spread gets the same lower limit as the energies, whereas angularVelocity itself comes from
// EMITTER_FLOAT and may be negative, since its sign carries the direction of the turn.
void ParticleEmitter_set_rndAngularVelocity(StrictObject<ParticleEmitter> self, float value)
{
    self->SetRndAngularVelocity(value < 0 ? 0 : value);
}

// Vector properties cross by pointer and not as return values, matching the managed declarations
// with out Vector3 for reading and ref Vector3 for writing. The getter fills the caller's vector
// and the setter copies from it, so no pointer is kept by these functions. The INTERNAL_ part of
// the names is what VECTOR_PROPERTY expects.
#define EMITTER_VECTOR(name, Getter, Setter)                                                                     \
    void ParticleEmitter_INTERNAL_get_##name(StrictObject<ParticleEmitter> self, Vector3f* value)                \
    {                                                                                                            \
        *value = self->Getter();                                                                                 \
    }                                                                                                            \
    void ParticleEmitter_INTERNAL_set_##name(StrictObject<ParticleEmitter> self, Vector3f* value)                \
    {                                                                                                            \
        self->Setter(*value);                                                                                    \
    }
// Unlike the energies, the components of these vectors are not limited, so negative values reach
// the emitter.
EMITTER_VECTOR(worldVelocity, GetWorldVelocity, SetWorldVelocity)
EMITTER_VECTOR(localVelocity, GetLocalVelocity, SetLocalVelocity)
EMITTER_VECTOR(rndVelocity, GetRndVelocity, SetRndVelocity)
#undef EMITTER_VECTOR

bool ParticleEmitter_get_useWorldSpace(StrictObject<ParticleEmitter> self) { return self->GetUseWorldSpace(); }
void ParticleEmitter_set_useWorldSpace(StrictObject<ParticleEmitter> self, bool value) { self->SetUseWorldSpace(value); }
bool ParticleEmitter_get_rndRotation(StrictObject<ParticleEmitter> self) { return self->GetRndRotation(); }
void ParticleEmitter_set_rndRotation(StrictObject<ParticleEmitter> self, bool value) { self->SetRndRotation(value); }

// Builds a new managed array on each read and has the emitter fill it with ScriptParticle records.
// A script that edits elements changes its own copy; the live particles change only when the array
// is assigned back through the setter.
MonoArray* ParticleEmitter_get_particles(StrictObject<ParticleEmitter> self)
{
    // The count is read once and used for both the allocation and the copy, so the emitter is not
    // asked for more records than the array has room for.
    const int count = self->GetParticleCount();
    MonoArray* array = NewManagedArray(GetMonoManager().GetCommonClasses().particle, size_t(count));
    // Skips the copy when the allocation gave no array or there are no particles. With no
    // particles the script still receives an array of length 0.
    if (array != nullptr && count > 0)
        self->GetParticles(GetManagedArrayData<ScriptParticle>(array), 0, count);
    return array;
}
// Replaces the particles with the script's records. A null array counts as length zero here and
// gives SetParticles(nullptr, 0), the same as an empty one; colorAnimation and uvTiles raise an
// exception on null instead.
void ParticleEmitter_set_particles(StrictObject<ParticleEmitter> self, MonoArray* value)
{
    // The element address is taken only for a positive count, since a null array has no data to
    // point at.
    const int count = GetManagedArrayLengthOrZero(value);
    self->SetParticles(count > 0 ? GetManagedArrayData<ScriptParticle>(value) : nullptr, count);
}
// Has no setter, so its table row is written out by hand instead of through PROPERTY, which would
// need a set function as well.
int ParticleEmitter_get_particleCount(StrictObject<ParticleEmitter> self) { return self->GetParticleCount(); }
// The managed side declares this one static with the emitter as an ordinary parameter. The native
// signature looks like that of an instance call, because an instance call also receives its object
// first.
void ParticleEmitter_INTERNAL_CALL_ClearParticles(StrictObject<ParticleEmitter> self) { self->ClearParticles(); }

// A negative count emits nothing (the engine would take it as a huge unsigned number).
void ParticleEmitter_Emit2(StrictObject<ParticleEmitter> self, int count)
{
    // A count of -3 becomes 0 and 25 stays 25. The call is made even for 0, so the emitter decides
    // what an empty request does.
    self->EmitFromScript(std::max(count, 0));
}
// Emits one particle from the packed arguments. The record belongs to the caller and is only read
// during the call.
void ParticleEmitter_Emit3(StrictObject<ParticleEmitter> self, EmitParticleArguments* arguments)
{
    // Left unset on purpose, as the conversion in the next statement writes it.
    ColorRGBA32 color;
    // The script's colour has float channels and the emitter takes one byte per channel. The
    // result is written through the address of r, which relies on g, b and a following it directly
    // in ColorRGBA32.
    ConvertColorToRGBA32(arguments->color.r, arguments->color.g, arguments->color.b, arguments->color.a, &color.r);
    // Rotation and angular velocity are handed over exactly as the script gave them; this function
    // converts no unit, so EmitOne has to be given them in the scripts' units.
    self->EmitOne(arguments->position, arguments->velocity, arguments->size, arguments->energy, color,
                  arguments->rotation, arguments->angularVelocity);
}
// Advances this one emitter by the whole deltaTime in a single Step; a long interval is not split
// up here.
void ParticleEmitter_Simulate(StrictObject<ParticleEmitter> self, float deltaTime) { self->Step(deltaTime); }
bool ParticleEmitter_get_enabled(StrictObject<ParticleEmitter> self) { return self->GetEnabled(); }
void ParticleEmitter_set_enabled(StrictObject<ParticleEmitter> self, bool value) { self->SetEnabled(value); }

// --- ParticleAnimator -------------------------------------------------------------------------

bool ParticleAnimator_get_doesAnimateColor(StrictObject<ParticleAnimator> self) { return self->GetDoesAnimateColor(); }
void ParticleAnimator_set_doesAnimateColor(StrictObject<ParticleAnimator> self, bool value)
{
    self->SetDoesAnimateColor(value);
}
// The animator's counterpart of EMITTER_VECTOR, with the same pointer convention. It is a separate
// macro because the class name is part of both the function names and the self type.
#define ANIMATOR_VECTOR(name, Getter, Setter)                                                                    \
    void ParticleAnimator_INTERNAL_get_##name(StrictObject<ParticleAnimator> self, Vector3f* value)              \
    {                                                                                                            \
        *value = self->Getter();                                                                                 \
    }                                                                                                            \
    void ParticleAnimator_INTERNAL_set_##name(StrictObject<ParticleAnimator> self, Vector3f* value)              \
    {                                                                                                            \
        self->Setter(*value);                                                                                    \
    }
ANIMATOR_VECTOR(worldRotationAxis, GetWorldRotationAxis, SetWorldRotationAxis)
ANIMATOR_VECTOR(localRotationAxis, GetLocalRotationAxis, SetLocalRotationAxis)
ANIMATOR_VECTOR(rndForce, GetRndForce, SetRndForce)
ANIMATOR_VECTOR(force, GetForce, SetForce)
#undef ANIMATOR_VECTOR
float ParticleAnimator_get_sizeGrow(StrictObject<ParticleAnimator> self) { return self->GetSizeGrow(); }
// sizeGrow and damping are passed on without a range check, so negative values reach the animator
// too.
void ParticleAnimator_set_sizeGrow(StrictObject<ParticleAnimator> self, float value) { self->SetSizeGrow(value); }
float ParticleAnimator_get_damping(StrictObject<ParticleAnimator> self) { return self->GetDamping(); }
void ParticleAnimator_set_damping(StrictObject<ParticleAnimator> self, float value) { self->SetDamping(value); }
bool ParticleAnimator_get_autodestruct(StrictObject<ParticleAnimator> self) { return self->GetAutodestruct(); }
void ParticleAnimator_set_autodestruct(StrictObject<ParticleAnimator> self, bool value) { self->SetAutodestruct(value); }

// Hands the script a fresh array of kColorCount colours. Changing an element of it does not touch
// the animator until the array is assigned back.
MonoArray* ParticleAnimator_get_colorAnimation(StrictObject<ParticleAnimator> self)
{
    // GetColorAnimation receives a bare pointer, so this buffer must hold the full kColorCount
    // entries.
    ColorRGBA colors[ParticleAnimator::kColorCount];
    self->GetColorAnimation(colors);
    // The colours are already in the float form of the managed Color, so they can be copied as a
    // block without converting each one.
    return CreateManagedArrayCopy(colors, ParticleAnimator::kColorCount, GetMonoManager().GetCommonClasses().color);
}
// Takes the complete set of colours or none: both checks come before the animator is touched, so a
// refused array leaves the previous colours in place.
void ParticleAnimator_set_colorAnimation(StrictObject<ParticleAnimator> self, MonoArray* value)
{
    // The return keeps the null array from reaching the length check and the data access below.
    if (value == nullptr)
    {
        RaiseNullReferenceException();
        return;
    }
    // SetColorAnimation is given a pointer without a length, so the length has to be settled here.
    // Arrays of 4 or 6 colours are both refused; a short one is not padded and a long one is not
    // cut.
    if (GetManagedArrayLength(value) != ParticleAnimator::kColorCount)
    {
        // The number in this text is written by hand and has to follow kColorCount if that
        // changes.
        RaiseTolvuException(" Array needs to contain exactly 5 Colors for colorAnimation.");
        return;
    }
    self->SetColorAnimation(GetManagedArrayData<ColorRGBA>(value));
}

// --- ParticleRenderer -------------------------------------------------------------------------

int ParticleRenderer_get_particleRenderMode(StrictObject<ParticleRenderer> self) { return self->GetRenderMode(); }
// The mode crosses as a plain int, while the managed property is typed as ParticleRenderMode. A
// script can cast any number to the enum, and the value is passed on unchecked.
void ParticleRenderer_set_particleRenderMode(StrictObject<ParticleRenderer> self, int value) { self->SetRenderMode(value); }
// Same pattern as EMITTER_FLOAT, for the renderer's plain float fields.
#define RENDERER_FLOAT(name, Getter, Setter)                                                                      \
    float ParticleRenderer_get_##name(StrictObject<ParticleRenderer> self) { return self->Getter(); }             \
    void ParticleRenderer_set_##name(StrictObject<ParticleRenderer> self, float value) { self->Setter(value); }
RENDERER_FLOAT(lengthScale, GetLengthScale, SetLengthScale)
RENDERER_FLOAT(velocityScale, GetVelocityScale, SetVelocityScale)
RENDERER_FLOAT(cameraVelocityScale, GetCameraVelocityScale, SetCameraVelocityScale)
RENDERER_FLOAT(maxParticleSize, GetMaxParticleSize, SetMaxParticleSize)
#undef RENDERER_FLOAT
int ParticleRenderer_get_uvAnimationXTile(StrictObject<ParticleRenderer> self) { return self->GetUVAnimation().xTile; }
// The three uvAnimation setters assign directly to a field of the structure that GetUVAnimation
// returns by reference. No setter method of the renderer runs, so any limit on the tile counts has
// to be applied where they are used.
void ParticleRenderer_set_uvAnimationXTile(StrictObject<ParticleRenderer> self, int value)
{
    self->GetUVAnimation().xTile = value;
}
int ParticleRenderer_get_uvAnimationYTile(StrictObject<ParticleRenderer> self) { return self->GetUVAnimation().yTile; }
void ParticleRenderer_set_uvAnimationYTile(StrictObject<ParticleRenderer> self, int value)
{
    self->GetUVAnimation().yTile = value;
}
float ParticleRenderer_get_uvAnimationCycles(StrictObject<ParticleRenderer> self) { return self->GetUVAnimation().cycles; }
void ParticleRenderer_set_uvAnimationCycles(StrictObject<ParticleRenderer> self, float value)
{
    self->GetUVAnimation().cycles = value;
}
// Copies the renderer's frames into a new Rect array, which relies on Rectf having the layout of
// the managed Rect.
MonoArray* ParticleRenderer_get_uvTiles(StrictObject<ParticleRenderer> self)
{
    return CreateManagedArrayCopy(self->GetUVFrames(), self->GetUVFrameCount(), GetMonoManager().GetCommonClasses().rect);
}
// Null and empty mean different things: null raises an exception and keeps the current frames,
// while an empty array is passed on as no frames at all.
void ParticleRenderer_set_uvTiles(StrictObject<ParticleRenderer> self, MonoArray* value)
{
    if (value == nullptr)
    {
        RaiseNullReferenceException();
        return;
    }
    const int count = GetManagedArrayLength(value);
    // The count travels with the pointer, so an array of any length is accepted, unlike
    // colorAnimation.
    self->SetUVFrames(count > 0 ? GetManagedArrayData<Rectf>(value) : nullptr, count);
}
// The platform has no curves behind these.
MonoObject* ParticleRenderer_get_curve(StrictObject<ParticleRenderer>) { return nullptr; }
// Drops the assigned curve, so reading the property afterwards still gives null. This function and
// the getter above serve the width, height and rotation curves alike.
void ParticleRenderer_set_curve(StrictObject<ParticleRenderer>, MonoObject*) {}

// Expands to two table rows separated by a comma. PROPERTY(ParticleEmitter, emit, "bool") gives
// get_emit and set_emit, both with the declaration "public extern bool emit", bound to
// ParticleEmitter_get_emit and ParticleEmitter_set_emit. A missing function therefore fails to
// compile, but a wrong type string does not.
#define PROPERTY(Class, name, Type)                                                            \
    TOLVU_INTERNAL_CALL("get_" #name, "public extern " Type " " #name, Class##_get_##name),   \
        TOLVU_INTERNAL_CALL("set_" #name, "public extern " Type " " #name, Class##_set_##name)
// The same for vectors, except that the two rows carry different declarations: the getter takes an
// out parameter and the setter a ref parameter.
#define VECTOR_PROPERTY(Class, name)                                                                              \
    TOLVU_INTERNAL_CALL("INTERNAL_get_" #name, "private extern void INTERNAL_get_" #name "(out Vector3 value)",  \
                        Class##_INTERNAL_get_##name),                                                             \
        TOLVU_INTERNAL_CALL("INTERNAL_set_" #name, "private extern void INTERNAL_set_" #name "(ref Vector3 value)", \
                            Class##_INTERNAL_set_##name)

// The call names hold no class, and names could repeat between classes, so the rows have to stay
// under the TOLVU_BINDING_TYPE row of the class they belong to. The declaration strings restate
// the managed signatures and must be changed together with the native functions.
const InternalCallEntry kEntries[] = {
    TOLVU_BINDING_TYPE("TolvuEngine.ParticleEmitter", "public partial class ParticleEmitter"),
    PROPERTY(ParticleEmitter, emit, "bool"),
    PROPERTY(ParticleEmitter, minSize, "float"),
    PROPERTY(ParticleEmitter, maxSize, "float"),
    PROPERTY(ParticleEmitter, minEnergy, "float"),
    PROPERTY(ParticleEmitter, maxEnergy, "float"),
    PROPERTY(ParticleEmitter, minEmission, "float"),
    PROPERTY(ParticleEmitter, maxEmission, "float"),
    PROPERTY(ParticleEmitter, emitterVelocityScale, "float"),
    VECTOR_PROPERTY(ParticleEmitter, worldVelocity),
    VECTOR_PROPERTY(ParticleEmitter, localVelocity),
    VECTOR_PROPERTY(ParticleEmitter, rndVelocity),
    PROPERTY(ParticleEmitter, useWorldSpace, "bool"),
    PROPERTY(ParticleEmitter, rndRotation, "bool"),
    PROPERTY(ParticleEmitter, angularVelocity, "float"),
    PROPERTY(ParticleEmitter, rndAngularVelocity, "float"),
    PROPERTY(ParticleEmitter, particles, "Particle[]"),
    TOLVU_INTERNAL_CALL("get_particleCount", "public extern int particleCount", ParticleEmitter_get_particleCount),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_ClearParticles",
                        "private static extern void INTERNAL_CALL_ClearParticles(ParticleEmitter self)",
                        ParticleEmitter_INTERNAL_CALL_ClearParticles),
    TOLVU_INTERNAL_CALL("Emit2", "private extern void Emit2(int count)", ParticleEmitter_Emit2),
    TOLVU_INTERNAL_CALL("Emit3", "private extern void Emit3(ref InternalEmitParticleArguments args)",
                        ParticleEmitter_Emit3),
    TOLVU_INTERNAL_CALL("Simulate", "public extern void Simulate(float deltaTime)", ParticleEmitter_Simulate),
    PROPERTY(ParticleEmitter, enabled, "bool"),

    TOLVU_BINDING_TYPE("TolvuEngine.ParticleAnimator", "public sealed partial class ParticleAnimator"),
    PROPERTY(ParticleAnimator, doesAnimateColor, "bool"),
    VECTOR_PROPERTY(ParticleAnimator, worldRotationAxis),
    VECTOR_PROPERTY(ParticleAnimator, localRotationAxis),
    PROPERTY(ParticleAnimator, sizeGrow, "float"),
    VECTOR_PROPERTY(ParticleAnimator, rndForce),
    VECTOR_PROPERTY(ParticleAnimator, force),
    PROPERTY(ParticleAnimator, damping, "float"),
    PROPERTY(ParticleAnimator, autodestruct, "bool"),
    PROPERTY(ParticleAnimator, colorAnimation, "Color[]"),

    TOLVU_BINDING_TYPE("TolvuEngine.ParticleRenderer", "public sealed partial class ParticleRenderer"),
    PROPERTY(ParticleRenderer, particleRenderMode, "ParticleRenderMode"),
    PROPERTY(ParticleRenderer, lengthScale, "float"),
    PROPERTY(ParticleRenderer, velocityScale, "float"),
    PROPERTY(ParticleRenderer, cameraVelocityScale, "float"),
    PROPERTY(ParticleRenderer, maxParticleSize, "float"),
    PROPERTY(ParticleRenderer, uvAnimationXTile, "int"),
    PROPERTY(ParticleRenderer, uvAnimationYTile, "int"),
    PROPERTY(ParticleRenderer, uvAnimationCycles, "float"),
    PROPERTY(ParticleRenderer, uvTiles, "Rect[]"),
    TOLVU_INTERNAL_CALL("get_widthCurve", "public extern AnimationCurve widthCurve", ParticleRenderer_get_curve),
    TOLVU_INTERNAL_CALL("set_widthCurve", "public extern AnimationCurve widthCurve", ParticleRenderer_set_curve),
    TOLVU_INTERNAL_CALL("get_heightCurve", "public extern AnimationCurve heightCurve", ParticleRenderer_get_curve),
    TOLVU_INTERNAL_CALL("set_heightCurve", "public extern AnimationCurve heightCurve", ParticleRenderer_set_curve),
    TOLVU_INTERNAL_CALL("get_rotationCurve", "public extern AnimationCurve rotationCurve", ParticleRenderer_get_curve),
    TOLVU_INTERNAL_CALL("set_rotationCurve", "public extern AnimationCurve rotationCurve", ParticleRenderer_set_curve),
};

#undef VECTOR_PROPERTY
#undef PROPERTY
} // namespace

// The table lives in the unnamed namespace, which lets other binding files call theirs kEntries
// too; the first argument is what tells the tables apart.
TOLVU_BINDING_TABLE(Particle, kEntries)
