// Internal calls of CharacterController, and the managed record of its hits.
#include "Runtime/Export/CharacterControllerBindings.h"

#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingObjectLink.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstddef>
#include <cstring>

namespace
{
// Where the fields of the managed ControllerColliderHit sit in its objects. Looked up once
// per loaded scripting API, so that a class laid out otherwise is still written correctly; a
// missing class or field is logged once and gives null.
struct HitClass
{
    // The image the other members were looked up in; null until the first lookup. It is set even
    // when the lookup fails, which is how a failure is remembered.
    MonoImage* image = nullptr;
    // Null beside a set image means that this API lacks the class or one of its fields.
    MonoClass* klass = nullptr;
    // Bytes from the start of the object. They have no initial value and may be read only when
    // klass is not null.
    uint32_t controller, collider, point, normal, moveDirection, moveLength, push;
};

// Reports a missing field by returning false and then leaves the offset untouched. The header is
// not subtracted, since the hit is a heap object and its writers add the offset to the object's
// own address.
bool FieldOffset(MonoClass* klass, const char* name, uint32_t& offset)
{
    MonoClassField* field = mono_class_get_field_from_name(klass, name);
    if (field == nullptr)
        return false;
    offset = uint32_t(mono_field_get_offset(field));
    return true;
}

const HitClass* GetHitClass()
{
    // Shared by all callers and kept between hits, so the lookups by name are not repeated for
    // each collision.
    static HitClass cached;
    MonoManager* manager = GetMonoManagerPtr();
    MonoImage* image = manager != nullptr ? manager->GetEngineImage() : nullptr;
    // Without an image nothing is stored or logged, so a later call tries again once the scripting
    // API is loaded.
    if (image == nullptr)
        return nullptr;
    // Compares the image and not the class. A newly loaded API has another image, and the old
    // class pointer and offsets must not be used with it; a failed lookup in the same image is not
    // repeated.
    if (cached.image != image)
    {
        // Filled in as a local and copied over at the end, so the cached record never mixes old
        // and new offsets.
        HitClass found;
        found.image = image;
        found.klass = mono_class_from_name(image, "TolvuEngine", "ControllerColliderHit");
        // The class is tested first because the field lookups need it, and the chain stops at the
        // first field that is missing. Offsets after that one stay unset, which is why the class
        // is dropped below.
        const bool complete = found.klass != nullptr && FieldOffset(found.klass, "m_Controller", found.controller) &&
                              FieldOffset(found.klass, "m_Collider", found.collider) &&
                              FieldOffset(found.klass, "m_Point", found.point) &&
                              FieldOffset(found.klass, "m_Normal", found.normal) &&
                              FieldOffset(found.klass, "m_MoveDirection", found.moveDirection) &&
                              FieldOffset(found.klass, "m_MoveLength", found.moveLength) &&
                              FieldOffset(found.klass, "m_Push", found.push);
        if (!complete)
        {
            ErrorString("The scripting API has no ControllerColliderHit with the fields the engine fills; "
                        "controller hit handlers get null");
            found.klass = nullptr;
        }
        // Stored on failure as well. With the image recorded and the class null, the next hit
        // skips the lookup and returns null without logging the error again.
        cached = found;
    }
    // Points to the static record, so its contents change when a call finds another image. Use it
    // at once and do not keep it.
    return cached.klass != nullptr ? &cached : nullptr;
}

// For plain values only; references go through WriteReference. Exactly sizeof(T) bytes are
// written, so T must be as wide as the managed field, or the copy would spill into the field
// beside it.
template<class T>
void WriteValue(MonoObject* object, uint32_t offset, const T& value)
{
    std::memcpy(reinterpret_cast<char*>(object) + offset, &value, sizeof(T));
}

void WriteReference(MonoObject* object, uint32_t offset, MonoObject* value)
{
    // The collector has to be told of a reference stored in a heap object; a raw copy could leave
    // it unaware that the controller or collider is still in use.
    mono_gc_wbarrier_set_field(object, reinterpret_cast<char*>(object) + offset, value);
}
}

// Turns a native hit into the object that script handlers receive. The parameter is untyped, so
// the caller must pass a ControllerColliderHit; nothing here can check it. The native record is
// only read.
MonoObject* ConvertControllerColliderHit(void* record)
{
    const ControllerColliderHit* hit = static_cast<const ControllerColliderHit*>(record);
    // A null record skips the lookup. Null record and unusable class then share one exit, and the
    // handler gets null.
    const HitClass* hitClass = hit != nullptr ? GetHitClass() : nullptr;
    if (hitClass == nullptr)
        return nullptr;
    // Allocates without running a constructor, so a field that is not written below stays zero.
    MonoObject* managed = mono_object_new(mono_domain_get(), hitClass->klass);
    WriteReference(managed, hitClass->controller, NativeObjectToManaged(hit->controller));
    WriteReference(managed, hitClass->collider, NativeObjectToManaged(hit->collider));
    WriteValue(managed, hitClass->point, hit->point);
    WriteValue(managed, hitClass->normal, hit->normal);
    WriteValue(managed, hitClass->moveDirection, hit->moveDirection);
    WriteValue(managed, hitClass->moveLength, hit->moveLength);
    // The field is written as a MonoBoolean, one byte wide like a managed bool; an int here would
    // overwrite the three bytes after it. Each new hit starts with push false.
    const MonoBoolean push = 0;
    WriteValue(managed, hitClass->push, push);
    return managed;
}

namespace
{
bool CharacterController_INTERNAL_CALL_SimpleMove(StrictObject<CharacterController> self, Vector3f* speed)
{
    return self->SimpleMove(*speed);
}
int CharacterController_INTERNAL_CALL_Move(StrictObject<CharacterController> self, Vector3f* motion)
{
    // The result is a set of flags, cast to int for the crossing and declared as CollisionFlags on
    // the managed side. SimpleMove above answers with a bool instead, so the two declarations are
    // not interchangeable.
    return int(self->Move(*motion));
}
bool CharacterController_get_isGrounded(StrictObject<CharacterController> self) { return self->IsGrounded(); }
void CharacterController_INTERNAL_get_velocity(StrictObject<CharacterController> self, Vector3f* value)
{
    *value = self->GetVelocity();
}
int CharacterController_get_collisionFlags(StrictObject<CharacterController> self)
{
    // Crosses in the same form as the result of Move, so scripts can test both with the same enum.
    return int(self->GetCollisionFlags());
}
float CharacterController_get_radius(StrictObject<CharacterController> self) { return self->GetRadius(); }
// The setters for radius, height, slope limit and step offset pass the number on unchecked; a
// limit that one value sets for another would have to be kept by the controller itself.
void CharacterController_set_radius(StrictObject<CharacterController> self, float value) { self->SetRadius(value); }
float CharacterController_get_height(StrictObject<CharacterController> self) { return self->GetHeight(); }
void CharacterController_set_height(StrictObject<CharacterController> self, float value) { self->SetHeight(value); }
void CharacterController_INTERNAL_get_center(StrictObject<CharacterController> self, Vector3f* value)
{
    *value = self->GetCenter();
}
void CharacterController_INTERNAL_set_center(StrictObject<CharacterController> self, Vector3f* value)
{
    // The centre is a struct and comes by ref, so it has the INTERNAL_ form, while the single
    // numbers are ordinary properties.
    self->SetCenter(*value);
}
float CharacterController_get_slopeLimit(StrictObject<CharacterController> self) { return self->GetSlopeLimit(); }
void CharacterController_set_slopeLimit(StrictObject<CharacterController> self, float value)
{
    self->SetSlopeLimit(value);
}
float CharacterController_get_stepOffset(StrictObject<CharacterController> self) { return self->GetStepOffset(); }
void CharacterController_set_stepOffset(StrictObject<CharacterController> self, float value)
{
    self->SetStepOffset(value);
}
bool CharacterController_get_detectCollisions(StrictObject<CharacterController> self)
{
    return self->GetDetectCollisions();
}
void CharacterController_set_detectCollisions(StrictObject<CharacterController> self, bool value)
{
    self->SetDetectCollisions(value);
}

// All calls here use the ordinary form, the short getters included. The hit conversion has no
// entry, because it takes a native record and is meant for engine code. When a property is added,
// its getter and setter need one entry each.
const InternalCallEntry kEntries[] = {
    TOLVU_BINDING_TYPE("TolvuEngine.CharacterController", "public partial class CharacterController"),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_SimpleMove",
                        "private static extern bool INTERNAL_CALL_SimpleMove(CharacterController self, ref Vector3 speed)",
                        CharacterController_INTERNAL_CALL_SimpleMove),
    TOLVU_INTERNAL_CALL("INTERNAL_CALL_Move",
                        "private static extern CollisionFlags INTERNAL_CALL_Move(CharacterController self, ref Vector3 motion)",
                        CharacterController_INTERNAL_CALL_Move),
    TOLVU_INTERNAL_CALL("get_isGrounded", "public extern bool isGrounded", CharacterController_get_isGrounded),
    TOLVU_INTERNAL_CALL("INTERNAL_get_velocity", "private extern void INTERNAL_get_velocity(out Vector3 value)",
                        CharacterController_INTERNAL_get_velocity),
    TOLVU_INTERNAL_CALL("get_collisionFlags", "public extern CollisionFlags collisionFlags",
                        CharacterController_get_collisionFlags),
    TOLVU_INTERNAL_CALL("get_radius", "public extern float radius", CharacterController_get_radius),
    TOLVU_INTERNAL_CALL("set_radius", "public extern float radius", CharacterController_set_radius),
    TOLVU_INTERNAL_CALL("get_height", "public extern float height", CharacterController_get_height),
    TOLVU_INTERNAL_CALL("set_height", "public extern float height", CharacterController_set_height),
    TOLVU_INTERNAL_CALL("INTERNAL_get_center", "private extern void INTERNAL_get_center(out Vector3 value)",
                        CharacterController_INTERNAL_get_center),
    TOLVU_INTERNAL_CALL("INTERNAL_set_center", "private extern void INTERNAL_set_center(ref Vector3 value)",
                        CharacterController_INTERNAL_set_center),
    TOLVU_INTERNAL_CALL("get_slopeLimit", "public extern float slopeLimit", CharacterController_get_slopeLimit),
    TOLVU_INTERNAL_CALL("set_slopeLimit", "public extern float slopeLimit", CharacterController_set_slopeLimit),
    TOLVU_INTERNAL_CALL("get_stepOffset", "public extern float stepOffset", CharacterController_get_stepOffset),
    TOLVU_INTERNAL_CALL("set_stepOffset", "public extern float stepOffset", CharacterController_set_stepOffset),
    TOLVU_INTERNAL_CALL("get_detectCollisions", "public extern bool detectCollisions",
                        CharacterController_get_detectCollisions),
    TOLVU_INTERNAL_CALL("set_detectCollisions", "public extern bool detectCollisions",
                        CharacterController_set_detectCollisions),
};
}

// Names the array of this file's second unnamed namespace, so it has to follow it.
TOLVU_BINDING_TABLE(CharacterController, kEntries)
