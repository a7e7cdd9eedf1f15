// Internal calls of GameObject and Component.
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/CurveBinding.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Export/Primitives.h"
#include "Runtime/Export/ScriptingObjectHelpers.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptInvocation.h"
#include "Runtime/Mono/ScriptingObjectLink.h"
#include "Runtime/Utilities/LogAssert.h"

#include <vector>

namespace
{
// The tag number of a name; an unknown tag raises and gives -1.
int CheckedTag(MonoString* tag)
{
    // The converted name is kept in a local because it is needed twice, for the lookup and for the
    // message, and c_str() is valid only while the string lives.
    std::string name = ManagedStringToStdString(tag);
    int number = StringToTag(name);
    if (number == -1)
        RaiseTolvuException("Tag: %s is not defined!", name.c_str());
    // Callers must test for -1 before using the number as a tag. Cast to UInt32 it would become
    // 4294967295.
    return number;
}

// The reverse of CheckedTag, from number to name. It serves both tag getters, so GameObject and
// Component report an undefined tag in the same way.
MonoString* TagName(GameObject& gameObject)
{
    const std::string& name = TagToString(gameObject.GetTag());
    // An empty name marks a tag number without a name. The script then gets an exception and null,
    // not an empty string.
    if (name.empty())
    {
        RaiseTolvuException("GameObject has undefined tag!");
        return nullptr;
    }
    return NewManagedStringFromStdString(name);
}

// Shared by the active setters of GameObject and Component, so a change here affects both.
void SetActive(GameObject& gameObject, bool active)
{
    if (active)
        gameObject.Activate();
    else
        gameObject.Deactivate(0);
}

MonoArray* WrapGameObjects(const std::vector<GameObject*>& gameObjects)
{
    // The array gets its final length and the element type GameObject at once. An empty vector
    // gives an array of length 0, not null.
    MonoArray* array = mono_array_new(mono_domain_get(), ClassIDToManagedClass(ClassID(GameObject)), gameObjects.size());
    // Elements go in through mono_array_setref because it tells the garbage collector about the
    // stored reference, which a plain memory write would not do. The order of the vector is kept.
    for (size_t i = 0; i < gameObjects.size(); ++i)
        mono_array_setref(array, i, NativeObjectToManaged(gameObjects[i]));
    return array;
}

// --- GameObject -----------------------------------------------------------------------------------

// The managed object exists first (its constructor runs this); the engine object is linked to it.
void GameObject_Internal_CreateGameObject(MonoObject* self, MonoString* name)
{
    // Only a null name gets the default text. An empty managed string is not null, so it goes
    // through the conversion and is used as given.
    std::string text = name ? ManagedStringToStdString(name) : std::string("New Game Object");
    GameObject* gameObject = CreateGameObject(text, "Transform", nullptr);
    // Linking comes last because it needs both halves: the managed object passed in and the engine
    // object just created. Nothing is returned, since the caller already holds the managed object.
    LinkManagedWrapper(self, gameObject);
}

// The managed PrimitiveType crosses as its integer value and is passed on unchanged.
GameObject* GameObject_CreatePrimitive(int type) { return CreatePrimitive(type); }

GameObject* GameObject_Find(MonoString* name)
{
    // The temporary string lives until the end of this statement, so the pointer from c_str() is
    // valid for the length of the call.
    Transform* transform = FindGameObjectByPath(ManagedStringToStdString(name).c_str());
    // The search yields a Transform, which has to be turned into its game object. No match gives
    // null without an exception.
    return transform ? transform->GetGameObjectPtr() : nullptr;
}

GameObject* GameObject_FindGameObjectWithTag(MonoString* tag)
{
    int number = CheckedTag(tag);
    // Null has two meanings here: for an unknown tag CheckedTag has already raised, while for a
    // known tag null is simply the answer of the search.
    return number == -1 ? nullptr : FindGameObjectWithTag(number);
}

MonoArray* GameObject_FindGameObjectsWithTag(MonoString* tag)
{
    int number = CheckedTag(tag);
    // An unknown tag gives null with an exception pending, whereas a known tag that matches no
    // object gives an empty array from WrapGameObjects.
    if (number == -1)
        return nullptr;
    // Each call its own list: a search made from a handler must not clear its caller's.
    std::vector<GameObject*> found;
    FindGameObjectsWithTag(number, found);
    return WrapGameObjects(found);
}

// A StrictObject receiver is dereferenced without a test in the body. Compare
// Component_CompareTag, which takes a LenientObject and has to check the native pointer itself.
MonoObject* GameObject_GetComponent(StrictObject<GameObject> self, MonoReflectionType* type)
{
    return GetComponentWithType(*self, type);
}

MonoArray* GameObject_GetComponents(StrictObject<GameObject> self, MonoReflectionType* type)
{
    // The flag is the only difference from GetComponentsWithCorrectReturnType below, which passes
    // true. The two must otherwise stay alike.
    return GetComponentsWithType(*self, type, false);
}

MonoArray* GameObject_GetComponentsWithCorrectReturnType(StrictObject<GameObject> self, MonoReflectionType* type)
{
    return GetComponentsWithType(*self, type, true);
}

MonoObject* GameObject_GetComponentByName(StrictObject<GameObject> self, MonoString* name)
{
    // The managed string is converted first, as the lookup works on a native one. The result is
    // already a managed object and is returned as it is.
    return GetComponentByName(*self, ManagedStringToStdString(name));
}

MonoObject* GameObject_Internal_AddComponentWithType(StrictObject<GameObject> self, MonoReflectionType* type)
{
    // Takes the managed type object, while GameObject_AddComponent below takes a class name. Each
    // goes to its own helper, so a change to one way of adding does not reach the other.
    return AddComponentWithType(*self, type);
}

MonoObject* GameObject_AddComponent(StrictObject<GameObject> self, MonoString* className)
{
    return AddComponentWithName(*self, ManagedStringToStdString(className));
}

// The unnamed int stands for the SendMessageOptions argument of the managed declaration. It has to
// stay in the parameter list so that the native signature matches that declaration.
void GameObject_SendMessage(StrictObject<GameObject> self, MonoString* method, MonoObject* value, int)
{
    SendMessageToGameObject(*self, ManagedStringToStdString(method).c_str(), value);
}

void GameObject_SendMessageUpwards(StrictObject<GameObject> self, MonoString* method, MonoObject* value, int)
{
    // Same arguments as SendMessage. Only the helper differs, and with it the set of objects
    // reached.
    SendMessageUpwards(*self, ManagedStringToStdString(method).c_str(), value);
}

void GameObject_BroadcastMessage(StrictObject<GameObject> self, MonoString* method, MonoObject* value, int)
{
    BroadcastMessage(*self, ManagedStringToStdString(method).c_str(), value);
}

// Through the class registry: a shortcut answers as soon as its class has components.
template <int kClassID>
Component* GameObject_Shortcut(StrictObject<GameObject> self)
{
    // The class number is a template argument because a table entry holds a plain function and
    // cannot pass an extra value. Each number yields a function of its own: get_transform binds
    // GameObject_Shortcut<4>, which asks for class 4.
    return self->FindComponentOfClass(kClassID);
}

bool GameObject_get_active(StrictObject<GameObject> self)
{
    return self->IsActive();
}

void GameObject_set_active(StrictObject<GameObject> self, bool value)
{
    SetActive(*self, value);
}

int GameObject_get_layer(StrictObject<GameObject> self)
{
    return int(self->GetLayer());
}

void GameObject_set_layer(StrictObject<GameObject> self, int value)
{
    // Layers are int for scripts and unsigned in the engine, hence the cast here and the opposite
    // one in the getter. The cast does not clamp: -1 would arrive as 4294967295.
    self->SetLayer(UInt32(value));
}

MonoString* GameObject_get_tag(StrictObject<GameObject> self)
{
    return TagName(*self);
}

void GameObject_set_tag(StrictObject<GameObject> self, MonoString* value)
{
    int number = CheckedTag(value);
    // With an unknown tag the object keeps the tag it had, and the script sees the exception from
    // CheckedTag.
    if (number != -1)
        self->SetTag(UInt32(number));
}

bool GameObject_CompareTag(StrictObject<GameObject> self, MonoString* tag)
{
    int number = CheckedTag(tag);
    // Tags are compared as numbers, not as text. The -1 test must come first, so that the failure
    // value is never cast to UInt32 and compared. An unknown tag therefore both raises and answers
    // false.
    return number != -1 && UInt32(number) == self->GetTag();
}

// The answer does not depend on the object, so the receiver has no name. The setter below keeps
// nothing, so reading after setting true still gives false.
bool GameObject_get_isStatic(StrictObject<GameObject>)
{
    return false;
}

void GameObject_set_isStatic(StrictObject<GameObject>, bool)
{
}

// With the clip's own wrap mode.
void GameObject_SampleAnimation(StrictObject<GameObject> self, StrictObject<AnimationClip> clip, float time)
{
    SampleAnimation(*self, *clip, time, clip->GetWrapMode());
}

// Takes bare MonoObject pointers instead of StrictObject, since neither argument is used. The call
// logs an error and returns; it does not raise an exception.
void GameObject_PlayAnimation(MonoObject*, MonoObject*)
{
    ErrorString("gameObject.PlayAnimation() is not supported anymore. Use animation.Play();");
}

void GameObject_StopAnimation(MonoObject*)
{
    ErrorString("gameObject.StopAnimation(); is not supported anymore. Use animation.Stop();");
}

// --- Component ------------------------------------------------------------------------------------

// The component's game object; raises when it is not attached.
GameObject* AttachedGameObject(Component& component)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    // The null pointer is still returned after the raise, so each caller has to test the result
    // before using it.
    if (gameObject == nullptr)
        RaiseTolvuException("The component is not attached to any game object!");
    return gameObject;
}

GameObject* Component_get_gameObject(StrictObject<Component> self)
{
    // Does not go through AttachedGameObject, so a component without a game object gives null here
    // and raises nothing, unlike the other calls that need the object.
    return self->GetGameObjectPtr();
}

bool Component_get_active(StrictObject<Component> self)
{
    // Asks the component itself, while the setter below acts on its game object. Setting the value
    // on one component thus changes the whole object, including its other components.
    return self->IsActive();
}

void Component_set_active(StrictObject<Component> self, bool value)
{
    if (GameObject* gameObject = AttachedGameObject(*self))
        SetActive(*gameObject, value);
}

// The Component twin of GameObject_Shortcut, with one more step: it goes to the game object first
// and searches there. An unattached component raises and gives null. Both templates need the same
// parameter and the same suffix, because SHORTCUTS builds either name from its argument.
template <int kClassID>
Component* Component_Shortcut(StrictObject<Component> self)
{
    GameObject* gameObject = AttachedGameObject(*self);
    return gameObject ? gameObject->FindComponentOfClass(kClassID) : nullptr;
}

MonoObject* Component_GetComponent(StrictObject<Component> self, MonoReflectionType* type)
{
    GameObject* gameObject = AttachedGameObject(*self);
    // The search runs on the game object, so the result can be a sibling of this component or the
    // component itself.
    return gameObject ? GetComponentWithType(*gameObject, type) : nullptr;
}

MonoArray* Component_GetComponents(StrictObject<Component> self, MonoReflectionType* type)
{
    GameObject* gameObject = AttachedGameObject(*self);
    // Null here means that the component is not attached and an exception was raised. When it is
    // attached, the result of the helper is passed on as it is.
    return gameObject ? GetComponentsWithType(*gameObject, type, false) : nullptr;
}

MonoArray* Component_GetComponentsWithCorrectReturnType(StrictObject<Component> self, MonoReflectionType* type)
{
    GameObject* gameObject = AttachedGameObject(*self);
    // Passing true is what separates this from Component_GetComponents, just as in the GameObject
    // pair.
    return gameObject ? GetComponentsWithType(*gameObject, type, true) : nullptr;
}

MonoString* Component_get_tag(StrictObject<Component> self)
{
    GameObject* gameObject = AttachedGameObject(*self);
    // Can raise for two reasons: AttachedGameObject reports a missing game object, and TagName
    // reports a tag without a name. Both end in null.
    return gameObject ? TagName(*gameObject) : nullptr;
}

void Component_set_tag(StrictObject<Component> self, MonoString* value)
{
    // Attachment is checked before the tag, so an unattached component given an unknown tag
    // reports only the missing game object. Component_CompareTag below uses the opposite order.
    GameObject* gameObject = AttachedGameObject(*self);
    if (gameObject == nullptr)
        return;
    int number = CheckedTag(value);
    if (number != -1)
        gameObject->SetTag(UInt32(number));
}

// The tag is looked up first, so an unknown tag is reported even for a destroyed receiver.
bool Component_CompareTag(LenientObject<Component> self, MonoString* tag)
{
    int number = CheckedTag(tag);
    if (number == -1)
        return false;
    // LenientObject lets a null native pointer through, so the test must be made here, before the
    // dereference below. Using StrictObject instead would take the order of the two checks out of
    // this function's hands.
    if (self.native == nullptr)
    {
        RaiseNullReferenceException();
        return false;
    }
    // The last of three checks, each with its own exception: unknown tag, then missing native
    // object, then missing game object. A live but unattached component with a known tag gets as
    // far as this line and answers false.
    GameObject* gameObject = AttachedGameObject(*self.native);
    return gameObject != nullptr && UInt32(number) == gameObject->GetTag();
}

void Component_SendMessage(StrictObject<Component> self, MonoString* method, MonoObject* value, int)
{
    // A component has no messages of its own here: the call goes to its game object, so the
    // receiver is the same as if the script had called the GameObject version. Without a game
    // object nothing is sent.
    if (GameObject* gameObject = AttachedGameObject(*self))
        SendMessageToGameObject(*gameObject, ManagedStringToStdString(method).c_str(), value);
}

void Component_SendMessageUpwards(StrictObject<Component> self, MonoString* method, MonoObject* value, int)
{
    if (GameObject* gameObject = AttachedGameObject(*self))
        SendMessageUpwards(*gameObject, ManagedStringToStdString(method).c_str(), value);
}

void Component_BroadcastMessage(StrictObject<Component> self, MonoString* method, MonoObject* value, int)
{
    if (GameObject* gameObject = AttachedGameObject(*self))
        BroadcastMessage(*gameObject, ManagedStringToStdString(method).c_str(), value);
}

// Kind is pasted in front of _Shortcut, so SHORTCUTS(Component) binds get_camera to
// Component_Shortcut<20>. The numbers must be the class IDs of the declared types: each instance
// returns a plain Component*, so the compiler would accept a wrong number. The last entry has no
// trailing comma; the place of use supplies it.
#define SHORTCUTS(Kind)                                                                                            \
    TOLVU_INTERNAL_CALL("get_transform", "public extern Transform transform", Kind##_Shortcut<4>),                \
        TOLVU_INTERNAL_CALL("get_rigidbody", "public extern Rigidbody rigidbody", Kind##_Shortcut<54>),           \
        TOLVU_INTERNAL_CALL("get_camera", "public extern Camera camera", Kind##_Shortcut<20>),                    \
        TOLVU_INTERNAL_CALL("get_light", "public extern Light light", Kind##_Shortcut<108>),                      \
        TOLVU_INTERNAL_CALL("get_animation", "public extern Animation animation", Kind##_Shortcut<111>),          \
        TOLVU_INTERNAL_CALL("get_constantForce", "public extern ConstantForce constantForce", Kind##_Shortcut<75>), \
        TOLVU_INTERNAL_CALL("get_renderer", "public extern Renderer renderer", Kind##_Shortcut<25>),              \
        TOLVU_INTERNAL_CALL("get_audio", "public extern AudioSource audio", Kind##_Shortcut<82>),                 \
        TOLVU_INTERNAL_CALL("get_guiText", "public extern GUIText guiText", Kind##_Shortcut<132>),                \
        TOLVU_INTERNAL_CALL("get_networkView", "public extern NetworkView networkView", Kind##_Shortcut<148>),    \
        TOLVU_INTERNAL_CALL("get_guiElement", "public extern GUIElement guiElement", Kind##_Shortcut<133>),       \
        TOLVU_INTERNAL_CALL("get_guiTexture", "public extern GUITexture guiTexture", Kind##_Shortcut<131>),       \
        TOLVU_INTERNAL_CALL("get_collider", "public extern Collider collider", Kind##_Shortcut<56>),              \
        TOLVU_INTERNAL_CALL("get_hingeJoint", "public extern HingeJoint hingeJoint", Kind##_Shortcut<59>),        \
        TOLVU_INTERNAL_CALL("get_particleEmitter", "public extern ParticleEmitter particleEmitter", Kind##_Shortcut<88>)

// Expands to three entries for the given Kind, for example Component_SendMessage. Both classes
// therefore need all three functions with the same suffixes. The commas inside the declarations
// are part of string literals and do not split the macro arguments.
#define MESSAGES(Kind)                                                                                              \
    TOLVU_INTERNAL_CALL("SendMessageUpwards",                                                                       \
                        "public extern void SendMessageUpwards(string methodName, object value, SendMessageOptions options)", \
                        Kind##_SendMessageUpwards),                                                                 \
        TOLVU_INTERNAL_CALL("SendMessage",                                                                          \
                            "public extern void SendMessage(string methodName, object value, SendMessageOptions options)", \
                            Kind##_SendMessage),                                                                    \
        TOLVU_INTERNAL_CALL("BroadcastMessage",                                                                     \
                            "public extern void BroadcastMessage(string methodName, object parameter, SendMessageOptions options)", \
                            Kind##_BroadcastMessage)

// Names such as get_tag and CompareTag occur twice, once for each class. Only the
// TOLVU_BINDING_TYPE entry above them tells them apart, so an entry moved across the Component
// marker would be bound to the wrong class.
const InternalCallEntry kEntries[] = {
    TOLVU_BINDING_TYPE("TolvuEngine.GameObject", "public sealed partial class GameObject"),
    TOLVU_INTERNAL_CALL("CreatePrimitive", "public static extern GameObject CreatePrimitive(PrimitiveType type)",
                        GameObject_CreatePrimitive),
    TOLVU_INTERNAL_CALL("GetComponent", "public extern Component GetComponent(System.Type type)", GameObject_GetComponent),
    TOLVU_INTERNAL_CALL("GetComponentByName", "private extern Component GetComponentByName(string type)",
                        GameObject_GetComponentByName),
    TOLVU_INTERNAL_CALL("get_isStatic", "public extern bool isStatic", GameObject_get_isStatic),
    TOLVU_INTERNAL_CALL("set_isStatic", "public extern bool isStatic", GameObject_set_isStatic),
    TOLVU_INTERNAL_CALL("GetComponents", "public extern Component[] GetComponents(System.Type type)",
                        GameObject_GetComponents),
    TOLVU_INTERNAL_CALL("GetComponentsWithCorrectReturnType",
                        "private extern Component[] GetComponentsWithCorrectReturnType(System.Type type)",
                        GameObject_GetComponentsWithCorrectReturnType),
    SHORTCUTS(GameObject),
    TOLVU_INTERNAL_CALL("get_layer", "public extern int layer", GameObject_get_layer),
    TOLVU_INTERNAL_CALL("set_layer", "public extern int layer", GameObject_set_layer),
    TOLVU_INTERNAL_CALL("get_active", "public extern bool active", GameObject_get_active),
    TOLVU_INTERNAL_CALL("set_active", "public extern bool active", GameObject_set_active),
    TOLVU_INTERNAL_CALL("get_tag", "public extern string tag", GameObject_get_tag),
    TOLVU_INTERNAL_CALL("set_tag", "public extern string tag", GameObject_set_tag),
    TOLVU_INTERNAL_CALL("CompareTag", "public extern bool CompareTag(string tag)", GameObject_CompareTag),
    TOLVU_INTERNAL_CALL("FindGameObjectWithTag", "public static extern GameObject FindGameObjectWithTag(string tag)",
                        GameObject_FindGameObjectWithTag),
    TOLVU_INTERNAL_CALL("FindGameObjectsWithTag", "public static extern GameObject[] FindGameObjectsWithTag(string tag)",
                        GameObject_FindGameObjectsWithTag),
    MESSAGES(GameObject),
    TOLVU_INTERNAL_CALL("AddComponent", "public extern Component AddComponent(string className)", GameObject_AddComponent),
    TOLVU_INTERNAL_CALL("Internal_AddComponentWithType",
                        "private extern Component Internal_AddComponentWithType(System.Type componentType)",
                        GameObject_Internal_AddComponentWithType),
    TOLVU_INTERNAL_CALL("Internal_CreateGameObject",
                        "private static extern void Internal_CreateGameObject(GameObject mono, string name)",
                        GameObject_Internal_CreateGameObject),
    TOLVU_INTERNAL_CALL("SampleAnimation", "public extern void SampleAnimation(AnimationClip animation, float time)",
                        GameObject_SampleAnimation),
    TOLVU_INTERNAL_CALL("PlayAnimation", "public extern void PlayAnimation(AnimationClip animation)",
                        GameObject_PlayAnimation),
    TOLVU_INTERNAL_CALL("StopAnimation", "public extern void StopAnimation()", GameObject_StopAnimation),
    TOLVU_INTERNAL_CALL("Find", "public static extern GameObject Find(string name)", GameObject_Find),

    TOLVU_BINDING_TYPE("TolvuEngine.Component", "public partial class Component"),
    SHORTCUTS(Component),
    TOLVU_INTERNAL_CALL("get_gameObject", "public extern GameObject gameObject", Component_get_gameObject),
    TOLVU_INTERNAL_CALL("GetComponent", "public extern Component GetComponent(System.Type type)", Component_GetComponent),
    TOLVU_INTERNAL_CALL("GetComponents", "public extern Component[] GetComponents(System.Type type)",
                        Component_GetComponents),
    TOLVU_INTERNAL_CALL("GetComponentsWithCorrectReturnType",
                        "private extern Component[] GetComponentsWithCorrectReturnType(System.Type type)",
                        Component_GetComponentsWithCorrectReturnType),
    TOLVU_INTERNAL_CALL("get_active", "public extern bool active", Component_get_active),
    TOLVU_INTERNAL_CALL("set_active", "public extern bool active", Component_set_active),
    TOLVU_INTERNAL_CALL("get_tag", "public extern string tag", Component_get_tag),
    TOLVU_INTERNAL_CALL("set_tag", "public extern string tag", Component_set_tag),
    TOLVU_INTERNAL_CALL("CompareTag", "public extern bool CompareTag(string tag)", Component_CompareTag),
    MESSAGES(Component),
};
}

// The first argument names this table and kEntries supplies its contents. kEntries is visible here
// although it sits in the unnamed namespace, because both are in the same source file.
TOLVU_BINDING_TABLE(GameObject, kEntries)
