/*
 * Destroys objects, finds them by managed type, adds components and delivers messages on behalf of
 * scripts. For component lookups a managed class is first resolved to an engine class ID or to a
 * script marker, and that answer decides whether components are compared by native class ID or by
 * their script class. Disabling and messaging run script handlers in the middle of a walk, so
 * those walks keep instance IDs or a lifetime watch instead of relying on a pointer across a call.
 * Resolved classes are cached in static state until the engine image changes.
 */
#include "Runtime/Export/ScriptingObjectHelpers.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectLifetimeWatch.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptInvocation.h"
#include "Runtime/Mono/ScriptingObjectLink.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace
{
// OnDisable runs scripts, which may destroy the game object or its other components with
// DestroyImmediate: the walk re-checks the game object after every call and stops once it is gone.
// Answers whether the game object is still alive.
bool DisableBehaviours(GameObject& gameObject)
{
    ObjectLifetimeWatch watch(gameObject);
    // The count is read anew at each step, so the index stays in range when OnDisable removes
    // components.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (Behaviour* behaviour = dynamic_pptr_cast<Behaviour>(gameObject.GetComponentPtrAtIndex(i)))
        {
            behaviour->SetEnabled(false);
            // False tells the caller that its reference is dead and must not be touched again, not
            // even to reach the transform.
            if (!watch.Alive())
                return false;
        }
    }
    return true;
}

// Serves the scene-only search mode. The checks run from general to special: persistent objects
// are out, game objects answer by their own active state, and components by theirs, with one
// exception for scriptable objects.
bool IsSceneObjectInUse(Object& object)
{
    if (object.IsPersistent())
        return false;
    if (GameObject* gameObject = dynamic_pptr_cast<GameObject>(&object))
        return gameObject->IsActive();
    Component* component = dynamic_pptr_cast<Component>(&object);
    // An object that is neither game object nor component has no active state to ask for, so not
    // being persistent is enough.
    if (component == nullptr)
        return true;
    if (MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(&object))
    {
        // A MonoBehaviour can also carry a scriptable object, which counts as in use whatever
        // IsActive would say. Without a script the component's active state decides.
        MonoScript* script = behaviour->GetScript();
        if (script != nullptr && script->GetScriptType() == kScriptKindScriptableObject)
            return true;
    }
    return component->IsActive();
}
}

void DestroyObjectFromScript(int instanceID, float delay)
{
    Object* object = PPtr<Object>::FromInstanceID(instanceID);
    if (object == nullptr)
        return;
    // With a positive delay nothing is disabled here, and the object keeps running until the
    // delayed destruction. A delay of 0 or -1 enters this block.
    if (delay <= 0.0f)
    {
        ObjectLifetimeWatch watch(*object);
        if (Behaviour* behaviour = dynamic_pptr_cast<Behaviour>(object))
            behaviour->SetEnabled(false);
        else if (GameObject* gameObject = dynamic_pptr_cast<GameObject>(object))
        {
            // The children are gathered only if the game object outlived its own handlers;
            // otherwise the transform query would go through a dead pointer.
            if (DisableBehaviours(*gameObject))
            {
                // Children by ID: a child's OnDisable may destroy a sibling, the parent or itself.
                std::vector<int> children;
                if (Transform* transform = gameObject->QueryComponent<Transform>())
                    for (int i = 0; i < transform->GetChildrenCount(); ++i)
                        children.push_back(transform->GetChild(i).GetGameObjectInstanceID());
                // The list was complete before the first child's handler ran, so children attached
                // by a handler are not visited. The result for a child is not needed, as its
                // pointer is not used again.
                for (int childID : children)
                {
                    if (GameObject* child = PPtr<GameObject>::FromInstanceID(childID))
                        DisableBehaviours(*child);
                    // The watch is on the parent, which a child's OnDisable may have destroyed;
                    // its destruction is then already done.
                    if (!watch.Alive())
                        return;
                }
            }
        }
        // Covers the behaviour case and a game object lost in its own OnDisable. The pointer may
        // be passed on only while the watch still reports it alive.
        if (!watch.Alive())
            return;
    }
    DestroyObjectDelayed(object, delay);
}

MonoArray* FindAllObjectsOfType(MonoReflectionType* type, FindObjectsMode mode)
{
    MonoClass* klass = ReflectionTypeToClass(type);
    if (klass == nullptr)
    {
        ErrorString("FindAllObjectsOfType: Invalid Type");
        return nullptr;
    }
    // For script types this ID is wider than the type asked for; the wrapper check in the loop
    // narrows the result.
    const int classID = ManagedClassToClassID(klass);
    if (classID == -1)
    {
        ErrorString(std::string("FindAllObjectsOfType: The type has to be derived from TolvuEngine.Object. Type is ") +
                    mono_class_get_name(klass) + ".");
        return nullptr;
    }
    std::vector<int> ids;
    Object::FindAllDerivedInstanceIDs(classID, &ids);
    // Sorting gives callers a stable order: IDs 40, -12 and 7 come out as -12, 7, 40.
    std::sort(ids.begin(), ids.end());

    std::vector<MonoObject*> found;
    found.reserve(ids.size());
    // Each ID is resolved again when its turn comes, and one that no longer yields an object is
    // skipped.
    for (int id : ids)
    {
        Object* object = PPtr<Object>::FromInstanceID(id);
        if (object == nullptr)
            continue;
        // Objects flagged kDontSave pass only with kFindAll. Others are dropped only when the mode
        // is kFindSceneObjects and they are not in use: an inactive game object is left out in
        // mode 1 but kept in modes 0 and 2.
        if ((object->GetHideFlags() & kDontSave) != 0 ? mode != kFindAll
                                                       : mode == kFindSceneObjects && !IsSceneObjectInUse(*object))
            continue;
        MonoObject* wrapper = NativeObjectToManaged(object);
        if (wrapper == nullptr)
            continue;
        // Script components share a native class, so the class of the managed wrapper decides
        // whether one is of the requested type. Objects of other native classes were already
        // settled by the class ID.
        if (IsDerivedFromClassID(object, ClassID(MonoBehaviour)) &&
            !mono_class_is_subclass_of(mono_object_get_class(wrapper), klass, true))
            continue;
        found.push_back(wrapper);
    }
    // Sized only after the filtering, so the array has no null slots.
    MonoArray* array = mono_array_new(mono_domain_get(), klass, found.size());
    // References are stored with mono_array_setref so that the garbage collector learns of them; a
    // plain memory copy would bypass that.
    for (size_t i = 0; i < found.size(); ++i)
        mono_array_setref(array, i, found[i]);
    return array;
}

namespace
{
// The engine class ID of a managed class that counts as an engine class, else -1 (a script
// class); kNoClass for a null class.
constexpr int kNoClass = -2;
// Kept apart from -1, which is left for a class of the engine image whose name has no class ID.
// Callers treat the two differently: -3 leads to a search by script class, -1 matches nothing.
constexpr int kScriptClass = -3;

int LookUpEngineClassID(MonoClass* klass);

// Scripts ask for the same few types again and again; the answer holds until the scripting
// API is loaded again.
int EngineClassIDOf(MonoClass* klass)
{
    // Answered before the cache is touched, so null never becomes a key.
    if (klass == nullptr)
        return kNoClass;
    static MonoImage* cachedImage = nullptr;
    static std::unordered_map<MonoClass*, int> cache;
    MonoManager* manager = GetMonoManagerPtr();
    MonoImage* image = manager ? manager->GetEngineImage() : nullptr;
    // The keys are bare class pointers, which mean nothing once their image has been replaced. A
    // changed image therefore empties the whole cache before the lookup.
    if (image != cachedImage)
    {
        cache.clear();
        cachedImage = image;
    }
    auto found = cache.find(klass);
    if (found != cache.end())
        return found->second;
    const int classID = LookUpEngineClassID(klass);
    // Answers of -1 and kScriptClass are stored too, so a failed name lookup is not repeated
    // either.
    cache.emplace(klass, classID);
    return classID;
}

int LookUpEngineClassID(MonoClass* klass)
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* monoBehaviour = manager ? manager->GetCommonClasses().monoBehaviour : nullptr;
    const bool engineImage = manager && mono_class_get_image(klass) == manager->GetEngineImage();
    // A class counts as a subclass of itself here, so MonoBehaviour is treated as a script class
    // like the classes derived from it.
    const bool scriptComponent = monoBehaviour && mono_class_is_subclass_of(klass, monoBehaviour, false);
    // The image is checked before any name is looked up: a user's class that happens to be called
    // Transform lives in another image and stays a script class. Interfaces have no native class
    // and can only be matched against scripts.
    if (!engineImage || scriptComponent || (mono_class_get_flags(klass) & MONO_TYPE_ATTR_INTERFACE) != 0)
        return kScriptClass;
    return Object::StringToClassID(mono_class_get_name(klass));
}

bool IsScriptComponentOf(GameObject& gameObject, int index, MonoClass* klass, bool needInstance)
{
    // This test is what makes the static_cast below valid.
    if (!Object::IsDerivedFromClassID(gameObject.GetComponentClassIDAtIndex(index), ClassID(MonoBehaviour)))
        return false;
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(gameObject.GetComponentPtrAtIndex(index));
    // With needInstance set, a component whose managed object does not exist is refused.
    // ForEachMatch passes false and so matches by class alone.
    if (behaviour == nullptr || (needInstance && behaviour->GetInstance() == nullptr))
        return false;
    MonoClass* scriptClass = behaviour->GetClass();
    // The last argument lets interfaces count, so asking for an interface finds the scripts that
    // implement it.
    return scriptClass != nullptr && mono_class_is_subclass_of(scriptClass, klass, true);
}

// Calls visit for matching components in index order until it returns false. Expects classID to be
// kScriptClass or a real engine ID; callers sort out kNoClass and -1 beforehand.
template <class Visit>
void ForEachMatch(GameObject& gameObject, MonoClass* klass, int classID, Visit visit)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        const bool matches = classID == kScriptClass
                                 ? IsScriptComponentOf(gameObject, i, klass, false)
                                 : Object::IsDerivedFromClassID(gameObject.GetComponentClassIDAtIndex(i), classID);
        if (matches && !visit(gameObject.GetComponentPtrAtIndex(i)))
            return;
    }
}

// By instance ID: the new component's Awake may have destroyed the game object.
void LogAddFailure(int gameObjectID, const std::string& error)
{
    LogMessage(error, 0, __FILE__, __LINE__, kLog, gameObjectID, 0);
}
}

MonoObject* GetComponentWithType(GameObject& gameObject, MonoReflectionType* type)
{
    MonoClass* klass = ReflectionTypeToClass(type);
    const int classID = EngineClassIDOf(klass);
    // Both cases end quietly with null, without a logged error.
    if (classID == kNoClass || classID == -1)
        return nullptr;
    if (classID != kScriptClass)
        return NativeObjectToManaged(gameObject.FindComponentOfClass(classID));
    MonoObject* found = nullptr;
    // The visitor goes on while nothing is found, so a match without a wrapper does not end the
    // search.
    ForEachMatch(gameObject, klass, classID, [&](Component* component) {
        found = NativeObjectToManaged(component);
        return found == nullptr;
    });
    return found;
}

MonoArray* GetComponentsWithType(GameObject& gameObject, MonoReflectionType* type, bool typedArray)
{
    MonoClass* klass = ReflectionTypeToClass(type);
    const int classID = EngineClassIDOf(klass);
    if (classID == kNoClass)
        return nullptr;
    // A list of this call's own: a handler run meanwhile may search as well.
    std::vector<MonoObject*> found;
    // A class ID of -1 skips the search but still reaches the array creation, so the caller gets
    // an empty array rather than the null of a null type.
    if (classID != -1)
        ForEachMatch(gameObject, klass, classID, [&](Component* component) {
            if (MonoObject* wrapper = NativeObjectToManaged(component))
                found.push_back(wrapper);
            return true;
        });
    MonoClass* elementClass = typedArray ? klass : ClassIDToManagedClass(ClassID(Component));
    MonoArray* array = mono_array_new(mono_domain_get(), elementClass, found.size());
    for (size_t i = 0; i < found.size(); ++i)
        mono_array_setref(array, i, found[i]);
    return array;
}

MonoObject* GetComponentByName(GameObject& gameObject, const std::string& name)
{
    // Engine names win over scripts of the same name. The class must also derive from Component;
    // the name of any other engine class falls through to the script lookup.
    const int classID = Object::StringToClassID(name);
    if (classID != -1 && Object::IsDerivedFromClassID(classID, ClassID(Component)))
        return NativeObjectToManaged(gameObject.FindComponentOfClass(classID));
    MonoManager* manager = GetMonoManagerPtr();
    MonoScript* script = manager ? manager->FindScriptByClassName(name) : nullptr;
    MonoClass* scriptClass = script ? script->GetClass() : nullptr;
    if (scriptClass == nullptr)
        return nullptr;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (!Object::IsDerivedFromClassID(gameObject.GetComponentClassIDAtIndex(i), ClassID(MonoBehaviour)))
            continue;
        // Matching uses the class of the existing managed object, and that object is returned
        // directly. A component without one is skipped, unlike in GetComponentWithType.
        MonoObject* instance = static_cast<MonoBehaviour*>(gameObject.GetComponentPtrAtIndex(i))->GetInstance();
        if (instance != nullptr && mono_class_is_subclass_of(mono_object_get_class(instance), scriptClass, true))
            return instance;
    }
    return nullptr;
}

MonoObject* AddComponentWithType(GameObject& gameObject, MonoReflectionType* type)
{
    MonoClass* klass = ReflectionTypeToClass(type);
    const int classID = EngineClassIDOf(klass);
    if (classID == kNoClass)
        return nullptr;
    // Taken before the component is added, because its Awake may destroy the game object and the
    // failure log still needs the ID.
    const int gameObjectID = gameObject.GetInstanceID();
    std::string error;
    Component* component = nullptr;
    if (classID == kScriptClass)
    {
        MonoManager* manager = GetMonoManagerPtr();
        // A script already known for the class is preferred; only when there is none is one made
        // from the class itself.
        MonoScript* script = manager ? manager->FindScriptForClass(klass) : nullptr;
        if (script == nullptr)
            script = CreateMonoScriptFromClass(klass);
        if (script != nullptr)
            component = AddComponent(gameObject, ClassID(MonoBehaviour), script, &error);
    }
    else
        component = AddComponent(gameObject, classID, nullptr, &error);
    if (component == nullptr)
    {
        LogAddFailure(gameObjectID, error);
        return nullptr;
    }
    return NativeObjectToManaged(component);
}

MonoObject* AddComponentWithName(GameObject& gameObject, const std::string& name)
{
    const int gameObjectID = gameObject.GetInstanceID();
    std::string error;
    Component* component = AddComponentByName(gameObject, name.c_str(), &error);
    if (component == nullptr)
    {
        LogAddFailure(gameObjectID, error);
        return nullptr;
    }
    return NativeObjectToManaged(component);
}

bool SendMessageToGameObject(GameObject& gameObject, const char* method, MonoObject* argument)
{
    // An inactive game object gets no call and answers false, the same as one without the method.
    if (!gameObject.IsActive())
        return false;
    bool received = false;
    const ObjectLifetimeWatch alive(gameObject);
    // The count is read each step, and only while the game object lives: a handler may add
    // or remove components, or destroy the game object.
    for (int i = 0; alive.Alive() && i < gameObject.GetComponentCount(); ++i)
    {
        // Passing this test makes the cast below valid.
        if (gameObject.GetComponentClassIDAtIndex(i) != ClassID(MonoBehaviour))
            continue;
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(gameObject.GetComponentPtrAtIndex(i));
        MonoObject* instance = behaviour ? behaviour->GetInstance() : nullptr;
        if (instance == nullptr)
            continue;
        MonoClass* klass = mono_object_get_class(instance);
        MonoMethod* found = FindMethodByName(klass, method, false);
        if (found == nullptr)
            continue;
        // Set before the call and independent of how it ends: true means that a component had the
        // method, not that the handler succeeded.
        received = true;
        // As a script call: numbers converted, and a returned enumerator run as a coroutine.
        behaviour->CallWithOptionalArgument(found, argument);
    }
    return received;
}

namespace
{
// Turns a remembered ID back into a pointer after handlers have run; null means that the walk has
// nothing to follow there.
GameObject* LiveGameObject(int instanceID)
{
    return dynamic_pptr_cast<GameObject>(FindLoadedObjectByInstanceID(instanceID));
}
}

void SendMessageUpwards(GameObject& gameObject, const char* method, MonoObject* argument)
{
    // Each next game object from the one before, by instance ID: a handler may destroy or
    // re-parent any of them.
    for (GameObject* target = &gameObject; target != nullptr;)
    {
        const int instanceID = target->GetInstanceID();
        SendMessageToGameObject(*target, method, argument);
        // The old pointer may be dead after the handlers, so the ID is looked up again. If the
        // game object is gone, target becomes null and the walk ends without reaching its former
        // parent.
        target = LiveGameObject(instanceID);
        Transform* transform = target != nullptr ? target->QueryComponent<Transform>() : nullptr;
        // The parent is read after the handlers have run: if A sits under B and its handler moves
        // it under C, C is next and B is passed by. An inactive ancestor gets no call but does not
        // stop the climb.
        Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
        target = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
    }
}

void BroadcastMessage(GameObject& gameObject, const char* method, MonoObject* argument)
{
    // Depth first in child order, with the pending game objects by instance ID on a stack of
    // the walk's own (a handler may destroy the hierarchy below; any depth fits).
    std::vector<int> pending(1, gameObject.GetInstanceID());
    while (!pending.empty())
    {
        // A game object destroyed while it waited on the stack is dropped here, and its children
        // with it.
        GameObject* target = LiveGameObject(pending.back());
        pending.pop_back();
        if (target == nullptr)
            continue;
        const int instanceID = target->GetInstanceID();
        SendMessageToGameObject(*target, method, argument);
        target = LiveGameObject(instanceID);
        // Children are read after the handler, so those it has just added get the message and
        // those it has removed do not. Children of an inactive game object are still pushed.
        Transform* transform = target != nullptr ? target->QueryComponent<Transform>() : nullptr;
        if (transform == nullptr)
            continue;
        // Pushed from last to first, so that the first child ends on top: children 0, 1, 2 go on
        // as 2, 1, 0. Child 0 is popped next, and its own descendants come before child 1.
        for (int i = transform->GetChildrenCount(); i > 0; --i)
            pending.push_back(transform->GetChild(i - 1).GetGameObjectInstanceID());
    }
}
