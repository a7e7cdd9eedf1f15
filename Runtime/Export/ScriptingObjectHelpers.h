#pragma once
// What several binding files do with engine objects for scripts: destruction, searches by
// managed type. Main thread only.
#include "Runtime/Mono/MonoIncludes.h"

#include <string>

class Object;

// Destroy / DestroyObject of a script. With a delay of 0 or less the behaviours that would
// stop are disabled at once: the object itself when it is a behaviour, for a game object
// those of it and of its direct children (not deeper); the destruction itself runs when the
// delayed calls do. An ID that names nothing does nothing.
void DestroyObjectFromScript(int instanceID, float delay);

enum FindObjectsMode
{
    kFindIncludingAssets = 0, // every object of the type but those that are never saved
    kFindSceneObjects = 1,    // scene objects in use only
    kFindAll = 2              // everything, hidden and inactive objects too
};
// The wrappers of the objects of a managed type, by ascending instance ID, in an array of that
// type; null (with an error) when the type is null or not an engine type.
MonoArray* FindAllObjectsOfType(MonoReflectionType* type, FindObjectsMode mode);

class Component;
class GameObject;

// --- Components by managed type, for GameObject and Component -------------------------------
// Engine classes are those of the scripting API's image that are not script components; every
// other class (scripts, interfaces, MonoBehaviour itself) is matched against the script class
// of each script component, interfaces included.
MonoObject* GetComponentWithType(GameObject& gameObject, MonoReflectionType* type);
// Null for a null type; else an array (empty when nothing matches) whose element class is the
// requested class when typedArray is set, else Component.
MonoArray* GetComponentsWithType(GameObject& gameObject, MonoReflectionType* type, bool typedArray);
// An engine component class by name, else the script class of that name.
MonoObject* GetComponentByName(GameObject& gameObject, const std::string& name);
// Failures log their reason (mode 4, with the game object) and give null.
MonoObject* AddComponentWithType(GameObject& gameObject, MonoReflectionType* type);
MonoObject* AddComponentWithName(GameObject& gameObject, const std::string& name);

// --- Script messages ----------------------------------------------------------------------------
// Every script component of an active game object whose script has the method gets the call,
// enabled or not; true when one had it. The searches of a handler never share a list with the
// search that called it.
bool SendMessageToGameObject(GameObject& gameObject, const char* method, MonoObject* argument);
void SendMessageUpwards(GameObject& gameObject, const char* method, MonoObject* argument);
void BroadcastMessage(GameObject& gameObject, const char* method, MonoObject* argument);
