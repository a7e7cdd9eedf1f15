#pragma once
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Utilities/LinkedList.h"

#include <deque>
#include <vector>

// The native heart of the immediate-mode GUI: the behaviours whose script has an OnGUI,
// the queue of input events the platform layer makes, and the passes that run each event
// (after a layout pass) and one repaint per frame through those behaviours and the in-game
// windows, front to back until one uses the event, or back to front to draw. Main thread only.
class GUIManager
{
public:
    // A behaviour that took part in the layout pass: the depth and keyboard claim it left.
    struct DepthRecord
    {
        int depth;
        int instanceID;
        MonoBehaviour* behaviour; // trusted only while no object was deleted since stamp, or
                                  // after the instance ID still names it
        uint64_t stamp;
        bool hasKeyboardControl;
    };

    GUIManager();
    ~GUIManager();
    GUIManager(const GUIManager&) = delete;
    GUIManager& operator=(const GUIManager&) = delete;

    // Appends the behaviour's node (unlinking it first).
    void AddGUIScript(MonoBehaviourListNode& node);
    // From the platform input layer: moves only become the last event, ignored events are
    // dropped, the rest are queued (presses, releases and key-downs stamped with the time).
    void QueueEvent(const InputEvent& event);
    // Once per frame before the update behaviours: every queued event, also those queued meanwhile.
    void SendQueuedEvents();
    // Once per frame after the cameras: a repaint made from the last event.
    void Repaint();
    // One event through the behaviours: an input event (input) or a repaint.
    void DoGUI(InputEvent& event, bool input);

    // What the managed GUI reads and writes during a pass.
    int GetDepth() const { return m_CurrentDepth; }
    void SetDepth(int depth) { m_CurrentDepth = depth; }
    // Only a repaint may claim the mouse; events claim it by being used.
    void SetMouseUsed(bool used)
    {
        if (m_InRepaint)
            m_MouseUsed = used;
    }
    bool GetMouseUsed() const { return m_MouseUsed; }
    void SetDidGUIWindowsEatLastEvent(bool eaten) { m_WindowsAteEvent = eaten; }
    // Any call claims keyboard control for the behaviour being called.
    void SetHasKeyboardControl(bool) { m_HasKeyboardControl = true; }
    void SetKeyboardScriptInstanceID(int instanceID) { m_KeyboardScript = instanceID; }
    int GetKeyboardScriptInstanceID() const { return m_KeyboardScript; }
    // During the first and the layout pass this still names the behaviour last called by an
    // event or repaint pass (or none).
    bool CurrentScriptHasKeyboardFocus() const { return m_CurrentScript != 0 && m_CurrentScript == m_KeyboardScript; }
    int GetKeyboardDirection() const { return m_KeyboardDirection; }
    void SetKeyboardDirection(int direction) { m_KeyboardDirection = direction; }
    float GetLastEventTime() const { return m_LastEventTime; }

    const InputEvent& GetLastEvent() const { return m_LastEvent; }
    size_t GetQueuedEventCount() const { return m_Events.size(); }
    bool GetWindowsAteEvent() const { return m_WindowsAteEvent; }
    bool IsInRepaint() const { return m_InRepaint; }
    const std::vector<DepthRecord>& GetDepthList() const { return m_DepthList; }

private:
    void StampEventTime();
    bool DoWindows(InputEvent& event);
    bool CallGUIScript(const DepthRecord& record, InputEvent& event, bool hostsWindows);
    static MonoBehaviour* Resolve(int instanceID, MonoBehaviour* behaviour, uint64_t stamp);
    void SortDepthList();

    List<MonoBehaviour> m_Scripts;
    std::deque<InputEvent> m_Events;
    int m_CurrentDepth;
    bool m_MouseUsed;
    bool m_WindowsAteEvent;
    bool m_InRepaint;
    std::vector<DepthRecord> m_DepthList;
    bool m_HasKeyboardControl;
    int m_KeyboardDirection;
    float m_LastEventTime;
    InputEvent m_LastEvent;
    int m_KeyboardScript;
    int m_CurrentScript; // instance ID, 0 for none

    // Kept from event to event so that a steady frame allocates nothing.
    struct LayoutScript
    {
        int instanceID;
        MonoBehaviour* behaviour;
        uint64_t stamp;
    };
    std::vector<LayoutScript> m_LayoutScripts;
    std::vector<DepthRecord> m_SortScratch;
};

// The one manager: made at engine start-up, gone at engine clean-up.
void InitGUIManager();
void CleanupGUIManager();
GUIManager& GetGUIManager();
GUIManager* GetGUIManagerPtr();

// The player loop's GUI input step: the queued events, then the managed mouse-event dispatcher.
void ProcessGUIInputEvents();

// Fills the engine's GUI entries: the manager's life, the two frame steps, the behaviours'
// GUI list and the platform layer's event queue.
void InstallGUIManager();
