#pragma once
#include <cstddef>

// Intrusive doubly linked list. A member embeds a ListNode that points back to it;
// linking, unlinking and moving cost a few pointer writes and never allocate, and a
// member leaves its list from its own destructor without knowing which list it is in.
// A List is a root node whose next is the first member and whose prev the last; an
// empty list's root points to itself. An unlinked node has both links null.
// Not locked: every list belongs to one thread unless its owner guards it.

template <class T>
class List;

template <class T>
class ListNode
{
public:
    explicit ListNode(T* data = nullptr) : m_Prev(nullptr), m_Next(nullptr), m_Data(data) {}
    ~ListNode() { RemoveFromList(); }
    // A copied node would share the original's links; the embedding object decides
    // what a copy means.
    ListNode(const ListNode&) = delete;
    ListNode& operator=(const ListNode&) = delete;

    bool IsInList() const { return m_Prev != nullptr; }

    // Unlinks the node; harmless when it is not linked.
    ListNode& RemoveFromList()
    {
        if (m_Prev != nullptr)
        {
            m_Prev->m_Next = m_Next;
            m_Next->m_Prev = m_Prev;
            m_Prev = nullptr;
            m_Next = nullptr;
        }
        return *this;
    }

    T* GetData() const { return m_Data; }
    void SetData(T* data) { m_Data = data; }
    T& operator*() const { return *m_Data; }
    T* operator->() const { return m_Data; }

    ListNode* GetPrev() const { return m_Prev; }
    ListNode* GetNext() const { return m_Next; }

private:
    friend class List<T>;
    ListNode* m_Prev;
    ListNode* m_Next;
    T* m_Data;
};

// Walks nodes; dereferencing gives the node (node->Method() reaches the member).
// Advance past a node before unlinking it.
template <class T, class NodeT>
class ListIterator
{
public:
    explicit ListIterator(NodeT* node = nullptr) : m_Node(node) {}
    NodeT& operator*() const { return *m_Node; }
    NodeT* operator->() const { return m_Node; }
    ListIterator& operator++()
    {
        m_Node = m_Node->GetNext();
        return *this;
    }
    ListIterator operator++(int)
    {
        ListIterator old = *this;
        ++*this;
        return old;
    }
    ListIterator& operator--()
    {
        m_Node = m_Node->GetPrev();
        return *this;
    }
    bool operator==(const ListIterator& other) const { return m_Node == other.m_Node; }
    bool operator!=(const ListIterator& other) const { return m_Node != other.m_Node; }

private:
    NodeT* m_Node;
};

template <class T>
class List
{
public:
    typedef ListNode<T> Node;
    typedef ListIterator<T, Node> iterator;
    typedef ListIterator<T, const Node> const_iterator;

    List() { m_Root.m_Prev = m_Root.m_Next = &m_Root; }
    // Members outlive their list often enough (a manager torn down before its objects)
    // that the list lets go of them rather than leaving them pointing at a dead root.
    ~List() { clear(); }
    List(const List&) = delete;
    List& operator=(const List&) = delete;

    iterator begin() { return iterator(m_Root.m_Next); }
    iterator end() { return iterator(&m_Root); }
    const_iterator begin() const { return const_iterator(m_Root.m_Next); }
    const_iterator end() const { return const_iterator(&m_Root); }

    bool empty() const { return m_Root.m_Next == &m_Root; }
    // Counted by walking.
    int size() const
    {
        int count = 0;
        for (const Node* n = m_Root.m_Next; n != &m_Root; n = n->m_Next)
            ++count;
        return count;
    }

    // Only for a list that is not empty.
    Node& front() { return *m_Root.m_Next; }
    Node& back() { return *m_Root.m_Prev; }

    // The root: inserting before it appends.
    Node& root() { return m_Root; }

    // Unlinks the node from whatever list holds it, then appends it.
    Node& push_back(Node& node)
    {
        insert(m_Root, node);
        return node;
    }

    // Unlinks the node from whatever list holds it and links it directly before
    // position, which must be a member of this list or its root. A node inserted before
    // itself stays where it is.
    void insert(Node& position, Node& node)
    {
        if (&position == &node)
            return;
        node.RemoveFromList();
        node.m_Prev = position.m_Prev;
        node.m_Next = &position;
        position.m_Prev->m_Next = &node;
        position.m_Prev = &node;
    }
    void insert(iterator position, Node& node) { insert(*position, node); }

    // Moves the first member of other, which must not be empty, to the end of this list
    // and gives it: the plain unlink and append, without the unlinked state between.
    Node& MoveFrontToBack(List& other)
    {
        Node& node = *other.m_Root.m_Next;
        if (&other == this)
        {
            push_back(node);
            return node;
        }
        Node* after = node.m_Next;
        other.m_Root.m_Next = after;
        after->m_Prev = &other.m_Root;
        Node* last = m_Root.m_Prev;
        node.m_Prev = last;
        node.m_Next = &m_Root;
        last->m_Next = &node;
        m_Root.m_Prev = &node;
        return node;
    }

    // Moves every member of other, in order, to the end of this list.
    void AppendAll(List& other)
    {
        if (&other == this || other.empty())
            return;
        Node* first = other.m_Root.m_Next;
        Node* last = other.m_Root.m_Prev;
        first->m_Prev = m_Root.m_Prev;
        m_Root.m_Prev->m_Next = first;
        last->m_Next = &m_Root;
        m_Root.m_Prev = last;
        other.m_Root.m_Prev = other.m_Root.m_Next = &other.m_Root;
    }

    // Unlinks every member.
    void clear()
    {
        Node* n = m_Root.m_Next;
        while (n != &m_Root)
        {
            Node* next = n->m_Next;
            n->m_Prev = nullptr;
            n->m_Next = nullptr;
            n = next;
        }
        m_Root.m_Prev = m_Root.m_Next = &m_Root;
    }

    // Exchanges the members of the two lists.
    void swap(List& other)
    {
        if (&other == this)
            return;
        Node* prev = m_Root.m_Prev;
        Node* next = m_Root.m_Next;
        m_Root.m_Prev = other.m_Root.m_Prev;
        m_Root.m_Next = other.m_Root.m_Next;
        other.m_Root.m_Prev = prev;
        other.m_Root.m_Next = next;
        other.AdoptMembersAfterSwap(*this);
        AdoptMembersAfterSwap(other);
    }

private:
    // After swap the root's links still name the old root's members: point the first
    // and last back at this root, or at itself when it took over an empty list.
    void AdoptMembersAfterSwap(List& formerOwner)
    {
        if (m_Root.m_Next == &formerOwner.m_Root)
        {
            m_Root.m_Prev = m_Root.m_Next = &m_Root;
            return;
        }
        m_Root.m_Next->m_Prev = &m_Root;
        m_Root.m_Prev->m_Next = &m_Root;
    }

    Node m_Root;
};
