// The managed Collision a script's collision handler receives, made from the queued record.
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/CollisionRecords.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Export/PhysicsScriptMessages.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingObjectLink.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>

namespace
{
// Where the fields sit. Found by name on each conversion (four fields each, a short search):
// a cache would outlive the classes when the assemblies reload.
struct CollisionLayout
{
    // The Collision fields are kept as handles because they are written through
    // mono_field_set_value. The contact fields below are byte offsets, as they are written
    // straight into array memory.
    MonoClassField* relativeVelocity = nullptr;
    MonoClassField* rigidbody = nullptr;
    MonoClassField* collider = nullptr;
    MonoClassField* contacts = nullptr;
    // Offsets inside an array element (a value type's field offsets count the object header).
    int point = 0, normal = 0, thisCollider = 0, otherCollider = 0;
    // Bytes from one contact to the next in the managed array.
    int elementSize = 0;
    // True only when all eight fields were found. A missing contact field has offset 0, which
    // would land on the start of the element, so the offsets must not be used while this is false.
    bool complete = false;
};

// Adds its result to found and never sets it back to true, so one missing field spoils the whole
// layout. Example with the 16-byte object header of a 64-bit build: a field reported at 28 lies 12
// bytes into the element.
int ElementOffset(MonoClass* valueType, const char* name, bool& found)
{
    MonoClassField* field = mono_class_get_field_from_name(valueType, name);
    found = found && field != nullptr;
    return field != nullptr ? int(mono_field_get_offset(field) - sizeof(MonoObject)) : 0;
}

CollisionLayout LayoutOf(MonoClass* collisionClass, MonoClass* contactClass)
{
    CollisionLayout layout;
    layout.relativeVelocity = mono_class_get_field_from_name(collisionClass, "m_RelativeVelocity");
    layout.rigidbody = mono_class_get_field_from_name(collisionClass, "m_Rigidbody");
    layout.collider = mono_class_get_field_from_name(collisionClass, "m_Collider");
    layout.contacts = mono_class_get_field_from_name(collisionClass, "m_Contacts");
    // Starts from the four Collision fields; the four calls below can only turn it false.
    bool found = layout.relativeVelocity && layout.rigidbody && layout.collider && layout.contacts;
    layout.point = ElementOffset(contactClass, "m_Point", found);
    layout.normal = ElementOffset(contactClass, "m_Normal", found);
    layout.thisCollider = ElementOffset(contactClass, "m_ThisCollider", found);
    layout.otherCollider = ElementOffset(contactClass, "m_OtherCollider", found);
    // Filled in by the size call; the layout needs just the size.
    uint32_t alignment = 0;
    layout.elementSize = mono_class_value_size(contactClass, &alignment);
    layout.complete = found;
    return layout;
}

// A reference field takes the object pointer itself. A struct field, such as the velocity below,
// takes the address of its value.
void StoreReference(MonoObject* target, MonoClassField* field, Object* object)
{
    MonoObject* managed = NativeObjectToManaged(object);
    mono_field_set_value(target, field, managed);
}
}

MonoObject* CollisionRecordToManaged(const CollisionRecord& record)
{
    const CommonManagedClasses& classes = GetMonoManager().GetCommonClasses();
    if (classes.collision == nullptr || classes.contactPoint == nullptr)
    {
        // Static, so the message appears once and not for each collision. The second check has a
        // flag of its own, so either cause is logged even if the other was logged before.
        static bool logged = false;
        if (!logged)
            ErrorString("The scripting API has no Collision or ContactPoint class; collision handlers get null");
        logged = true;
        return nullptr;
    }
    const CollisionLayout layout = LayoutOf(classes.collision, classes.contactPoint);
    if (!layout.complete)
    {
        static bool logged = false;
        if (!logged)
            ErrorString("The scripting API's Collision or ContactPoint lacks a field the engine fills; collision "
                        "handlers get null");
        logged = true;
        return nullptr;
    }

    // Made without its (empty) constructor: every field is written here.
    MonoObject* collision = mono_object_new(mono_domain_get(), classes.collision);
    // Everything written below comes from this one view, so the velocity, the other body and the
    // contacts all agree on which side is receiving.
    const CollisionView view = ViewFromReceivingSide(record);
    // A local copy, because mono_field_set_value wants a pointer to non-const data and the view is
    // const.
    Vector3f velocity = view.relativeVelocity;
    mono_field_set_value(collision, layout.relativeVelocity, &velocity);
    StoreReference(collision, layout.rigidbody, view.rigidbody);
    StoreReference(collision, layout.collider, view.collider);

    // ContactPoint is a value type, so the elements lie inline and need no objects of their own.
    // With no contacts the script gets an empty array, not null.
    MonoArray* contacts = mono_array_new(mono_domain_get(), classes.contactPoint, view.contacts.size());
    for (size_t i = 0; i < view.contacts.size(); ++i)
    {
        const CollisionView::Contact& contact = view.contacts[i];
        char* element = mono_array_addr_with_size(contacts, layout.elementSize, i);
        // Plain bytes without references, so a copy is enough for the two vectors.
        std::memcpy(element + layout.point, &contact.point, sizeof(Vector3f));
        std::memcpy(element + layout.normal, &contact.normal, sizeof(Vector3f));
        // References stored into heap memory by address have to go through the write barrier;
        // otherwise a generational collector could miss them.
        mono_gc_wbarrier_generic_store(element + layout.thisCollider, NativeObjectToManaged(contact.thisCollider));
        mono_gc_wbarrier_generic_store(element + layout.otherCollider, NativeObjectToManaged(contact.otherCollider));
    }
    mono_field_set_value(collision, layout.contacts, contacts);
    return collision;
}
