#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ObjectLifetimeWatch.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>
#include <cstring>

namespace
{
// The index under which a message travels through the handler tables, or -1. Messages
// of the notification manager carry its numbering, which must not be read as a
// handler-table index.
inline int HandlerIndex(const MessageIdentifier& message)
{
    return (message.options & kUseNotificationManager) != 0 ? -1 : message.messageID;
}

// The per-class handler tables while the class-init callbacks fill them.
MessageForwarders& MessageForwardersUnderConstruction()
{
    static MessageForwarders* forwarders = new MessageForwarders();
    return *forwarders;
}

// The highest class ID derived from Component, abstract ones included; found once.
int HighestComponentClassID()
{
    static int highest = -1;
    if (highest < 0)
    {
        std::vector<int> classes;
        Object::FindAllDerivedClasses(ClassID(Component), classes, false);
        for (int classID : classes)
            highest = std::max(highest, classID);
    }
    return highest;
}

MessageForwarder& ForwarderForRegistration(int classID)
{
    MessageForwarders& forwarders = MessageForwardersUnderConstruction();
    size_t size = size_t(std::max(HighestComponentClassID(), classID) + 1);
    if (forwarders.size() < size)
        forwarders.resize(size);
    return forwarders[classID];
}
}

MessageHandler& GetMessageHandler()
{
    // Never destroyed: a send during static destruction still finds it.
    static MessageHandler* handler = new MessageHandler();
    return *handler;
}

ActiveGameObjectLists& GetActiveGameObjectLists()
{
    // Released at exit; the game objects still linked are let go of first.
    static ActiveGameObjectLists lists;
    return lists;
}

// --- GameObject ---------------------------------------------------------------------------------

GameObject::GameObject(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode),
      m_Component(StlAllocator<ComponentPair>(allocator)),
      m_Layer(0),
      m_Tag(0),
      m_IsActive(false),
      m_IsDestroying(false),
      m_SupportedMessages(0),
      m_ActiveGONode(this)
{
}

GameObject::~GameObject() { m_ActiveGONode.RemoveFromList(); }

void GameObject::Awake(int awakeMode)
{
    if ((awakeMode & kDidLoadFromDisk) != 0)
        RepairLoadedComponents();
    SupportedMessagesChanged();
    RelinkActiveList();
}

// Stored data need not agree with itself, and every walk over the components (messages,
// destruction) trusts the list: each entry must be a component that names this game
// object as its owner, listed once, under its own class ID.
void GameObject::RepairLoadedComponents()
{
    bool hasTransform = false;
    for (size_t i = 0; i < m_Component.size();)
    {
        ComponentPair& pair = m_Component[i];
        const int componentID = pair.component.GetInstanceID();
        Component* component = pair.component;
        const char* fault = nullptr;
        if (component == nullptr)
            fault = "is missing or is not a component";
        else if (component->GetGameObjectInstanceID() != GetInstanceID())
            fault = "belongs to another game object";
        else
        {
            for (size_t j = 0; j < i && fault == nullptr; ++j)
                if (m_Component[j].component.GetInstanceID() == componentID)
                    fault = "is listed twice";
            if (fault == nullptr && hasTransform && Object::IsDerivedFromClassID(component->GetClassID(), ClassID(Transform)))
            {
                fault = "is a second Transform";
                // It leaves the game object for good: no second message when it awakes.
                component->SetGameObjectInternal(nullptr);
            }
        }
        if (fault != nullptr)
        {
            TOLVU_LOG(Format("The component %d listed by the game object \"%s\" %s; the entry is dropped.", componentID,
                             m_Name.c_str(), fault),
                      kError, GetInstanceID());
            m_Component.erase(m_Component.begin() + i);
            continue;
        }
        // Finding and sending decide by the stored class ID without resolving.
        if (pair.classID != component->GetClassID())
        {
            TOLVU_LOG(Format("The component %d listed by the game object \"%s\" is stored under the class ID %d; it is a %s.",
                             componentID, m_Name.c_str(), int(pair.classID), component->GetClassName().c_str()),
                      kError, GetInstanceID());
            pair.classID = component->GetClassID();
        }
        hasTransform = hasTransform || Object::IsDerivedFromClassID(component->GetClassID(), ClassID(Transform));
        ++i;
    }
    // Every component may take its game object's Transform for granted: one without it
    // stays inactive, so that none of its components acts on it.
    if (!hasTransform && m_IsActive)
    {
        TOLVU_LOG(Format("The game object \"%s\" has no Transform; it is deactivated.", m_Name.c_str()), kError,
                  GetInstanceID());
        m_IsActive = false;
    }
    if (m_Layer >= 32)
    {
        TOLVU_LOG(Format("The game object \"%s\" is stored in layer %u; it is put in layer 0.", m_Name.c_str(),
                         unsigned(m_Layer)),
                  kError, GetInstanceID());
        m_Layer = 0;
    }
}

void GameObject::Reset()
{
    Super::Reset();
    m_Tag = 0;
    m_Layer = 0;
}

void GameObject::SetName(const char* name) { m_Name = name != nullptr ? name : ""; }

void GameObject::ClearReferencesAndHideFlags()
{
    Super::ClearReferencesAndHideFlags();
    m_Component.clear();
}

void GameObject::SetHideFlags(int flags)
{
    Super::SetHideFlags(flags);
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (Component* component = m_Component[i].component)
            component->SetHideFlags(flags);
    }
}

void GameObject::AddComponentInternal(Component* component)
{
    if (component == nullptr)
    {
        TOLVU_LOG("A null component cannot be added to a game object", kError, GetInstanceID());
        return;
    }
    m_Component.push_back(ComponentPair(component->GetClassID(), component));
    component->SetHideFlags(GetHideFlags());
    component->SetGameObjectInternal(this);
    // A script's Awake or OnEnable may destroy the component or this game object.
    const ObjectLifetimeWatch self(*this), added(*component);
    component->Awake(m_IsActive ? kActivateAwakeFromLoad : kDefaultAwakeFromLoad);
    if (!self.Alive())
        return;
    if (added.Alive())
        SendMessage(kDidAddComponent, MessageData::Pointer(component, ClassID(Component)));
    if (self.Alive())
        SupportedMessagesChanged();
}

void GameObject::RemoveComponentAtIndex(int index)
{
    if (index < 0 || size_t(index) >= m_Component.size())
    {
        TOLVU_LOG("Component index out of range", kError, GetInstanceID());
        return;
    }
    Component* component = m_Component[index].component;
    m_Component.erase(m_Component.begin() + index);
    if (component != nullptr)
        component->SetGameObjectInternal(nullptr);
    SupportedMessagesChanged();
}

int GameObject::GetComponentIndex(const Component* component) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (static_cast<Component*>(m_Component[i].component) == component)
            return int(i);
    }
    return -1;
}

Component* GameObject::FindComponentOfClass(int classID) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (Object::IsDerivedFromClassID(m_Component[i].classID, classID))
            return m_Component[i].component;
    }
    return nullptr;
}

int GameObject::CountDerivedComponents(int classID) const
{
    int count = 0;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (Object::IsDerivedFromClassID(m_Component[i].classID, classID))
            ++count;
    }
    return count;
}

void GameObject::Activate()
{
    if (m_IsActive)
        return;
    m_IsActive = true;
    const ObjectLifetimeWatch self(*this);
    // Index and size afresh: an awaking component may add components. A script's Awake or
    // OnEnable may destroy this game object, or deactivate it (which ends this activation).
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        Component* component = m_Component[i].component;
        if (component == nullptr)
            continue;
        component->SetGameObjectInternal(this);
        component->Awake(kActivateAwakeFromLoad);
        if (!self.Alive() || !m_IsActive)
            return;
    }
    RelinkActiveList();
}

void GameObject::Deactivate(int mode)
{
    if (!m_IsActive)
        return;
    m_IsActive = false;
    // A script's OnDisable may destroy this game object, or activate it again (which ends
    // this deactivation).
    const ObjectLifetimeWatch self(*this);
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (Component* component = m_Component[i].component)
            component->Deactivate(mode);
        if (!self.Alive() || m_IsActive)
            return;
    }
    m_ActiveGONode.RemoveFromList();
}

void GameObject::WillDestroyGameObject()
{
    m_IsDestroying = true;
    const ObjectLifetimeWatch self(*this);
    Deactivate(kWillDestroyGameObjectDeactivate);
    for (size_t i = 0; self.Alive() && i < m_Component.size(); ++i)
    {
        if (Component* component = m_Component[i].component)
            component->WillDestroyComponent();
    }
}

void GameObject::RelinkActiveList()
{
    m_ActiveGONode.RemoveFromList();
    if (!m_IsActive)
        return;
    ActiveGameObjectLists& lists = GetActiveGameObjectLists();
    (m_Tag != 0 ? lists.tagged : lists.untagged).push_back(m_ActiveGONode);
}

void GameObject::SetLayer(UInt32 layer)
{
    if (layer >= 32)
    {
        TOLVU_LOG("A game object can only be in one layer. The layer needs to be in the range [0...32]", kError, GetInstanceID());
        return;
    }
    m_Layer = layer;
    SendMessage(kLayersChanged);
}

void GameObject::SetTag(UInt32 tag)
{
    m_Tag = UInt16(tag);
    RelinkActiveList();
    SendMessage(kLayersChanged);
}

int GameObject::UpdateSupportedMessages()
{
    int mask = 0;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (Component* component = m_Component[i].component)
            mask |= component->GetSupportedMessages();
    }
    m_SupportedMessages = mask;
    return mask;
}

void GameObject::SupportedMessagesChanged()
{
    const int old = m_SupportedMessages;
    m_SupportedMessages = -1;
    if (m_IsDestroying || !m_IsActive)
        return;
    const int mask = UpdateSupportedMessages();
    if (mask == old)
        return;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (Component* component = m_Component[i].component)
            component->SupportedMessagesDidChange(mask);
    }
}

void GameObject::SendMessage(const MessageIdentifier& message, MessageData& data)
{
    const MessageHandler& handler = GetMessageHandler();
    const int index = HandlerIndex(message);
    const ObjectLifetimeWatch self(*this);
    // Re-read the count and the entry each step: a handler may add or remove components, or
    // destroy this game object.
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        const int classID = m_Component[i].classID;
        if (!handler.HasMessageCallback(classID, index))
            continue;
        if (Component* component = m_Component[i].component)
        {
            handler.HandleMessage(component, classID, index, data);
            if (!self.Alive())
                return;
        }
    }
}

bool GameObject::WillHandleMessage(const MessageIdentifier& message)
{
    const MessageHandler& handler = GetMessageHandler();
    const int index = HandlerIndex(message);
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        const int classID = m_Component[i].classID;
        if (!handler.HasMessageCallback(classID, index))
            continue;
        Component* component = m_Component[i].component;
        if (component != nullptr && handler.WillHandleMessage(component, classID, index))
            return true;
    }
    return false;
}

void GameObject::BuildMessageHandlerTable()
{
    MessageForwarders& forwarders = MessageForwardersUnderConstruction();

    std::vector<int> concrete;
    Object::FindAllDerivedClasses(ClassID(Object), concrete, true);
    int highest = -1;
    for (int classID : concrete)
        highest = std::max(highest, classID);
    if (forwarders.size() < size_t(highest + 1))
        forwarders.resize(size_t(highest + 1));

    // Each class merges its whole chain of bases, the nearest first, so the order in
    // which the classes are visited does not matter.
    for (size_t i = 0; i < forwarders.size(); ++i)
    {
        if (Object::FindRTTIByClassID(int(i)) == nullptr)
            continue;
        for (int base = Object::GetSuperClassID(int(i)); base != 0; base = Object::GetSuperClassID(base))
        {
            if (size_t(base) < forwarders.size())
                forwarders[i].AddBaseMessages(forwarders[base]);
        }
    }

    GetMessageHandler().Initialize(forwarders);
    forwarders.clear();
}

void GameObject::InitializeMessageIdentifiers() { GetMessageHandler().InitializeMessageIdentifiers(); }

void SendMessageToComponent(Component& component, const MessageIdentifier& message, MessageData& data)
{
    const MessageHandler& handler = GetMessageHandler();
    const int classID = component.GetClassID();
    const int index = HandlerIndex(message);
    if (handler.HasMessageCallback(classID, index))
        handler.HandleMessage(&component, classID, index, data);
}

void RegisterMessageHandler(int classID, const MessageIdentifier& message, MessageCallback* handler,
                            int parameterClassID)
{
    if (classID < 0)
        return;
    ForwarderForRegistration(classID).RegisterMessageCallback(HandlerIndex(message), handler, parameterClassID);
}

void RegisterAllMessagesHandler(int classID, MessageCallback* handler, CanHandleMessageCallback* willHandle)
{
    if (classID < 0)
        return;
    ForwarderForRegistration(classID).RegisterAllMessagesCallback(handler, willHandle);
}

// --- Component ------------------------------------------------------------------------------------

Component::Component(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

void Component::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    if ((awakeMode & kDidLoadFromDisk) == 0 || m_GameObject.GetInstanceID() == 0)
        return;
    // A stored owner that does not list the component would leave it pointing at a freed
    // game object once that one is destroyed.
    GameObject* gameObject = m_GameObject;
    bool listed = false;
    if (gameObject != nullptr)
    {
        // Rigid bodies are awoken before game objects: the list is made sound first.
        gameObject->RepairLoadedComponents();
        for (const GameObject::ComponentPair& pair : gameObject->GetComponentContainerInternal())
            listed = listed || pair.component.GetInstanceID() == GetInstanceID();
    }
    if (!listed)
    {
        TOLVU_LOG(Format("The %s %d names a game object that does not list it; it is detached.",
                         GetClassName().c_str(), GetInstanceID()),
                  kError, GetInstanceID());
        m_GameObject = nullptr;
    }
}

Component::~Component()
{
    // The notification manager exists once the global managers are loaded; a component
    // destroyed before (or after shutdown) has nobody to tell.
    if (NotificationManager* notifications = GetNotificationManagerPtr())
        notifications->PostNotification(kDestroyedComponent, this);
}

const char* Component::GetName() const
{
    GameObject* gameObject = m_GameObject;
    if (gameObject != nullptr)
        return gameObject->GetName();
    return GetClassName().c_str();
}

void Component::SetName(const char* name)
{
    if (GameObject* gameObject = m_GameObject)
        gameObject->SetName(name);
}

void Component::ClearReferencesAndHideFlags()
{
    Super::ClearReferencesAndHideFlags();
    m_GameObject = nullptr;
}

void Component::SendMessage(const MessageIdentifier& message, const MessageData& data)
{
    if (GameObject* gameObject = m_GameObject)
        gameObject->SendMessage(message, data);
}

IMPLEMENT_CLASS(GameObject)
IMPLEMENT_CLASS(Component)
IMPLEMENT_OBJECT_SERIALIZE(GameObject)
IMPLEMENT_OBJECT_SERIALIZE(Component)
