#pragma once
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/StlAllocator.h"

#include <string>
#include <vector>

class Component;
class GameObject;

// Bits of Component::GetSupportedMessages: engine messages a component needs to hear.
enum SupportedMessageBits
{
    kSupportsTransformChanged = 1 << 8
};

// Modes of GameObject::Deactivate and Component::Deactivate.
enum DeactivateOperation
{
    kNormalDeactivate = 0,
    kLevelSwitchDeactivate = 1,
    kWillDestroyGameObjectDeactivate = 3
};

// A named container with a layer, a tag and an active flag that owns an ordered list
// of components. Each entry keeps the component's class ID beside its reference, so
// class queries and message dispatch decide from the entry alone and resolve only the
// components that match.
class GameObject : public EditorExtension
{
    REGISTER_DERIVED_CLASS(GameObject, EditorExtension)
    DECLARE_OBJECT_SERIALIZE(GameObject)
public:
    struct ComponentPair
    {
        DECLARE_SERIALIZE(pair)

        ComponentPair() : classID(0) {}
        ComponentPair(SInt32 componentClassID, Component* componentPtr) : classID(componentClassID), component(componentPtr)
        {
        }

        SInt32 classID;
        LazyPPtr<Component> component;
    };
    typedef std::vector<ComponentPair, StlAllocator<ComponentPair>> Container;

    GameObject(BaseAllocator* allocator, ObjectCreationMode mode);

    // Recomputes the supported messages and files the game object in the active lists;
    // after loading, first drops the component entries that disagree with their
    // components (logged) and moves a layer out of range to 0.
    void Awake(int awakeMode) override;
    void Reset() override;
    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override;
    // Clears the hide flags and forgets the components without telling them.
    void ClearReferencesAndHideFlags() override;
    // Stores the flags and gives every component the same.
    void SetHideFlags(int flags) override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // --- Components --------------------------------------------------------------------
    // The low-level steps; the checked operations (requirements, uniqueness) sit above.
    void AddComponentInternal(Component* component);
    // Forgets the entry (later ones move down) and the component's owner; does not
    // destroy the component.
    void RemoveComponentAtIndex(int index);
    int GetComponentIndex(const Component* component) const;

    // The first component whose class is the class or derives from it, or null.
    Component* FindComponentOfClass(int classID) const;
    int CountDerivedComponents(int classID) const;
    template<class T>
    T* QueryComponent() const
    {
        return static_cast<T*>(FindComponentOfClass(T::GetClassIDStatic()));
    }

    int GetComponentCount() const { return int(m_Component.size()); }
    Component& GetComponentAtIndex(int index) const { return *m_Component[index].component; }
    Component* GetComponentPtrAtIndex(int index) const { return m_Component[index].component; }
    int GetComponentClassIDAtIndex(int index) const { return m_Component[index].classID; }
    // The entries themselves, for loading, cloning and the game object utilities.
    Container& GetComponentContainerInternal() { return m_Component; }
    const Container& GetComponentContainerInternal() const { return m_Component; }

    // --- Activation ------------------------------------------------------------------------
    // Awakes every component with kActivateAwakeFromLoad, in order; nothing when active.
    void Activate();
    // Tells every component, in order, with the mode unchanged; nothing when inactive.
    void Deactivate(int mode);
    // Marks the destruction begun, deactivates (mode 3) and tells every component.
    void WillDestroyGameObject();
    // Unlinks from the active lists; an active game object is appended to the tagged or
    // the untagged one.
    void RelinkActiveList();

    bool IsActive() const { return m_IsActive; }
    // The flag alone, for a clone before it is awoken: nothing is told or linked.
    void SetIsActiveInternal(bool active) { m_IsActive = active; }
    bool IsDestroying() const { return m_IsDestroying; }

    // --- Layer, tag, static flag ------------------------------------------------------------
    UInt32 GetLayer() const { return m_Layer; }
    UInt32 GetLayerMask() const { return 1u << m_Layer; }
    // Layers of 32 or more are refused with a logged error.
    void SetLayer(UInt32 layer);
    UInt32 GetTag() const { return m_Tag; }
    void SetTag(UInt32 tag);
    bool IsStatic() const { return false; }
    void SetIsStatic(bool) {}

    // --- Supported messages -----------------------------------------------------------------
    // -1 (all bits) while not computed, and while inactive or being destroyed.
    int GetSupportedMessages() const { return m_SupportedMessages; }
    int UpdateSupportedMessages();
    // Recomputes the mask when active and tells every component when it changed.
    void SupportedMessagesChanged();

    // --- Messages -----------------------------------------------------------------------------
    // Every component whose class handles the message gets it, in component order; the
    // count is re-read at each step, so a component added by a handler is reached too.
    void SendMessage(const MessageIdentifier& message, MessageData& data);
    void SendMessage(const MessageIdentifier& message, const MessageData& data = MessageData())
    {
        MessageData copy = data;
        SendMessage(message, copy);
    }
    bool WillHandleMessage(const MessageIdentifier& message);

    // Hands the per-class handler tables, with their bases' handlers merged in, to the
    // message handler. Once, when the engine's graphics side starts.
    static void BuildMessageHandlerTable();
    // Numbers the messages. Once at engine start-up, after the classes are initialised.
    static void InitializeMessageIdentifiers();

    // Drops the component entries that disagree with their components (logged) and
    // deactivates a game object without a Transform. Run on load, by the game object's
    // Awake and by its components' (some of which are awoken before game objects); a
    // second run finds nothing to do.
    void RepairLoadedComponents();

protected:
    ~GameObject() override;

private:
    Container m_Component;
    UInt32 m_Layer;
    UInt16 m_Tag;
    bool m_IsActive;
    bool m_IsDestroying;
    int m_SupportedMessages;
    std::string m_Name;
    ListNode<GameObject> m_ActiveGONode;
};

// An object attached to exactly one game object.
class Component : public EditorExtension
{
    REGISTER_DERIVED_CLASS(Component, EditorExtension)
    DECLARE_OBJECT_SERIALIZE(Component)
public:
    Component(BaseAllocator* allocator, ObjectCreationMode mode);

    // After loading, a component whose stored owner does not list it is detached (logged).
    void Awake(int awakeMode) override;

    // The engine messages the component needs (kSupportsTransformChanged ...).
    virtual int GetSupportedMessages() { return 0; }
    // The game object's supported-message mask changed to this one.
    virtual void SupportedMessagesDidChange(int supportedMessages) {}
    // The component is about to be destroyed with its game object.
    virtual void WillDestroyComponent() {}
    // The game object became inactive (mode: DeactivateOperation).
    virtual void Deactivate(int mode) {}

    // The game object's name, else the class name.
    const char* GetName() const override;
    // Renames the game object; nothing without one.
    void SetName(const char* name) override;
    void ClearReferencesAndHideFlags() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    GameObject& GetGameObject() const { return *m_GameObject; }
    GameObject* GetGameObjectPtr() const { return m_GameObject; }
    int GetGameObjectInstanceID() const { return m_GameObject.GetInstanceID(); }
    // The owner, as GameObject::AddComponentInternal and activation store it.
    void SetGameObjectInternal(GameObject* gameObject) { m_GameObject = gameObject; }

    // Has a game object and that game object is active.
    bool IsActive() const;

    // Sends to the game object's components; nothing without a game object.
    void SendMessage(const MessageIdentifier& message, const MessageData& data = MessageData());

    template<class T>
    T* QueryComponent() const
    {
        GameObject* gameObject = m_GameObject;
        return gameObject != nullptr ? gameObject->QueryComponent<T>() : nullptr;
    }

protected:
    // Posts "OnDestroyedComponent" to those that registered for this component.
    ~Component() override;

private:
    LazyPPtr<GameObject> m_GameObject;
};

// Meta flags of the stored references between a game object and its components.
const TransferMetaFlags kComponentReferenceMetaFlags = 0x10061;

template<class TransferFunction>
void GameObject::ComponentPair::Transfer(TransferFunction& transfer)
{
    transfer.TransferWithTypeString(classID, "first", "SInt32");
    transfer.Transfer(component, "second");
}

template<class TransferFunction>
void GameObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Component, "m_Component", kComponentReferenceMetaFlags);
    transfer.Transfer(m_Layer, "m_Layer");
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_Tag, "m_Tag");
    transfer.TransferWithTypeString(m_IsActive, "m_IsActive", "UInt8", kHideInEditorMask);
}

template<class TransferFunction>
void Component::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_GameObject, "m_GameObject", kComponentReferenceMetaFlags);
}

// Delivers to that one component when its own class handles the message.
void SendMessageToComponent(Component& component, const MessageIdentifier& message, MessageData& data);

// --- Handler registration (class-init callbacks, at graphics start-up) -----------------------

void RegisterMessageHandler(int classID, const MessageIdentifier& message, MessageCallback* handler,
                            int parameterClassID);
void RegisterAllMessagesHandler(int classID, MessageCallback* handler, CanHandleMessageCallback* willHandle);

// Adapters from member functions to handlers, for the REGISTER_MESSAGE macros:
//     REGISTER_MESSAGE_VOID(Renderer, kLayersChanged, LayerChanged);
//     REGISTER_MESSAGE(Rigidbody, kTransformChanged, TransformChanged, int);
template<class T, void (T::*Method)()>
void MessageMethodWithoutData(Object* receiver, int, MessageData&)
{
    (static_cast<T*>(receiver)->*Method)();
}

template<class T, class Data, void (T::*Method)(Data)>
void MessageMethodWithData(Object* receiver, int, MessageData& data)
{
    (static_cast<T*>(receiver)->*Method)(data.GetData<Data>());
}

// The class ID a handler declares for its data type.
template<class Data>
constexpr int MessageParameterClassID()
{
    if constexpr (std::is_same_v<Data, bool>)
        return kMessageDataBool;
    else if constexpr (std::is_same_v<Data, float>)
        return kMessageDataFloat;
    else if constexpr (std::is_integral_v<Data>)
        return kMessageDataInt;
    else if constexpr (std::is_pointer_v<Data> &&
                       requires { std::remove_pointer_t<Data>::GetClassIDStatic(); })
        return std::remove_pointer_t<Data>::GetClassIDStatic();
    else
        return 0;
}

#define REGISTER_MESSAGE_VOID(ClassName, Message, Method) \
    RegisterMessageHandler(ClassID(ClassName), Message, &MessageMethodWithoutData<ClassName, &ClassName::Method>, 0)
#define REGISTER_MESSAGE(ClassName, Message, Method, DataType)                                               \
    RegisterMessageHandler(ClassID(ClassName), Message,                                                      \
                           &MessageMethodWithData<ClassName, DataType, &ClassName::Method>,                  \
                           MessageParameterClassID<DataType>())

// The global message handler.
MessageHandler& GetMessageHandler();

// --- The active game objects ----------------------------------------------------------------

typedef List<GameObject> GameObjectList;
// Every active game object is in exactly one of them; tag searches walk them.
struct ActiveGameObjectLists
{
    GameObjectList tagged;
    GameObjectList untagged;
};
ActiveGameObjectLists& GetActiveGameObjectLists();

inline bool Component::IsActive() const
{
    GameObject* gameObject = m_GameObject;
    return gameObject != nullptr && gameObject->IsActive();
}
