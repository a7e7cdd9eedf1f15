#pragma once
#include "Runtime/BaseClasses/GameObject.h"

#include <string>
#include <vector>

class MonoScript;
typedef struct _MonoClass MonoClass;

// The rule-enforcing operations on game objects and components. Operations with an error
// string report a refusal there and return null or false; the others log it as an error.
// Main thread only.

// --- Adding and creating ------------------------------------------------------------------

// Adds a component of the class (a script behaviour for ClassID 114, with its script),
// after the components it requires. Null with the reason when refused.
Component* AddComponent(GameObject& gameObject, int classID, MonoScript* script, std::string* error);
// By class name (a leading "TolvuEngine." is ignored), else by script class name.
Component* AddComponentByName(GameObject& gameObject, const char* name, std::string* error);
// Adds each name of the null-terminated list, logging the failures.
void AddComponentsByName(GameObject& gameObject, const char* firstName, ...);
// A new, active game object with the components of the null-terminated name list.
GameObject* CreateGameObject(const std::string& name, const char* firstComponent, ...);
// The last step of AddComponent, without the checks.
Component* ProduceAndAddComponent(GameObject& gameObject, int classID, MonoScript* script, std::string* error);
// False, with the concrete classes to add instead, for an abstract class.
bool CheckRequiredClassIsConcrete(GameObject& gameObject, int classID, std::string& error);

// --- Removing and destroying --------------------------------------------------------------

// False, with the reason, when the component is a Transform or another component depends on it.
bool CanRemoveComponent(Component& component, std::string& error);
// Destroys at once, with the checks that keep a hierarchy consistent; problems are logged.
void DestroyObjectImmediateChecked(Object* object, bool skipDependencyCheck = false);
// Destroys the object after the delay, unless it is gone by then, through the checked
// immediate destruction, whose refusals are logged.
void DestroyObjectDelayed(Object* object, float delay);
void DestroyObjectDelayedCallback(Object* object, void* userData);
// Tells the whole hierarchy, detaches it from its parent and destroys it bottom up.
void DestroyGameObjectHierarchy(GameObject& gameObject);
void PrepareHierarchyForDestruction(GameObject& gameObject);
void DeleteHierarchyObjects(GameObject& gameObject);
// Deletes the game object and its live components without telling anyone.
void DeleteGameObjectAndComponents(GameObject& gameObject);

// --- Searching, broadcasting, display ---------------------------------------------------------

GameObject* FindGameObjectWithTag(int tag);
void FindGameObjectsWithTag(int tag, std::vector<GameObject*>& gameObjects);
// For ClassID 114, the first script behaviour whose instance is of the script's class.
Component* FindComponentOfClassOrScript(GameObject& gameObject, int classID, MonoScript* script);
// The instance IDs of the active game objects, ascending; from the lists of active game
// objects, not a walk over every live object.
void CollectActiveGameObjectIDs(std::vector<int>& instanceIDs);
// Sends to every active game object, in ascending instance-ID order; a receiver may
// activate, deactivate or destroy others meanwhile.
void SendMessageToAllActiveGameObjects(const MessageIdentifier& message, MessageData& data);
// Whether the component's managed class (its script's for a script behaviour) is the
// class or derives from it.
bool IsComponentOfManagedClass(Component& component, MonoClass* klass);
void ResetAndAwakeObject(Object& object);
// "name (type)", or "null".
std::string ObjectToDisplayString(Object* object);
// "Script (Script)" for a script behaviour, else the class name.
std::string GetComponentDisplayName(Object& object);
