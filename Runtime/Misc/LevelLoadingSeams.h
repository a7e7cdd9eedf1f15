#pragma once
#include "Runtime/BaseClasses/MessageIdentifier.h"

class Object;

// What level loading and the player's pause and quit need of the game object utilities
// and the unused-asset collector, in one narrow place while those are built beside it.

// Destroys an object at once as the level unload does (a game object with its components).
void DestroyObjectForLevelUnload(Object* object);
// Every active game object receives the message.
void SendMessageToEveryActiveGameObject(const MessageIdentifier& message, const MessageData& data);
// Unloads the shared assets nothing uses any more.
void CollectUnusedSharedAssets();
