/*
 * Gives level loading and the player's pause and quit a small set of calls for destroying objects,
 * messaging active game objects and collecting unused assets.
 */
#include "Runtime/Misc/LevelLoadingSeams.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"

#include <vector>

void DestroyObjectForLevelUnload(Object* object)
{
    if (object == nullptr)
        return;
    if (GameObject* gameObject = dynamic_pptr_cast<GameObject>(object))
    {
        // Runs while the components are still attached; the loop below then takes them off from
        // the end, for three components at index 2, 1 and 0.
        gameObject->WillDestroyGameObject();
        while (gameObject->GetComponentCount() > 0)
        {
            const int last = gameObject->GetComponentCount() - 1;
            Component* component = gameObject->GetComponentPtrAtIndex(last);
            gameObject->RemoveComponentAtIndex(last);
            DestroySingleObject(component);
        }
    }
    else if (Component* component = dynamic_pptr_cast<Component>(object))
    {
        // Detached first, so that the owner does not keep a pointer to a destroyed component.
        if (GameObject* owner = component->GetGameObjectPtr())
            owner->RemoveComponentAtIndex(owner->GetComponentIndex(component));
    }
    DestroySingleObject(object);
}

void SendMessageToEveryActiveGameObject(const MessageIdentifier& message, const MessageData& data)
{
    // A handler may activate or destroy game objects: the receivers are fixed first and
    // each is looked up again before it is called.
    std::vector<int> receivers;
    ActiveGameObjectLists& lists = GetActiveGameObjectLists();
    for (GameObjectList* list : {&lists.tagged, &lists.untagged})
        for (auto& node : *list)
            receivers.push_back(node->GetInstanceID());
    for (int instanceID : receivers)
    {
        GameObject* gameObject = dynamic_pptr_cast<GameObject>(FindLoadedObjectByInstanceID(instanceID));
        if (gameObject != nullptr && gameObject->IsActive())
        {
            // Each receiver gets its own copy, so a change made to it during one send does not
            // reach the next.
            MessageData copy = data;
            gameObject->SendMessage(message, copy);
        }
    }
}

void CollectUnusedSharedAssets()
{
    // True keeps the assets that scripts still refer to.
    GarbageCollectSharedAssets(true);
}
