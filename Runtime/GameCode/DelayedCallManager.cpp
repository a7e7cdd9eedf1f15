#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/GameCode/GameClock.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryPool.h"

#include <algorithm>
#include <new>
#include <vector>

namespace
{
// A node of the call set: the call and the tree's colour and three links.
constexpr size_t kCallBlockSize = sizeof(void*) * 4 + 64;
static_assert(kCallBlockSize >= 4 * sizeof(void*) + 48, "a pool block must hold a call with its tree links");

MemoryPool& GetCallPool()
{
    // Never destroyed: a manager ending during static destruction still returns blocks.
    static MemoryPool* pool = new MemoryPool(false, "DelayedCallPool", kCallBlockSize, 32 * 1024);
    return *pool;
}

// Made during static initialisation, as the callers expect the pool to be there.
[[maybe_unused]] MemoryPool& gCallPoolAtStart = GetCallPool();

}

constinit DelayedCallManager::RunningCall DelayedCallManager::s_Running = {nullptr, nullptr, 0};

void* AllocateDelayedCallBlock(size_t size)
{
    if (size <= kCallBlockSize)
    {
        if (void* block = GetCallPool().Allocate())
            return block;
        throw std::bad_alloc();
    }
    return ::operator new(size);
}

void DeallocateDelayedCallBlock(void* block, size_t size)
{
    if (size <= kCallBlockSize)
        GetCallPool().Deallocate(block);
    else
        ::operator delete(block);
}

namespace
{
// How many calls ahead of the running one the walk reads the object map.
constexpr size_t kReadAhead = 2;

template<class Call>
bool Precedes(const Call& a, const Call& b)
{
    return DelayedCallDueBefore(a.time, a.order, b.time, b.order);
}

// The index may hold this many calls scheduled since it was built before it is rebuilt.
constexpr size_t kMinUnindexed = 64;
}

DelayedCallManager::DelayedCallManager(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_DeadImmediate(0), m_NextImmediate(0), m_NextIterator(m_CallObjects.end()),
      m_NextOrder(0), m_UpdateCount(0), m_WalkDepth(0), m_PassTime(0.0),
      m_PassFrame(0), m_IndexedBelow(0),
      m_UnindexedLimit(0), m_HasIndex(false)
{
    // A tree node (colour and three links) must fit one block of the pool.
    static_assert(sizeof(DelayedCall) + 4 * sizeof(void*) <= kCallBlockSize, "a call node outgrew the pool's blocks");
    static_assert(sizeof(DelayedCall) == 64, "a call of the immediate list should fill one cache line");
}

DelayedCallManager::~DelayedCallManager()
{
    ClearAll();
}

void DelayedCallManager::ScheduleCall(Callback* callback, PPtr<Object> object, float delay, void* userData,
                                      float repeatRate, CleanupCallback* cleanup, int mode)
{
    // Within a walk, where most calls are scheduled, the pass's clock readings hold.
    const GameClock* clock = m_WalkDepth > 0 ? nullptr : &GetGameClock();
    const double now = clock ? clock->GetGameClockTime() : m_PassTime;
    const float due = float(now + (delay == 0.0f ? -1.0 : double(delay)));
    // The list must stay sorted by time: a clock set back sends the call to the tree.
    const bool immediate = delay == 0.0f && repeatRate == 0.0f && callback != nullptr &&
                           (m_Immediate.empty() || !(due < m_Immediate.back().time));
    DelayedCall local;
    DelayedCall& call = immediate ? m_Immediate.emplace_back() : local;
    FillCall(call, due, (mode & kNotBeforeNextFrame) ? (clock ? clock->GetGameClockFrame() : m_PassFrame) + 1 : -1,
             repeatRate, userData, callback, cleanup, object, mode);
    // Its key (time, order) puts it after every call of equal time.
    if (!immediate)
    {
        m_CallObjects.insert(call);
        NoteTreeCall(call);
    }
}

void DelayedCallManager::NoteTreeCall(const DelayedCall& call)
{
    if (!m_HasIndex)
        return;
    // Kept within the capacity reserved when the index was built: no allocation here.
    if (m_UnindexedTree.size() >= m_UnindexedLimit)
    {
        m_HasIndex = false;
        return;
    }
    m_UnindexedTree.push_back({call.object.GetInstanceID(), call.time, call.order, true});
}

size_t DelayedCallManager::FirstUnindexedImmediate() const
{
    // The list is in scheduling order.
    return size_t(std::partition_point(m_Immediate.begin(), m_Immediate.end(),
                                       [this](const DelayedCall& c) { return c.order < m_IndexedBelow; }) -
                  m_Immediate.begin());
}

bool DelayedCallManager::IndexIsUsable() const
{
    return m_HasIndex && m_UnindexedTree.size() + (m_Immediate.size() - FirstUnindexedImmediate()) <= m_UnindexedLimit;
}

void DelayedCallManager::BuildIndex()
{
    m_Index.clear();
    m_Index.reserve(m_CallObjects.size() + m_Immediate.size() - m_DeadImmediate);
    for (const DelayedCall& c : m_CallObjects)
        m_Index.push_back({c.object.GetInstanceID(), c.time, c.order, true});
    for (const DelayedCall& c : m_Immediate)
        if (c.callback != nullptr)
            m_Index.push_back({c.object.GetInstanceID(), c.time, c.order, false});
    std::sort(m_Index.begin(), m_Index.end(), [](const IndexEntry& a, const IndexEntry& b) {
        return a.object < b.object || (a.object == b.object && a.order < b.order);
    });
    m_IndexedBelow = m_NextOrder;
    m_UnindexedLimit = std::max(kMinUnindexed, m_Index.size() / 4);
    m_UnindexedTree.clear();
    m_UnindexedTree.reserve(m_UnindexedLimit);
    m_HasIndex = true;
}

void DelayedCallManager::Remove(Container::iterator it, bool runCleanup)
{
    if (m_NextIterator == it)
        ++m_NextIterator;
    CleanupCallback* cleanup = it->cleanup;
    void* userData = it->userData;
    m_CallObjects.erase(it);
    if (runCleanup && cleanup != nullptr && userData != nullptr)
        cleanup(userData);
}

// In the walk's loop: a call per due call would save and restore six registers around it.
__attribute__((always_inline)) inline void DelayedCallManager::RunImmediate(size_t index, int mask, int frame)
{
    DelayedCall& call = m_Immediate[index];
    if ((mask & call.mode) == 0 || call.timeStamp == m_UpdateCount || frame < call.frame)
        return;
    // Copied out first: the callbacks may append to the list and move it.
    Callback* callback = call.callback;
    CleanupCallback* cleanup = call.cleanup;
    void* userData = call.userData;
    const PPtr<Object> target = call.object;
    Object* object = target;
    m_Immediate[index].callback = nullptr;
    ++m_DeadImmediate;
    if (object != nullptr && RunCallback(callback, object, userData))
    {
        ScheduleHandedBack(callback, target, userData, cleanup, s_Running.mode);
        return;
    }
    if (cleanup != nullptr && userData != nullptr)
        cleanup(userData);
}

void DelayedCallManager::CompactImmediate()
{
    if (m_DeadImmediate == 0)
        return;
    // Mostly the dead calls are those a pass ran, all before the ones it scheduled: that
    // run goes in one block move, and only what dies elsewhere is sought one by one.
    const auto isLive = [](const DelayedCall& c) { return c.callback != nullptr; };
    const auto firstLive = std::find_if(m_Immediate.begin(), m_Immediate.end(), isLive);
    const size_t deadRun = size_t(firstLive - m_Immediate.begin());
    m_Immediate.erase(m_Immediate.begin(), firstLive);
    if (deadRun < m_DeadImmediate)
        std::erase_if(m_Immediate, [](const DelayedCall& c) { return c.callback == nullptr; });
    m_DeadImmediate = 0;
}

void DelayedCallManager::Update(int mask)
{
    const GameClock& time = GetGameClock();
    const double clockTime = time.GetGameClockTime();
    const float now = float(clockTime);
    const int frame = time.GetGameClockFrame();
    ++m_UpdateCount;
    ++m_WalkDepth;
    const double outerTime = m_PassTime;
    const int outerFrame = m_PassFrame;
    const RunningCall outerRunning = s_Running;
    s_Running.userData = nullptr;
    m_PassTime = clockTime;
    m_PassFrame = frame;
    // Calls appended to the list during this pass are stamped with it and cannot run in it,
    // so the walk ends before them. A pass nested in a callback walks on past them itself,
    // and this walk resumes from where that one stopped.
    const size_t listAtStart = m_Immediate.size();

    Container::iterator it = m_CallObjects.begin();
    m_NextImmediate = 0;
    for (;;)
    {
        const size_t listEnd = std::min(listAtStart, m_Immediate.size());
        while (m_NextImmediate < listEnd && m_Immediate[m_NextImmediate].callback == nullptr)
            ++m_NextImmediate;
        const bool immediateDue = m_NextImmediate < listEnd && m_Immediate[m_NextImmediate].time <= now;
        const bool treeDue = it != m_CallObjects.end() && it->time <= now;
        if (!immediateDue && !treeDue)
            break;
        if (immediateDue && (!treeDue || Precedes(m_Immediate[m_NextImmediate], *it)))
        {
            // The object map is larger than the caches: the look-up of a call would wait for
            // memory, so the map's slot or bucket (and the user data) of the call two ahead
            // are read ahead while this one runs, and the list entries four ahead for that.
            const size_t ahead = m_NextImmediate + kReadAhead;
            if (ahead < listEnd)
            {
                if (ahead + kReadAhead < listEnd)
                    __builtin_prefetch(m_Immediate.data() + ahead + kReadAhead);
                const DelayedCall& following = m_Immediate[ahead];
                ObjectInternal::gInstanceIDToObject.PrefetchFind(following.object.GetInstanceID());
                __builtin_prefetch(following.userData);
            }
            // The tree's next call stays where it is; a callback cancelling it moves it on.
            m_NextIterator = it;
            RunImmediate(m_NextImmediate++, mask, frame);
            it = m_NextIterator;
            continue;
        }

        m_NextIterator = std::next(it);
        const DelayedCall& call = *it;
        if ((mask & call.mode) != 0 && call.timeStamp != m_UpdateCount && frame >= call.frame)
        {
            Object* object = call.object;
            if (object == nullptr)
            {
                Remove(it, true);
            }
            else if (call.repeat)
            {
                DelayedCall next = call;
                next.time += next.repeatRate;
                next.order = m_NextOrder++;
                if (next.mode & kNotBeforeNextFrame)
                    next.frame = frame + 1;
                // A rate too small to move the due time at this magnitude would run the
                // call forever in this walk: it waits for the next one instead.
                if (!(next.time > call.time) && !(next.mode & kNotBeforeNextFrame))
                    next.timeStamp = m_UpdateCount;
                Container::iterator inserted = m_CallObjects.insert(next);
                NoteTreeCall(next);
                // A positive rate catches up on missed intervals: the new entry is still
                // visited when it lands between this call and the next one of the walk.
                if (next.time > call.time &&
                    (m_NextIterator == m_CallObjects.end() || next.time < m_NextIterator->time))
                    m_NextIterator = inserted;
                Remove(it, false);
                next.callback(object, next.userData);
            }
            else
            {
                Callback* callback = call.callback;
                CleanupCallback* cleanup = call.cleanup;
                void* userData = call.userData;
                const PPtr<Object> target = call.object;
                Remove(it, false);
                if (RunCallback(callback, object, userData))
                    ScheduleHandedBack(callback, target, userData, cleanup, s_Running.mode);
                else if (cleanup != nullptr && userData != nullptr)
                    cleanup(userData);
            }
        }
        it = m_NextIterator;
    }
    m_NextIterator = m_CallObjects.end();
    m_PassTime = outerTime;
    m_PassFrame = outerFrame;
    s_Running = outerRunning;
    if (--m_WalkDepth == 0)
        CompactImmediate();
}

template<class Match>
void DelayedCallManager::RemoveMatching(PPtr<Object> object, Match match)
{
    if (!IndexIsUsable())
        BuildIndex();
    const int32_t id = object.GetInstanceID();

    // The object's calls, found through the index, the tree's calls scheduled since and the
    // list's tail. A call is taken by its key, so one met twice is taken once.
    const size_t tail = FirstUnindexedImmediate();
    std::vector<Container::iterator> fromTree;
    std::vector<size_t> fromList;
    auto take = [&](const IndexEntry& e) {
        if (e.inTree)
        {
            DelayedCall key;
            key.time = e.time;
            key.order = e.order;
            Container::iterator it = m_CallObjects.find(key);
            if (it != m_CallObjects.end() && it->object == object && match(*it))
                fromTree.push_back(it);
            return;
        }
        auto it = std::partition_point(m_Immediate.begin(), m_Immediate.begin() + std::ptrdiff_t(tail),
                                       [&](const DelayedCall& c) { return c.order < e.order; });
        if (it != m_Immediate.begin() + std::ptrdiff_t(tail) && it->order == e.order && it->callback != nullptr &&
            it->object == object && match(*it))
            fromList.push_back(size_t(it - m_Immediate.begin()));
    };
    auto first = std::partition_point(m_Index.begin(), m_Index.end(), [id](const IndexEntry& e) { return e.object < id; });
    for (auto e = first; e != m_Index.end() && e->object == id; ++e)
        take(*e);
    for (const IndexEntry& e : m_UnindexedTree)
        if (e.object == id)
            take(e);
    for (size_t i = tail; i < m_Immediate.size(); ++i)
    {
        const DelayedCall& c = m_Immediate[i];
        if (c.callback != nullptr && c.object == object && match(c))
            fromList.push_back(i);
    }
    if (fromTree.empty() && fromList.empty())
        return;

    // The calls are taken out first and cleaned up afterwards, in the order they would
    // have run: a clean-up may schedule or cancel calls, which would disturb this walk.
    std::sort(fromTree.begin(), fromTree.end(), [](Container::iterator a, Container::iterator b) { return Precedes(*a, *b); });
    fromTree.erase(std::unique(fromTree.begin(), fromTree.end()), fromTree.end());
    std::sort(fromList.begin(), fromList.end());
    fromList.erase(std::unique(fromList.begin(), fromList.end()), fromList.end());
    std::vector<PendingCleanup> removed;
    removed.reserve(fromTree.size() + fromList.size());
    for (Container::iterator current : fromTree)
    {
        removed.push_back({current->time, current->order, current->cleanup, current->userData});
        if (m_NextIterator == current)
            ++m_NextIterator;
        m_CallObjects.erase(current);
    }
    for (size_t i : fromList)
    {
        DelayedCall& c = m_Immediate[i];
        removed.push_back({c.time, c.order, c.cleanup, c.userData});
        c.callback = nullptr;
        ++m_DeadImmediate;
    }
    // Outside a walk the holes go once they are half the list, not at every cancel, which
    // would make destroying many objects quadratic again.
    if (m_WalkDepth == 0 && 2 * m_DeadImmediate >= m_Immediate.size())
        CompactImmediate();
    std::inplace_merge(removed.begin(), removed.begin() + std::ptrdiff_t(fromTree.size()), removed.end(),
                       Precedes<PendingCleanup>);
    for (const PendingCleanup& c : removed)
        if (c.cleanup != nullptr && c.userData != nullptr)
            c.cleanup(c.userData);
}

void DelayedCallManager::CancelCalls(PPtr<Object> object, Callback* callback, Predicate* predicate, void* argument)
{
    RemoveMatching(object, [&](const DelayedCall& c) {
        return c.callback == callback && (predicate == nullptr || predicate(c.userData, argument));
    });
}

void DelayedCallManager::CancelCallsWithEitherCallback(PPtr<Object> object, Callback* first, Callback* second)
{
    RemoveMatching(object, [&](const DelayedCall& c) { return c.callback == first || c.callback == second; });
}

void DelayedCallManager::CancelAllCalls(PPtr<Object> object)
{
    RemoveMatching(object, [](const DelayedCall&) { return true; });
}

bool DelayedCallManager::HasScheduledCall(PPtr<Object> object, Callback* callback, Predicate* predicate, void* argument)
{
    auto matches = [&](const DelayedCall& c) {
        return c.object == object && c.callback == callback && (predicate == nullptr || predicate(c.userData, argument));
    };
    for (const DelayedCall& c : m_CallObjects)
        if (matches(c))
            return true;
    for (const DelayedCall& c : m_Immediate)
        if (c.callback != nullptr && matches(c))
            return true;
    return false;
}

void DelayedCallManager::ClearAll()
{
    // The clean-ups run over calls moved aside, so one that schedules or cancels calls
    // cannot disturb the walk.
    Container calls;
    calls.swap(m_CallObjects);
    m_HasIndex = false;
    ImmediateList immediate;
    immediate.swap(m_Immediate);
    m_NextIterator = m_CallObjects.end();
    m_NextImmediate = 0;
    m_DeadImmediate = 0;
    std::vector<PendingCleanup> removed;
    removed.reserve(calls.size() + immediate.size());
    for (const DelayedCall& c : calls)
        removed.push_back({c.time, c.order, c.cleanup, c.userData});
    const size_t fromTree = removed.size();
    for (const DelayedCall& c : immediate)
        if (c.callback != nullptr)
            removed.push_back({c.time, c.order, c.cleanup, c.userData});
    std::inplace_merge(removed.begin(), removed.begin() + fromTree, removed.end(), Precedes<PendingCleanup>);
    for (const PendingCleanup& c : removed)
        if (c.cleanup != nullptr && c.userData != nullptr)
            c.cleanup(c.userData);
}

DelayedCallManager& GetDelayedCallManager()
{
    return GetManagerFromContext<DelayedCallManager>(kDelayedCallManagerIndex);
}

DelayedCallManager* GetDelayedCallManagerPtr()
{
    return GetManagerPtrFromContext<DelayedCallManager>(kDelayedCallManagerIndex);
}

const GameClock& GetGameClock()
{
    struct StoppedClock final : GameClock
    {
        double GetGameClockTime() const override { return 0.0; }
        int GetGameClockFrame() const override { return 0; }
    };
    static const StoppedClock s_Stopped;
    // A virtual call, not a cross-cast: this runs for every scheduled and every due call.
    const GameManager* manager = GetManagerPtrFromContext<GameManager>(kTimeManagerIndex);
    if (const GameClock* clock = manager ? manager->AsGameClock() : nullptr)
        return *clock;
    static bool s_Reported = false;
    if (!s_Reported)
    {
        s_Reported = true;
        ErrorString("No time manager: delayed calls run on a clock that stands at zero");
    }
    return s_Stopped;
}

IMPLEMENT_CLASS(DelayedCallManager)
