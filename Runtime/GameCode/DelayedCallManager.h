#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Utilities/BaseAllocator.h"

class GameClock;

#include <cstddef>
#include <cstdint>
#include <new>
#include <set>
#include <vector>

// Allocates the delayed-call set's nodes from one fixed-block pool, so that scheduling
// does not touch the general heap. Main thread only: the pool takes no lock.
template<class T>
class DelayedCallPoolAllocator
{
public:
    typedef T value_type;
    DelayedCallPoolAllocator() noexcept = default;
    template<class U>
    DelayedCallPoolAllocator(const DelayedCallPoolAllocator<U>&) noexcept {}

    T* allocate(size_t count);
    void deallocate(T* block, size_t count) noexcept;

    friend bool operator==(const DelayedCallPoolAllocator&, const DelayedCallPoolAllocator&) { return true; }
    friend bool operator!=(const DelayedCallPoolAllocator&, const DelayedCallPoolAllocator&) { return false; }
};

// Cache-line aligned storage for the list of calls due at once: a call there is one line
// long, and at the heap's usual alignment each would straddle two.
template<class T>
class CacheLineAllocator
{
public:
    typedef T value_type;
    static constexpr std::align_val_t kAlignment{64};
    CacheLineAllocator() noexcept = default;
    template<class U>
    CacheLineAllocator(const CacheLineAllocator<U>&) noexcept {}

    T* allocate(size_t count) { return static_cast<T*>(::operator new(count * sizeof(T), kAlignment)); }
    void deallocate(T* block, size_t) noexcept { ::operator delete(block, kAlignment); }

    friend bool operator==(const CacheLineAllocator&, const CacheLineAllocator&) { return true; }
    friend bool operator!=(const CacheLineAllocator&, const CacheLineAllocator&) { return false; }
};

// Blocks of the call pool; requests that do not fit one block go to the heap.
void* AllocateDelayedCallBlock(size_t size);
void DeallocateDelayedCallBlock(void* block, size_t size);

template<class T>
T* DelayedCallPoolAllocator<T>::allocate(size_t count)
{
    return static_cast<T*>(AllocateDelayedCallBlock(count * sizeof(T)));
}

template<class T>
void DelayedCallPoolAllocator<T>::deallocate(T* block, size_t count) noexcept
{
    DeallocateDelayedCallBlock(block, count * sizeof(T));
}

// The order calls run in: due time, then scheduling order; a due time that is not a number
// comes after every number.
inline bool DelayedCallDueBefore(float aTime, uint64_t aOrder, float bTime, uint64_t bOrder)
{
    if (aTime < bTime)
        return true;
    if (bTime < aTime)
        return false;
    const bool aNaN = aTime != aTime, bNaN = bTime != bTime;
    return aNaN != bNaN ? bNaN : aOrder < bOrder;
}

// Runs callbacks for objects later: after a delay in game time, not before the next
// frame, or repeatedly. The player loop runs it several times a frame, each time with
// a mask of the calls that may run at that point. A call whose object is gone by its
// due time is dropped with its clean-up instead of run.
class DelayedCallManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(DelayedCallManager, GlobalGameManager)
public:
    typedef void Callback(Object* object, void* userData);
    typedef void CleanupCallback(void* userData);
    typedef bool Predicate(void* userData, void* argument);

    enum
    {
        kPassFixedStep = 1,
        kPassFrame = 2,
        kPassFrameStart = 4,
        kNotBeforeNextFrame = 8,
        kPassLevelLoaded = 16,
        kPassEndOfFrame = 32
    };

    DelayedCallManager(BaseAllocator* allocator, ObjectCreationMode mode);

    // A delay of exactly 0 is due at once; a repeat rate of 0 runs the call once.
    void ScheduleCall(Callback* callback, PPtr<Object> object, float delay = 0.0f, void* userData = nullptr,
                      float repeatRate = 0.0f, CleanupCallback* cleanup = nullptr, int mode = kPassFixedStep | kPassFrame);
    // ScheduleCall(callback, object, 0, userData, 0, cleanup, mode). A call made within a
    // pass, as a coroutine yielding null makes one, goes to the end of the list of calls due
    // at once: that is done here inline, when the list has room; any other goes to
    // ScheduleCall.
    void ScheduleCallDueAtOnce(Callback* callback, PPtr<Object> object, void* userData, CleanupCallback* cleanup,
                               int mode)
    {
        const float due = float(m_PassTime - 1.0);
        if (m_WalkDepth == 0 || callback == nullptr || m_Immediate.empty() || due < m_Immediate.back().time ||
            m_Immediate.size() == m_Immediate.capacity())
        {
            ScheduleCall(callback, object, 0.0f, userData, 0.0f, cleanup, mode);
            return;
        }
        FillCall(m_Immediate.emplace_back(), due, (mode & kNotBeforeNextFrame) ? m_PassFrame + 1 : -1, 0.0f, userData,
                 callback, cleanup, object, mode);
    }
    // From the callback of a call a walk runs, the call handed back to the walk instead of a
    // new one scheduled for the same object, user data and clean-up: when the callback returns,
    // the walk schedules what ScheduleCallDueAtOnce(callback, object, userData, cleanup, mode)
    // would, and that call keeps the running call's hold on the user data, so the running
    // call's clean-up is left out. A coroutine yielding null so keeps its reference instead of
    // taking a new one that the clean-up drops at once. It must be the callback's last
    // scheduling or cancelling. Refused (false, nothing done) for null user data, for user data
    // or a callback not of the call running, for a repeating call and for a call handed back
    // already. Main thread only, as every walk.
    static bool ContinueRunningCall(Callback* callback, void* userData, int mode)
    {
        RunningCall& running = s_Running;
        if (userData == nullptr || running.userData != userData || running.callback != callback)
            return false;
        running.userData = &running;
        running.mode = mode;
        return true;
    }
    // Runs the due calls whose mode shares a bit with the mask.
    virtual void Update(int mask);

    // Without a predicate, every call of the object with the callback.
    void CancelCalls(PPtr<Object> object, Callback* callback, Predicate* predicate = nullptr, void* argument = nullptr);
    void CancelCallsWithEitherCallback(PPtr<Object> object, Callback* first, Callback* second);
    void CancelAllCalls(PPtr<Object> object);
    bool HasScheduledCall(PPtr<Object> object, Callback* callback, Predicate* predicate = nullptr, void* argument = nullptr);
    // Runs every remaining clean-up and forgets every call.
    void ClearAll();

    size_t GetCallCount() const { return m_CallObjects.size() + m_Immediate.size() - m_DeadImmediate; }

protected:
    ~DelayedCallManager() override;

private:
    // The call whose callback a walk runs (null user data: none). Handed back, its user data
    // becomes the address of this record, and the mode is the one it continues in. A nested
    // walk leaves its caller's as it found it.
    struct RunningCall
    {
        void* userData;
        Callback* callback;
        int mode;
    };
    static constinit RunningCall s_Running;
    // ScheduleCallDueAtOnce for a call handed back: within a walk, of a callback just run.
    void ScheduleHandedBack(Callback* callback, PPtr<Object> object, void* userData, CleanupCallback* cleanup,
                            int mode)
    {
        const float due = float(m_PassTime - 1.0);
        if (m_Immediate.empty() || due < m_Immediate.back().time || m_Immediate.size() == m_Immediate.capacity())
        {
            ScheduleCall(callback, object, 0.0f, userData, 0.0f, cleanup, mode);
            return;
        }
        FillCall(m_Immediate.emplace_back(), due, (mode & kNotBeforeNextFrame) ? m_PassFrame + 1 : -1, 0.0f, userData,
                 callback, cleanup, object, mode);
    }
    // Runs the callback; true when it handed its call back (its clean-up is then not due).
    static bool RunCallback(Callback* callback, Object* object, void* userData)
    {
        s_Running.userData = userData;
        s_Running.callback = callback;
        callback(object, userData);
        const bool handedBack = s_Running.userData == &s_Running;
        s_Running.userData = nullptr;
        return handedBack;
    }

    struct DelayedCall
    {
        float time;
        int32_t frame;  // -1: any frame
        float repeatRate;
        int32_t mode;
        uint32_t timeStamp;  // m_UpdateCount when scheduled
        PPtr<Object> object;
        bool repeat;
        void* userData;
        Callback* callback;  // null: a removed entry of the immediate list
        CleanupCallback* cleanup;
        uint64_t order;      // scheduling order: breaks ties of time between the two containers
    };
    // Fills a call where it is kept: a copy from the stack would reload, in wide words,
    // fields just stored in narrow ones, and stall on each.
    void FillCall(DelayedCall& call, float due, int32_t frame, float repeatRate, void* userData, Callback* callback,
                  CleanupCallback* cleanup, PPtr<Object> object, int mode)
    {
        call.time = due;
        call.frame = frame;
        call.repeatRate = repeatRate;
        call.repeat = repeatRate != 0.0f;
        call.userData = userData;
        call.callback = callback;
        call.cleanup = cleanup;
        call.object = object;
        call.mode = mode;
        call.timeStamp = m_UpdateCount;
        call.order = m_NextOrder++;
    }
    // Due time, then scheduling order: every call has its own key, so a call is found by it.
    // That is the order of a multiset by time alone that inserts after equal times. A due time
    // that is not a number sorts after every number.
    struct ByTime
    {
        bool operator()(const DelayedCall& a, const DelayedCall& b) const { return DelayedCallDueBefore(a.time, a.order, b.time, b.order); }
    };

    typedef std::multiset<DelayedCall, ByTime, DelayedCallPoolAllocator<DelayedCall>> Container;
    // What a removal leaves to run once the containers are consistent again.
    struct PendingCleanup
    {
        float time;
        uint64_t order;
        CleanupCallback* cleanup;
        void* userData;
    };

    // Where a call of an object may be found: cancelling looks up the object's calls here
    // instead of walking every call, so destroying many objects with pending calls is linear.
    // Built on demand and never updated for calls that run or go: an entry whose call is not
    // found under its key any more is stale.
    struct IndexEntry
    {
        int32_t object;
        float time;
        uint64_t order;
        bool inTree;
    };
    bool IndexIsUsable() const;
    void BuildIndex();
    void NoteTreeCall(const DelayedCall& call);
    size_t FirstUnindexedImmediate() const;

    // Moves the walk past the call, erases it and, when asked, runs its clean-up.
    void Remove(Container::iterator it, bool runCleanup);
    template<class Match>
    void RemoveMatching(PPtr<Object> object, Match match);
    void RunImmediate(size_t index, int mask, int frame);
    void CompactImmediate();

    // Calls due at once (delay 0, no repeat) are by far the most common: a coroutine yielding
    // null schedules one per frame. They arrive in order of time, so they are appended to a
    // list instead of going through the tree; a walk merges both by time, then by scheduling
    // order, which is the order one sorted container would give. Removed entries stay as
    // holes until the outermost walk ends, so a walk's position survives callbacks.
    typedef std::vector<DelayedCall, CacheLineAllocator<DelayedCall>> ImmediateList;
    ImmediateList m_Immediate;
    size_t m_DeadImmediate;
    size_t m_NextImmediate;
    Container m_CallObjects;
    Container::iterator m_NextIterator;
    uint64_t m_NextOrder;
    uint32_t m_UpdateCount;
    int m_WalkDepth;
    // The running walk's clock readings, taken once per pass: nothing a callback does moves
    // the clock within a pass.
    double m_PassTime;
    int m_PassFrame;
    // The index, sorted by object then order, covers every call scheduled before
    // m_IndexedBelow (by order); the tree's calls scheduled since are listed apart, and the
    // list's are its tail. Rebuilt once those grow past a share of the index.
    std::vector<IndexEntry> m_Index;
    std::vector<IndexEntry> m_UnindexedTree;
    uint64_t m_IndexedBelow;
    size_t m_UnindexedLimit;
    bool m_HasIndex;
};

DelayedCallManager& GetDelayedCallManager();
DelayedCallManager* GetDelayedCallManagerPtr();

