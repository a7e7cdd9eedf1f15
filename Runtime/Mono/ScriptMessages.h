#pragma once
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Mono/MonoIncludes.h"

class Object;

// The managed objects of message records that belong to other subsystems (the physics
// scripting makes Collision and ControllerColliderHit objects); a missing one passes null.
struct ScriptMessageConverters
{
    MonoObject* (*collision)(void* record);
    MonoObject* (*controllerHit)(void* record);
};
void SetScriptMessageConverters(const ScriptMessageConverters& converters);

// The engine's messages to script behaviours: the one handler of every script message of
// class MonoBehaviour, registered before the message handler table is built.
void RegisterScriptMessageHandler();
void DispatchScriptMessage(Object* receiver, int messageIndex, MessageData& data);
bool HasScriptMessage(Object* receiver, int messageIndex, MessageData& data);
