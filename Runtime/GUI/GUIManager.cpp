/*
 * Runs the GUI code of script behaviours, once for each queued input event and once for each
 * repaint. Events collect in a queue, and DoGUI takes each through a collecting pass, a layout
 * pass that learns every behaviour's depth, and a final pass in depth order: front to back for
 * input, back to front for drawing. Scripts run in every pass and may destroy behaviours, so
 * records carry an instance ID and a deletion stamp and are resolved again before use.
 * InstallGUIManager hooks the functions into the engine; the manager itself exists between
 * InitGUIManager and CleanupGUIManager.
 */
#include "Runtime/GUI/GUIManager.h"

#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "Runtime/BaseClasses/ObjectLifetimeWatch.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerHooks.h"
#include "Runtime/Mono/GUIIDList.h"
#include "Runtime/Mono/ManagedEvent.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptInvocation.h"

#include <algorithm>
#include <utility>

namespace
{
GUIManager* g_GUIManager = nullptr;

// Two equal stamps mean that no object was deleted between them, which lets Resolve skip the
// lookup by ID.
uint64_t DeletedObjectStamp()
{
    return ObjectInternal::gDeletedObjectCount.load(std::memory_order_relaxed);
}

const CommonManagedClasses* Common()
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager ? &manager->GetCommonClasses() : nullptr;
}

void CallStatic(MonoMethod* method, void** arguments)
{
    if (method)
        CallStaticManagedMethod(method, arguments);
}

void SetManagedKeyboardControl(int control)
{
    // Null while there is no script manager, so callers test it before reading a method from it.
    const CommonManagedClasses* common = Common();
    // The managed call takes the address of each value argument, so control must outlive the call.
    void* arguments[] = {&control};
    CallStatic(common ? common->internalSetKeyboardControl : nullptr, arguments);
}

bool IsMouseButtonEvent(int type)
{
    return type == InputEvent::kMouseDown || type == InputEvent::kMouseUp;
}

// The managed dispatcher of mouse messages to the objects under the pointer, looked up once
// per loaded scripting API.
MonoMethod* MouseEventDispatcherMethod()
{
    static MonoImage* s_Image = nullptr;
    static MonoMethod* s_Method = nullptr;
    MonoManager* manager = GetMonoManagerPtr();
    MonoImage* image = manager ? manager->GetEngineImage() : nullptr;
    // A lookup that finds nothing is remembered too: s_Image is updated either way, and the search
    // is repeated only when the engine image changes. Without an image the method is null and the
    // caller skips the dispatch.
    if (image != s_Image)
    {
        s_Image = image;
        s_Method = image ? manager->FindOptionalEngineMethod("MouseEventDispatcher", "DispatchMouseEvents") : nullptr;
    }
    return s_Method;
}

// This and the two forwarders below do nothing while no manager exists, so the hooks may be called
// before its creation or after its cleanup.
void AddToGUIList(MonoBehaviourListNode& node)
{
    if (GUIManager* manager = GetGUIManagerPtr())
        manager->AddGUIScript(node);
}

void QueueGUIEvent(const InputEvent& event)
{
    if (GUIManager* manager = GetGUIManagerPtr())
        manager->QueueEvent(event);
}

void RepaintGUI()
{
    if (GUIManager* manager = GetGUIManagerPtr())
        manager->Repaint();
}
}

GUIManager::GUIManager()
    : m_CurrentDepth(1), m_MouseUsed(false), m_WindowsAteEvent(false), m_InRepaint(false),
      m_HasKeyboardControl(false), m_KeyboardDirection(0), m_LastEventTime(0.0f), m_KeyboardScript(0),
      m_CurrentScript(0)
{
}

GUIManager::~GUIManager()
{
    m_Scripts.clear();
}

void GUIManager::AddGUIScript(MonoBehaviourListNode& node)
{
    // The list links the behaviour's own node and allocates nothing. Pushing a node that is
    // already in a list moves it, which the first pass of DoGUI relies on.
    m_Scripts.push_back(node);
}

void GUIManager::StampEventTime()
{
    if (TimeManager* time = GetTimeManagerPtr())
        m_LastEventTime = float(time->GetRealtimeSinceStartup());
}

void GUIManager::QueueEvent(const InputEvent& event)
{
    // A move is not queued and starts no pass; it just updates the event that the next repaint
    // copies, so drawing sees the latest mouse position.
    if (event.type == InputEvent::kMouseMove)
    {
        m_LastEvent = event;
        return;
    }
    // Dropped before m_LastEvent is written, so an ignored event leaves the next repaint's mouse
    // and modifiers as they were.
    if (event.type == InputEvent::kIgnore)
        return;
    if (event.type == InputEvent::kMouseDown || event.type == InputEvent::kMouseUp || event.type == InputEvent::kKeyDown)
        StampEventTime();
    m_LastEvent = event;
    m_Events.push_back(event);
}

void GUIManager::SendQueuedEvents()
{
    // The front stays in place while the pass runs: events queued meanwhile go behind it
    // (a deque keeps its elements where they are when it grows at the back).
    while (!m_Events.empty())
    {
        // DoGUI works on the queued element itself and changes its type during layout, so the
        // element is popped only after the pass has returned.
        DoGUI(m_Events.front(), true);
        m_Events.pop_front();
    }
}

void GUIManager::Repaint()
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetTextFieldInput(false);
    // A copy, because the pass rewrites its event; m_LastEvent must keep the values as they were
    // queued for later repaints.
    InputEvent repaint(m_LastEvent);
    repaint.type = InputEvent::kRepaint;
    DoGUI(repaint, false);
}

inline MonoBehaviour* GUIManager::Resolve(int instanceID, MonoBehaviour* behaviour, uint64_t stamp)
{
    // The behaviour may have been destroyed by a script since it was recorded; while no object
    // at all was deleted the pointer holds.
    if (stamp == DeletedObjectStamp())
        return behaviour;
    // Both the ID and the address must match: a new object at the old address has another ID, and
    // an ID that now finds nothing or something else gives null.
    Object* object = FindLoadedObjectByInstanceID(instanceID);
    return object == behaviour ? behaviour : nullptr;
}

// Runs the script windows for the event's current type and returns true when they used it. The
// answer is read from the managed event's record, the one the scripts were handed.
bool GUIManager::DoWindows(InputEvent& event)
{
    m_WindowsAteEvent = false;
    const PassEvent pass(event);
    MonoObject* managedEvent = pass.Get();
    if (!managedEvent)
        return false;
    MonoObject* list = GetInGameWindowsIDList();
    const CommonManagedClasses* common = Common();
    // With the engine's own begin, the pass is begun and the windows run in one managed call.
    typedef MonoObject* (*WindowsPassThunk)(MonoObject* event, int32_t skinMode, MonoObject* idList,
                                            int32_t editorWindowID, MonoObject** beginException,
                                            MonoException** exception);
    static CachedThunk s_WindowsPass;
    // With replaced hooks the thunk stays null, and the slower path below runs the installed
    // beginGUI before the windows.
    WindowsPassThunk windows = ScriptGUIHooksAreTheEngines() ? s_WindowsPass.Get<WindowsPassThunk>(
                                                                common ? common->beginWindowsPass : nullptr)
                                                          : nullptr;
    if (windows)
    {
        MonoObject* beginException = nullptr;
        MonoException* thrown = nullptr;
        // Exceptions come back by three ways: from the begin through the out parameter, from the
        // windows as the return value, and from the call itself. Each is logged and none stops the
        // pass.
        MonoObject* windowsException = windows(managedEvent, 0, list, 0, &beginException, &thrown);
        for (MonoObject* exception : {beginException, windowsException, reinterpret_cast<MonoObject*>(thrown)})
            if (exception)
                LogManagedException(reinterpret_cast<MonoException*>(exception));
        return ManagedEventRecord(managedEvent)->type == InputEvent::kUsed;
    }
    GetScriptGUIHooks().beginGUI(managedEvent, 0, 0, 1, list);
    typedef void (*BeginWindowsThunk)(MonoObject* event, int32_t skinMode, MonoObject* idList, int32_t editorWindowID,
                                      MonoException** exception);
    static CachedThunk s_BeginWindows;
    if (BeginWindowsThunk thunk = s_BeginWindows.Get<BeginWindowsThunk>(common ? common->beginWindows : nullptr))
    {
        MonoException* exception = nullptr;
        thunk(managedEvent, 0, list, 0, &exception);
        if (exception)
            LogManagedException(exception);
    }
    return ManagedEventRecord(managedEvent)->type == InputEvent::kUsed;
}

inline bool GUIManager::CallGUIScript(const DepthRecord& record, InputEvent& event, bool hostsWindows)
{
    // A behaviour destroyed since layout counts as not having used the event, so the pass goes on
    // to the next record.
    MonoBehaviour* behaviour = Resolve(record.instanceID, record.behaviour, record.stamp);
    if (!behaviour)
        return false;
    m_CurrentScript = record.instanceID;
    return behaviour->DoGUI(event, 1, 1, hostsWindows ? 1 : 0, 0);
}

void GUIManager::SortDepthList()
{
    // A stable bottom-up merge sort by ascending depth: equal depths keep the order of the
    // layout pass. The scratch buffer is kept, so a steady frame allocates nothing.
    const size_t count = m_DepthList.size();
    // Most frames every behaviour keeps the default depth: nothing to move.
    size_t sorted = 1;
    // Counts the leading records already in order. Depths 1, 1, 1 reach the end and return; 1, 3,
    // 2 stop at the third and need the sort. An empty list returns as well, since sorted starts at
    // 1.
    while (sorted < count && !(m_DepthList[sorted].depth < m_DepthList[sorted - 1].depth))
        ++sorted;
    if (sorted >= count)
        return;
    m_SortScratch.resize(count);
    std::vector<DepthRecord>* from = &m_DepthList;
    std::vector<DepthRecord>* to = &m_SortScratch;
    // Each round merges neighbouring runs of width records into the other buffer. Depths 3, 1, 2
    // become 1, 3, 2 after width 1 and 1, 2, 3 after width 2.
    for (size_t width = 1; width < count; width *= 2)
    {
        for (size_t left = 0; left < count; left += 2 * width)
        {
            // Clamped for the last runs, which may be short or have no right half; they are still
            // copied, because the next round reads the whole buffer.
            const size_t middle = std::min(left + width, count);
            const size_t right = std::min(left + 2 * width, count);
            size_t a = left, b = middle, out = left;
            // The right run wins only when strictly smaller; taking it on a tie would reverse
            // behaviours of equal depth.
            while (a < middle && b < right)
                (*to)[out++] = (*from)[b].depth < (*from)[a].depth ? (*from)[b++] : (*from)[a++];
            while (a < middle)
                (*to)[out++] = (*from)[a++];
            while (b < right)
                (*to)[out++] = (*from)[b++];
        }
        std::swap(from, to);
    }
    // After an odd number of rounds the result lies in the scratch buffer, so the two vectors
    // trade contents without copying records.
    if (from != &m_DepthList)
        m_DepthList.swap(m_SortScratch);
}

// With input true the event is offered until something uses it; with false it is a repaint that
// reaches every behaviour still alive.
void GUIManager::DoGUI(InputEvent& event, bool input)
{
    if (m_Scripts.empty())
    {
        m_MouseUsed = false;
        return;
    }

    const CommonManagedClasses* common = Common();
    int tabDirection = 0;
    // The direction comes from the shift modifier and not from the character: either character
    // gives -1 with shift and 1 without.
    if (event.type == InputEvent::kKeyDown && (event.character == 9 || event.character == 25))
    {
        tabDirection = (event.modifiers & InputEvent::kShift) ? -1 : 1;
        CallStatic(common ? common->beginTabControlSearch : nullptr, nullptr);
    }

    // First pass, in list order. Each node goes back to the end of the list just before its
    // behaviour is visited, so one added meanwhile is not visited and one removed is skipped.
    m_LayoutScripts.clear();
    {
        List<MonoBehaviour> pending;
        pending.AppendAll(m_Scripts);
        while (!pending.empty())
        {
            MonoBehaviourListNode& node = pending.front();
            m_Scripts.push_back(node);
            MonoBehaviour* behaviour = node.GetData();
            // Behaviours without GUI layout get their single call here, with the event's real type
            // and ahead of the depth-ordered ones. They have no depth record, and their result
            // does not count towards used.
            if (behaviour->GetUseGUILayout())
                m_LayoutScripts.push_back(LayoutScript{behaviour->GetInstanceID(), behaviour, DeletedObjectStamp()});
            else
            {
                m_CurrentDepth = 1;
                m_HasKeyboardControl = false;
                behaviour->DoGUI(event, 0, 0, 0, 0);
            }
        }
    }
    if (m_LayoutScripts.empty())
        return;

    // Layout pass: every behaviour leaves its depth.
    const int type = event.type;
    // The event is lent to the layout pass under another type; the real one is put back before the
    // final pass.
    event.type = InputEvent::kLayout;
    DoWindows(event);
    m_DepthList.clear();
    const size_t layoutCount = m_LayoutScripts.size();
    size_t called = 0;
    for (size_t i = 0; i < layoutCount; ++i)
    {
        const LayoutScript script = m_LayoutScripts[i];
        const int instanceID = script.instanceID;
        MonoBehaviour* behaviour = Resolve(instanceID, script.behaviour, script.stamp);
        if (!behaviour)
            continue;
        // Taken before the call, so that if this script destroys any object, even its own
        // behaviour, the stamp recorded below is out of date and Resolve looks the behaviour up
        // again.
        const uint64_t stamp = DeletedObjectStamp();
        // Defaults for a script that sets neither; whatever the call leaves in these two members
        // goes into its record.
        m_CurrentDepth = 1;
        m_HasKeyboardControl = false;
        ++called;
        behaviour->DoGUI(event, 1, 1, called == layoutCount ? 1 : 0, 0);
        m_DepthList.push_back(DepthRecord{m_CurrentDepth, instanceID, behaviour, stamp, m_HasKeyboardControl});
    }
    SortDepthList();

    // Keyboard focus stays with a behaviour still taking part, else goes to the front one.
    bool focusKept = false;
    if (m_KeyboardScript != 0)
        for (const DepthRecord& record : m_DepthList)
            if (record.instanceID == m_KeyboardScript && Resolve(record.instanceID, record.behaviour, record.stamp))
            {
                focusKept = true;
                break;
            }
    // The list is sorted by now, so the front record has the lowest depth; 0 stands for no
    // behaviour.
    if (!focusKept)
        m_KeyboardScript = m_DepthList.empty() ? 0 : m_DepthList.front().instanceID;

    event.type = type;

    bool used = false;
    const size_t count = m_DepthList.size();
    if (input)
    {
        // Front to back; the windows sit in front of the first behaviour of depth above 0
        // (or of the backmost one).
        bool windowsDone = false;
        for (size_t i = 0; i < count && !used; ++i)
        {
            // A copy: the call may run scripts that add behaviours, but not records.
            const DepthRecord record = m_DepthList[i];
            // With depths -1, 0, 1, 2 the windows get the event before the third behaviour; with
            // -1, 0 before the second, being the last. If they use it, neither the host nor those
            // behind it see it.
            if (!windowsDone && (i + 1 == count || record.depth > 0))
            {
                if (DoWindows(event))
                {
                    used = true;
                    break;
                }
                windowsDone = true;
                used = CallGUIScript(record, event, true);
            }
            else
                used = CallGUIScript(record, event, false);
        }
        // A press that nothing used takes the keyboard focus away from the current control. The
        // saved type is tested, since scripts may have changed the event's own.
        if (type == InputEvent::kMouseDown && !used)
            SetManagedKeyboardControl(0);
        // Gathers over the events between two repaints: a used press followed by an unused release
        // still leaves it true.
        if (IsMouseButtonEvent(type))
            m_MouseUsed = m_MouseUsed || used;
    }
    else
    {
        // Back to front; the windows are drawn right after the behaviour that hosts them in
        // the event pass.
        m_InRepaint = true;
        m_MouseUsed = false;
        DoWindows(event);
        bool windowsDone = false;
        // The decrement sits in the test because i is unsigned; with no records the body does not
        // run and i is not used after wrapping.
        for (size_t i = count; i-- > 0;)
        {
            const DepthRecord record = m_DepthList[i];
            // Picks the same host as the event pass, seen from the other end: with depths -1, 0,
            // 1, 2 the third is the first whose front neighbour has depth 0 or less.
            if (!windowsDone && (i == 0 || m_DepthList[i - 1].depth <= 0))
            {
                windowsDone = true;
                CallGUIScript(record, event, true);
            }
            else
                CallGUIScript(record, event, false);
        }
        m_InRepaint = false;
    }

    // The search begun before the passes is finished only if no behaviour or window used the key
    // itself.
    if (tabDirection != 0 && !used && common && common->endTabControlSearch)
    {
        void* arguments[] = {&tabDirection};
        CallStaticManagedMethod(common->endTabControlSearch, arguments);
    }
}

void InitGUIManager()
{
    // A second call keeps the existing manager with its scripts and queued events.
    if (!g_GUIManager)
        g_GUIManager = new GUIManager();
}

void CleanupGUIManager()
{
    delete g_GUIManager;
    // Cleared so that the forwarders and ProcessGUIInputEvents see that the manager is gone.
    g_GUIManager = nullptr;
}

GUIManager& GetGUIManager()
{
    // Valid only between InitGUIManager and CleanupGUIManager; other callers use the pointer
    // version, which returns null outside that time.
    return *g_GUIManager;
}

GUIManager* GetGUIManagerPtr()
{
    return g_GUIManager;
}

void ProcessGUIInputEvents()
{
    // The GUI gets its events first, so m_MouseUsed already reflects the queued clicks when the
    // mouse messages are dispatched. The dispatch runs even without a manager.
    if (GUIManager* manager = GetGUIManagerPtr())
        manager->SendQueuedEvents();
    if (MonoMethod* dispatch = MouseEventDispatcherMethod())
        CallStaticManagedMethod(dispatch, nullptr);
}

void InstallGUIManager()
{
    EngineServiceHooks& services = GetEngineServiceHooks();
    services.createGUIManager = &InitGUIManager;
    services.cleanupGUIManager = &CleanupGUIManager;
    PlayerLoopHooks& loop = GetPlayerLoopHooks();
    loop.processGUIInputEvents = &ProcessGUIInputEvents;
    loop.repaintGUI = &RepaintGUI;
    // Read, changed in one field and set back, so the other render hooks stay as they were
    // installed.
    ScriptRenderHooks hooks = GetScriptRenderHooks();
    hooks.addToGUIList = &AddToGUIList;
    SetScriptRenderHooks(hooks);
    SetGUIEventQueue(&QueueGUIEvent);
    // BeginPass rather than Begin, so that a press or drop outside the last clip begins its pass
    // as an ignored event.
    SetScriptGUIClipHooks({&GUIClip::BeginPass, &GUIClip::End});
}
