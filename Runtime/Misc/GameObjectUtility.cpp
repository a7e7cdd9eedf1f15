/*
 * Adds components to game objects, takes objects apart again, and offers tag search, broadcasting
 * and display names. Adding goes from a name to an engine class or script, through refusals and
 * recursive additions of what is required, to the step that creates, attaches and awakes the
 * component. Destroying goes through one checked entry that tells a component, a game object with
 * its hierarchy, and other objects apart. Scripts can run in the middle of both paths and destroy
 * what is being worked on, so the code watches lifetimes or looks instance IDs up again instead of
 * relying on a pointer.
 */
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/BaseClasses/ComponentRequirement.h"
#include "Runtime/BaseClasses/ObjectLifetimeWatch.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

namespace
{
const char kEngineNamespacePrefix[] = "TolvuEngine.";
// The Deactivate mode of a component that is removed from an active game object.
const int kRemoveComponentDeactivate = 2;

const char kDestroyDuringPhysicsCallback[] =
    "Destroying object immediately is not permitted during physics trigger and contact callbacks. "
    "You must use Destroy instead.";
const char kDestroyMultipleTimes[] =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";

void SetError(std::string* error, const std::string& message)
{
    if (error != nullptr)
        *error = message;
}

// --- Managed classes (null classes, as without a script runtime, answer no) --------------------

bool ManagedClassIsOrDerives(MonoClass* klass, MonoClass* parent)
{
    if (klass == nullptr || parent == nullptr)
        return false;
    // The last argument lets interfaces count as parents, so a required interface is met by a
    // component whose class implements it.
    return klass == parent || mono_class_is_subclass_of(klass, parent, true);
}

// The types the script class lists in its required-component attributes.
std::vector<MonoClass*> GetScriptRequiredComponents(MonoClass* scriptClass)
{
    std::vector<MonoClass*> classes;
    MonoManager* manager = GetMonoManagerPtr();
    if (scriptClass == nullptr || manager == nullptr)
        return classes;
    MonoMethod* query = manager->GetCommonClasses().getRequiredComponents;
    if (query == nullptr)
        return classes;
    // The query gets no instance, only the script class's reflection type as its single argument.
    void* args[] = {mono_type_get_object(mono_domain_get(), mono_class_get_type(scriptClass))};
    MonoObject* exception = nullptr;
    MonoArray* types = reinterpret_cast<MonoArray*>(mono_runtime_invoke(query, nullptr, args, &exception));
    // An exception inside the query is dropped and counts as no requirements, so it blocks neither
    // adding nor removing a component.
    if (exception != nullptr || types == nullptr)
        return classes;
    const int count = GetManagedArrayLength(types);
    for (int i = 0; i < count; ++i)
    {
        MonoReflectionType* type = mono_array_get(types, MonoReflectionType*, i);
        if (type != nullptr)
            classes.push_back(ReflectionTypeToClass(type));
    }
    return classes;
}

// The script's class name with its namespace; empty when the script does not resolve.
std::string GetScriptClassFullName(const MonoBehaviour& behaviour)
{
    MonoScript* script = behaviour.GetScript();
    if (script == nullptr)
        return std::string();
    if (script->GetNameSpace().empty())
        return script->GetScriptClassName();
    return script->GetNameSpace() + "." + script->GetScriptClassName();
}

bool HasComponentOfManagedClass(GameObject& gameObject, MonoClass* klass)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component != nullptr && IsComponentOfManagedClass(*component, klass))
            return true;
    }
    return false;
}

// Adds what the script's required-component attributes ask for; failures are logged.
void AddScriptRequiredComponents(GameObject& gameObject, MonoClass* scriptClass)
{
    for (MonoClass* required : GetScriptRequiredComponents(scriptClass))
    {
        // A component of a derived class meets the requirement too, so nothing is added beside it.
        if (required == nullptr || HasComponentOfManagedClass(gameObject, required))
            continue;
        int classID = -1;
        MonoScript* script = nullptr;
        const char* nameSpace = mono_class_get_namespace(required);
        const int engineClassID = Object::StringToClassID(mono_class_get_name(required));
        // The class name alone does not decide: a script class may share its name with an engine
        // class, so the namespace has to match as well (in any case) before the engine class is
        // taken.
        if (nameSpace != nullptr && StrICmp(nameSpace, "TolvuEngine") == 0 && engineClassID != -1 &&
            Object::IsDerivedFromClassID(engineClassID, ClassID(Component)))
        {
            classID = engineClassID;
        }
        else
        {
            MonoManager* manager = GetMonoManagerPtr();
            script = manager != nullptr ? manager->FindScriptForClass(required) : nullptr;
            // A required type that is neither an engine component nor a known script is passed
            // over without a message.
            if (script == nullptr)
                continue;
            classID = ClassID(MonoBehaviour);
        }
        std::string message;
        if (!CheckRequiredClassIsConcrete(gameObject, classID, message) ||
            AddComponent(gameObject, classID, script, &message) == nullptr)
            TOLVU_LOG(message, kError, gameObject.GetInstanceID());
    }
}

// True when the script may be attached, else false with the refusal.
bool CheckScript(MonoScript* script, std::string* error)
{
    if (script == nullptr)
    {
        SetError(error, "Can't add script behaviour because the script couldn't be found.");
        return false;
    }
    // A script that came with a level's assets from the loading thread is built on its first
    // use, as a behaviour of it builds it: one added by name may be that first use.
    if (script->GetScriptType() == MonoScript::kScriptTypeNotInitialized)
        script->Rebuild();
    const char* name = script->GetName();
    const int type = script->GetScriptType();
    if (type == MonoScript::kScriptTypeClassNameDoesNotMatchFileName)
    {
        SetError(error, Format("Can't add script behaviour %s. The scripts file name does not match the name of the "
                               "class defined in the script!",
                               name));
        return false;
    }
    // From here the script is refused in every case; the branches only choose the message that
    // fits the reason.
    if (type != MonoScript::kScriptTypeMonoBehaviourDerived)
    {
        if (script->IsEditorScript())
            SetError(error, Format("Can't add script behaviour %s because it is an editor script. To attach a script "
                                   "it needs to be outside the 'Editor' folder.",
                                   name));
        else if (type == MonoScript::kScriptTypeNotInitialized)
            SetError(error, Format("Script %s has not finished compilation yet. Please wait until compilation of the "
                                   "script has finished and try again.",
                                   name));
        else if (type == MonoScript::kScriptTypeClassIsAbstract)
        {
            MonoClass* klass = script->GetClass();
            // Interfaces arrive in this case together with abstract classes, so the class flags
            // are needed to tell them apart for the message.
            const bool isInterface = klass != nullptr && (mono_class_get_flags(klass) & 0x20) != 0;
            SetError(error, isInterface
                                ? Format("Can't add script behaviour %s. The script can't be an interface!", name)
                                : Format("Can't add script behaviour %s. The script class can't be abstract!", name));
        }
        else
            SetError(error, Format("Can't add script behaviour %s. The script needs to derive from MonoBehaviour!", name));
        return false;
    }
    if (script->GetClass() == nullptr)
    {
        SetError(error, Format("Can't add script behaviour '%s'. The script needs to derive from MonoBehaviour!", name));
        return false;
    }
    return true;
}

void AddComponentsByNameV(GameObject& gameObject, const char* firstName, va_list names)
{
    // The names must end with a null pointer, which is what stops the loop below; without it
    // va_arg would read past the arguments. A null first name means no components, and the list is
    // then not touched. A name that fails is logged and the next one is still tried.
    if (firstName == nullptr)
        return;
    std::string error;
    if (AddComponentByName(gameObject, firstName, &error) == nullptr)
        TOLVU_LOG(error, kError, gameObject.GetInstanceID());
    while (const char* name = va_arg(names, const char*))
    {
        error.clear();
        if (AddComponentByName(gameObject, name, &error) == nullptr)
            TOLVU_LOG(error, kError, gameObject.GetInstanceID());
    }
}

Transform* TransformOf(GameObject& gameObject)
{
    return static_cast<Transform*>(gameObject.FindComponentOfClass(ClassID(Transform)));
}

// The child game objects, in child order; a copy, so that destruction may change the list.
std::vector<GameObject*> ChildGameObjects(GameObject& gameObject)
{
    std::vector<GameObject*> children;
    Transform* transform = TransformOf(gameObject);
    if (transform == nullptr)
        return children;
    const Transform::TransformComList& list = transform->GetChildrenInternal();
    children.reserve(list.size());
    for (const LazyPPtr<Transform>& child : list)
    {
        Transform* childTransform = child;
        if (childTransform != nullptr && childTransform->GetGameObjectPtr() != nullptr)
            children.push_back(childTransform->GetGameObjectPtr());
    }
    return children;
}

bool StillResolvesTo(int instanceID, const Object* object)
{
    // The pointer is only compared and never followed, so it may already point to a deleted
    // object.
    return static_cast<Object*>(PPtr<Object>::FromInstanceID(instanceID)) == object;
}
}

// --- Adding and creating ------------------------------------------------------------------

Component* AddComponent(GameObject& gameObject, int classID, MonoScript* script, std::string* error)
{
    // The order matters: refusals that need no change come first, then the class's requirements,
    // then a script's own, and the component last, so that it awakes with what it depends on
    // already in place. A component added as a requirement stays on the game object even when a
    // later step refuses the one that was asked for.
    const std::string& className = Object::ClassIDToString(classID);
    if (!Object::IsDerivedFromClassID(classID, ClassID(Component)))
    {
        SetError(error, Format("Can't add component because '%s' is not derived from Component.", className.c_str()));
        return nullptr;
    }
    // Derived classes are counted as well, so a component of a subclass also blocks a second one
    // unless the class allows several.
    if (gameObject.CountDerivedComponents(classID) != 0 && !DoesComponentAllowMultiple(classID))
    {
        SetError(error, Format("Can't add component '%s' to %s because such a component is already added to the game "
                               "object!",
                               className.c_str(), gameObject.GetName()));
        return nullptr;
    }

    // A copy: the recursive additions look the table up again.
    const std::vector<SInt32> required = FindRequiredComponentClasses(classID);
    for (SInt32 requiredClassID : required)
    {
        if (gameObject.CountDerivedComponents(requiredClassID) != 0)
            continue;
        std::string message;
        // One class requirement that cannot be met gives up the whole addition. A script's
        // attribute requirements are treated more gently: their failures are logged and the script
        // is still added.
        if (!CheckRequiredClassIsConcrete(gameObject, requiredClassID, message) ||
            AddComponent(gameObject, requiredClassID, nullptr, &message) == nullptr)
        {
            TOLVU_LOG(message, kError, gameObject.GetInstanceID());
            return nullptr;
        }
    }

    if (classID == ClassID(MonoBehaviour))
    {
        if (!CheckScript(script, error))
            return nullptr;
        AddScriptRequiredComponents(gameObject, script->GetClass());
    }

    const Object::RTTI* rtti = Object::FindRTTIByClassID(classID);
    if (rtti != nullptr && rtti->isAbstract)
    {
        SetError(error, Format("Cannot add component of type '%s' because it is abstract. Add component of type that "
                               "is derived from '%s' instead.",
                               className.c_str(), className.c_str()));
        return nullptr;
    }
    return ProduceAndAddComponent(gameObject, classID, script, error);
}

// Makes none of the checks for duplicates, requirements or a usable script; AddComponent does
// those first. The component is created, reset, attached, given its script and then awakened, and
// null is returned when it did not survive its own start.
Component* ProduceAndAddComponent(GameObject& gameObject, int classID, MonoScript* script, std::string* error)
{
    Component* component = static_cast<Component*>(Object::CreateByClassID(classID));
    if (component == nullptr)
    {
        SetError(error, Format("Can't add component because the component '%s' can't be produced.",
                               Object::ClassIDToString(classID).c_str()));
        return nullptr;
    }
    component->Reset();
    // A script may destroy its own component, or the whole game object, from the first of its
    // calls on: its Awake and OnEnable run inside SetScript or the last Awake.
    const ObjectLifetimeWatch added(*component);
    // Copied now because the game object itself may be gone by the time the message is built.
    const std::string gameObjectName = gameObject.GetName();
    auto destroyed = [&] {
        if (added.Alive())
            return false;
        SetError(error, Format("The component '%s' was destroyed while it was being added to %s.",
                               Object::ClassIDToString(classID).c_str(), gameObjectName.c_str()));
        return true;
    };
    gameObject.AddComponentInternal(component);
    if (classID == ClassID(MonoBehaviour))
        static_cast<MonoBehaviour*>(component)->SetScript(script);
    // Tested before anything touches the component again: the Reset below would otherwise run on a
    // deleted object.
    if (destroyed())
        return nullptr;
    // The first Reset ran on a bare component. This one runs when it has its game object and, for
    // a behaviour, its script, and it has to come before Awake.
    component->Reset();
    component->ResetFromGameObject();
    component->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
    if (destroyed())
        return nullptr;
    return component;
}

bool CheckRequiredClassIsConcrete(GameObject& gameObject, int classID, std::string& error)
{
    const Object::RTTI* rtti = Object::FindRTTIByClassID(classID);
    if (rtti == nullptr || !rtti->isAbstract)
        return true;
    // An abstract requirement cannot be filled in by itself, since it does not say which derived
    // class is wanted. The message offers the concrete ones to the user, for example "'First' or
    // 'Second'" when there are two.
    std::vector<int> concrete;
    Object::FindAllDerivedClasses(classID, concrete, true);
    std::string list;
    for (size_t i = 0; i < concrete.size(); ++i)
    {
        if (i != 0)
            list += " or ";
        list += "'" + Object::ClassIDToString(concrete[i]) + "'";
    }
    error = Format("Adding component failed. Add required component of type %s to the game object '%s' first.",
                   list.c_str(), gameObject.GetName());
    return false;
}

Component* AddComponentByName(GameObject& gameObject, const char* name, std::string* error)
{
    if (name == nullptr)
        name = "";
    // The array size includes the terminating zero, so one is taken off: 13 becomes 12 and
    // "TolvuEngine.Camera" is looked up as "Camera".
    const size_t prefixLength = sizeof(kEngineNamespacePrefix) - 1;
    if (std::strncmp(name, kEngineNamespacePrefix, prefixLength) == 0)
        name += prefixLength;

    const int classID = Object::StringToClassID(name);
    // Engine components win over scripts of the same name. A name that belongs to an engine class
    // that is no component falls through, so that a script with that name can still be found.
    if (classID != -1 && Object::IsDerivedFromClassID(classID, ClassID(Component)))
        return AddComponent(gameObject, classID, nullptr, error);

    MonoManager* manager = GetMonoManagerPtr();
    if (MonoScript* script = manager != nullptr ? manager->FindScriptByClassName(name) : nullptr)
        return AddComponent(gameObject, ClassID(MonoBehaviour), script, error);

    // Reached when no script was found either; the class ID now only decides which of the two
    // reasons is given.
    if (classID == -1)
        SetError(error, Format("Can't add component because class '%s' doesn't exist!", name));
    else
        SetError(error, Format("Can't add component because '%s' is not derived from Component.", name));
    return nullptr;
}

void AddComponentsByName(GameObject& gameObject, const char* firstName, ...)
{
    va_list names;
    va_start(names, firstName);
    AddComponentsByNameV(gameObject, firstName, names);
    va_end(names);
}

GameObject* CreateGameObject(const std::string& name, const char* firstComponent, ...)
{
    GameObject* gameObject = static_cast<GameObject*>(Object::CreateByClassID(ClassID(GameObject)));
    if (gameObject == nullptr)
        return nullptr;
    gameObject->Reset();
    gameObject->SetName(name.c_str());
    // Awakened and activated before the first component is added, so each addition works on a
    // finished, active game object. Names that fail are logged and the game object is returned
    // without them.
    gameObject->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
    gameObject->Activate();

    va_list names;
    va_start(names, firstComponent);
    AddComponentsByNameV(*gameObject, firstComponent, names);
    va_end(names);
    return gameObject;
}

// --- Removing and destroying --------------------------------------------------------------

bool CanRemoveComponent(Component& component, std::string& error)
{
    error.clear();
    GameObject* gameObject = component.GetGameObjectPtr();
    // Refused with an empty error text: a component that is not in a game object's list has
    // nothing that could be checked here.
    if (gameObject == nullptr || gameObject->GetComponentIndex(&component) == -1)
        return false;

    const int classID = component.GetClassID();
    if (classID == ClassID(Transform))
    {
        error = "Can't destroy Transform component. If you want to destroy the game object please call 'Destroy' on "
                "the game object instead. Destroying the transform component is not allowed.";
        return false;
    }

    const bool isScript = classID == ClassID(MonoBehaviour);
    MonoClass* scriptClass = isScript ? static_cast<MonoBehaviour&>(component).GetClass() : nullptr;
    // Counts the components of the same class, or the same script class, including the one to be
    // removed. A value above 1 therefore means that another remains to satisfy whatever depends on
    // this kind.
    int sameKind = 0;
    std::string dependents;
    auto addDependent = [&dependents](const std::string& name) {
        if (!dependents.empty())
            dependents += ", ";
        dependents += name;
    };

    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        const int entryClassID = gameObject->GetComponentClassIDAtIndex(i);
        if (entryClassID == ClassID(MonoBehaviour))
        {
            MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(gameObject->GetComponentPtrAtIndex(i));
            MonoClass* entryClass = behaviour != nullptr ? behaviour->GetClass() : nullptr;
            if (isScript && entryClass == scriptClass)
                ++sameKind;
            if (entryClass == nullptr)
                continue;
            for (MonoClass* required : GetScriptRequiredComponents(entryClass))
            {
                // Tests the component that is to go, not its class ID, so a script that requires a
                // base class or an interface of it is also listed as a dependent.
                if (required != nullptr && IsComponentOfManagedClass(component, required))
                    addDependent(std::string(mono_class_get_name(entryClass)) + " (Script)");
            }
            continue;
        }
        if (entryClassID == classID)
            ++sameKind;
        const std::vector<SInt32>& required = FindRequiredComponentClasses(entryClassID);
        // The binary search relies on the required class IDs being in ascending order; in an
        // unsorted list dependents would be missed.
        if (std::binary_search(required.begin(), required.end(), classID))
            addDependent(Object::ClassIDToString(entryClassID));
    }

    // With two of a kind sameKind is 2 and one may go despite its dependents; for the last one it
    // is 1 and the dependents are reported.
    if (dependents.empty() || sameKind > 1)
        return true;
    error = Format("Can't remove %s because %s depends on it", GetComponentDisplayName(component).c_str(),
                   dependents.c_str());
    return false;
}

void DestroyObjectImmediateChecked(Object* object, bool skipDependencyCheck)
{
    // Comes before the null test, so a call from a physics callback is reported even for a null
    // object, with 0 as its ID.
    if (IsImmediateDestructionDisallowed())
    {
        TOLVU_LOG(kDestroyDuringPhysicsCallback, kError, object != nullptr ? object->GetInstanceID() : 0);
        return;
    }
    if (object == nullptr)
        return;

    if (Component* component = dynamic_pptr_cast<Component>(object))
    {
        // Taken while the component is certainly alive; the lookups after the script calls and the
        // messages use it instead of the object.
        const int instanceID = component->GetInstanceID();
        if (component->GetClassID() == ClassID(MonoBehaviour) && static_cast<MonoBehaviour*>(component)->IsDestroying())
        {
            TOLVU_LOG(kDestroyMultipleTimes, kError, instanceID);
            return;
        }
        GameObject* gameObject = component->GetGameObjectPtr();
        // Without a game object there is nothing to deactivate, no dependents to ask and no list
        // to leave.
        if (gameObject == nullptr)
        {
            component->WillDestroyComponent();
            DestroySingleObject(component);
            return;
        }
        if (gameObject->IsDestroying())
        {
            TOLVU_LOG(kDestroyMultipleTimes, kError, instanceID);
            return;
        }
        // Skipping also passes over the refusal to remove a Transform, since that rule is part of
        // CanRemoveComponent.
        if (!skipDependencyCheck)
        {
            std::string error;
            if (!CanRemoveComponent(*component, error))
            {
                TOLVU_LOG(error, kError, instanceID);
                return;
            }
        }
        // Scripts run below may destroy the component themselves: look it up again after each call.
        if (gameObject->IsActive())
        {
            component->Deactivate(kRemoveComponentDeactivate);
            if (!StillResolvesTo(instanceID, component))
                return;
        }
        component->WillDestroyComponent();
        if (!StillResolvesTo(instanceID, component))
            return;
        // Looked up only now, because the calls above may have changed the component list and an
        // earlier index could name another component.
        const int index = gameObject->GetComponentIndex(component);
        if (index == -1)
            TOLVU_LOG("Component Removing internal failure", kError, instanceID);
        else
            gameObject->RemoveComponentAtIndex(index);
        // The component leaves the list before it is deleted, so the game object is not left with
        // an entry for a dead object.
        DestroySingleObject(component);
        return;
    }

    if (GameObject* gameObject = dynamic_pptr_cast<GameObject>(object))
    {
        if (gameObject->IsDestroying())
        {
            TOLVU_LOG(kDestroyMultipleTimes, kError, gameObject->GetInstanceID());
            return;
        }
        DestroyGameObjectHierarchy(*gameObject);
        return;
    }

    DestroySingleObject(object);
}

void DestroyGameObjectHierarchy(GameObject& gameObject)
{
    // Three steps in a fixed order: the whole hierarchy is told while it is still linked together,
    // then the root leaves its parent so that the parent keeps no deleted child, and only then is
    // anything deleted.
    PrepareHierarchyForDestruction(gameObject);
    if (Transform* transform = TransformOf(gameObject))
        transform->RemoveFromParent();
    DeleteHierarchyObjects(gameObject);
}

void PrepareHierarchyForDestruction(GameObject& gameObject)
{
    // Explicit stacks: deep hierarchies need no deep recursion.
    std::vector<GameObject*> pending{&gameObject};
    while (!pending.empty())
    {
        GameObject* next = pending.back();
        pending.pop_back();
        next->WillDestroyGameObject();
        // Read after the call above, so children that it added or removed are taken into account.
        std::vector<GameObject*> children = ChildGameObjects(*next);
        // Reversed onto the stack, so the first child is told first.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
}

void DeleteHierarchyObjects(GameObject& gameObject)
{
    // One level of the walk: a game object, the copy of its children taken when it was reached,
    // and the index of the child to visit next. The object is deleted once that index reaches the
    // end.
    struct Frame
    {
        GameObject* gameObject;
        std::vector<GameObject*> children;
        size_t next;
    };
    std::vector<Frame> stack;
    stack.push_back(Frame{&gameObject, ChildGameObjects(gameObject), 0});
    while (!stack.empty())
    {
        Frame& top = stack.back();
        if (top.next < top.children.size())
        {
            // The child is taken out before the push, because push_back may move the frames and
            // leave top dangling; the continue then fetches top afresh.
            GameObject* child = top.children[top.next++];
            stack.push_back(Frame{child, ChildGameObjects(*child), 0});
            continue;
        }
        // Children go before their parent. A root with two children, the first of which has one
        // child, is deleted as grandchild, first child, second child, root.
        GameObject* done = top.gameObject;
        stack.pop_back();
        // Components first, in list order, then the game object.
        std::vector<Component*> components;
        // The pointers are copied first, so deleting components does not disturb the list that is
        // being walked.
        components.reserve(done->GetComponentCount());
        for (int i = 0; i < done->GetComponentCount(); ++i)
            components.push_back(done->GetComponentPtrAtIndex(i));
        for (Component* component : components)
            DestroySingleObject(component);
        DestroySingleObject(done);
    }
}

void DeleteGameObjectAndComponents(GameObject& gameObject)
{
    // The object map stays locked for the whole deletion, so every path must reach the unlock at
    // the end. Child game objects are not visited; a caller has to deal with them itself.
    LockObjectMap();
    GameObject::Container& entries = gameObject.GetComponentContainerInternal();
    for (GameObject::ComponentPair& entry : entries)
    {
        Object* component = nullptr;
        // A reference that is not resolved yet is looked up by its instance ID instead of through
        // the pointer.
        if (entry.component.IsResolved())
            component = static_cast<Component*>(entry.component);
        else
            component = FindLoadedObjectByInstanceID(entry.component.GetInstanceID());
        Object::DeleteWithAllocator(component);
    }
    // Emptied before the game object is deleted, so it holds no entries for components that are
    // already gone.
    entries.clear();
    Object::DeleteWithAllocator(&gameObject);
    UnlockObjectMap();
}

// --- Searching, broadcasting, display ---------------------------------------------------------

GameObject* FindGameObjectWithTag(int tag)
{
    // Walks only the list of tagged active game objects and takes the first match in list order;
    // what stands in the untagged list is not found.
    for (GameObjectList::Node& node : GetActiveGameObjectLists().tagged)
    {
        if (int(node.GetData()->GetTag()) == tag)
            return node.GetData();
    }
    return nullptr;
}

void FindGameObjectsWithTag(int tag, std::vector<GameObject*>& gameObjects)
{
    for (GameObjectList::Node& node : GetActiveGameObjectLists().tagged)
    {
        // Adds to what the vector already holds; it is not cleared here.
        if (int(node.GetData()->GetTag()) == tag)
            gameObjects.push_back(node.GetData());
    }
}

Component* FindComponentOfClassOrScript(GameObject& gameObject, int classID, MonoScript* script)
{
    if (classID != ClassID(MonoBehaviour))
        return gameObject.FindComponentOfClass(classID);
    // For a behaviour the class ID says nothing about which script is meant, so the search
    // compares managed classes. Without a script, or with one that has no class, nothing is found.
    MonoClass* scriptClass = script != nullptr ? script->GetClass() : nullptr;
    if (scriptClass == nullptr)
        return nullptr;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (!Object::IsDerivedFromClassID(gameObject.GetComponentClassIDAtIndex(i), ClassID(MonoBehaviour)))
            continue;
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(gameObject.GetComponentPtrAtIndex(i));
        MonoObject* instance = behaviour != nullptr ? behaviour->GetInstance() : nullptr;
        // Uses the class of the live managed instance, so a behaviour that has no instance is
        // passed over and one of a derived script class matches.
        if (instance != nullptr && ManagedClassIsOrDerives(mono_object_get_class(instance), scriptClass))
            return behaviour;
    }
    return nullptr;
}

void CollectActiveGameObjectIDs(std::vector<int>& instanceIDs)
{
    instanceIDs.clear();
    const ActiveGameObjectLists& lists = GetActiveGameObjectLists();
    for (const GameObjectList* list : {&lists.tagged, &lists.untagged})
    {
        for (const GameObjectList::Node& node : *list)
        {
            if (node.GetData()->IsActive())
                instanceIDs.push_back(node.GetData()->GetInstanceID());
        }
    }
    // Sorting by ID makes the order independent of how the two lists happen to be arranged.
    std::sort(instanceIDs.begin(), instanceIDs.end());
}

void SendMessageToAllActiveGameObjects(const MessageIdentifier& message, MessageData& data)
{
    std::vector<int> active;
    CollectActiveGameObjectIDs(active);
    // Handlers may destroy or deactivate other game objects, so the list holds IDs and each is
    // looked up and tested again just before its message. A game object that becomes active during
    // the broadcast is not in the list and gets none.
    for (int instanceID : active)
    {
        GameObject* gameObject = static_cast<GameObject*>(FindLoadedObjectByInstanceID(instanceID));
        if (gameObject != nullptr && gameObject->IsActive())
            gameObject->SendMessage(message, data);
    }
}

bool IsComponentOfManagedClass(Component& component, MonoClass* klass)
{
    MonoClass* componentClass = nullptr;
    if (component.GetClassID() == ClassID(MonoBehaviour))
        componentClass = static_cast<MonoBehaviour&>(component).GetClass();
    else if (MonoManager* manager = GetMonoManagerPtr())
    {
        // The cast turns a negative class ID into a very large number, so this one comparison
        // keeps both ends of the table's range.
        if (size_t(component.GetClassID()) < manager->GetClassIDTableSize())
            componentClass = manager->ClassIDToManagedClass(component.GetClassID());
    }
    return ManagedClassIsOrDerives(componentClass, klass);
}

void ResetAndAwakeObject(Object& object)
{
    object.Reset();
    // Runs between Reset and Awake, so that values taken from the game object replace the defaults
    // before the object awakes.
    object.ResetFromGameObject();
    object.Awake(kDefaultAwakeFromLoad);
}

std::string ObjectToDisplayString(Object* object)
{
    if (object == nullptr)
        return "null";
    std::string type;
    if (object->GetClassID() == ClassID(MonoBehaviour))
        type = GetScriptClassFullName(*static_cast<MonoBehaviour*>(object));
    else
        type = kEngineNamespacePrefix + object->GetClassName();
    // An engine object gives "Main (TolvuEngine.Camera)", a behaviour of a script class Player in
    // the namespace Game gives "Hero (Game.Player)". The brackets are empty when the script does
    // not resolve.
    return Format("%s (%s)", object->GetName(), type.c_str());
}

std::string GetComponentDisplayName(Object& object)
{
    if (object.GetClassID() == ClassID(MonoBehaviour))
    {
        // A behaviour without a script falls through to the engine class name below.
        if (MonoScript* script = static_cast<MonoBehaviour&>(object).GetScript())
            return std::string(script->GetName()) + " (Script)";
    }
    return object.GetClassName();
}

// The dependency check stays on, so a delayed destruction can still be refused and logged when its
// time comes.
void DestroyObjectDelayedCallback(Object* object, void* userData) { DestroyObjectImmediateChecked(object, false); }

void DestroyObjectDelayed(Object* object, float delay)
{
    GetDelayedCallManager().ScheduleCall(DestroyObjectDelayedCallback, PPtr<Object>(object), delay, nullptr, 0.0f,
                                         nullptr, DelayedCallManager::kPassFixedStep | DelayedCallManager::kPassFrame);
}
