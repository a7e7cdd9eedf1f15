/*
 * Collects what the window's devices do between frames and turns it into script lines. The input
 * callbacks only append to m_Pending. TakeFrame moves that batch to m_Frame, stamps it with the
 * frame number, writes it and hands it back, so the file and the game get the same events in the
 * same order. Open comes first and Close last, with the number of frames that ran.
 */
#include "Programs/Player/InputRecorder.h"
#include "Runtime/Input/InputManager.h"

#include <cerrno>
#include <cstring>

InputRecorder::~InputRecorder()
{
    // Close leaves m_File null, so this closes a file only when Close was not reached; no
    // terminate line is added then.
    if (m_File)
        fclose(m_File);
}

bool InputRecorder::Open(const std::string& path, std::string& error)
{
    m_File = fopen(path.c_str(), "w");
    if (!m_File)
    {
        error = "cannot write the recording '" + path + "': " + strerror(errno);
        return false;
    }
    m_Path = path;
    fputs("# Recorded by tolvu-player --record; replay it with --headless --input.\n", m_File);
    return true;
}

void InputRecorder::Touch(uint64_t id, int phase, float x, float y, int tapCount)
{
    InputScriptEvent event;
    event.kind = InputScriptEvent::kTouch;
    event.touch = id;
    event.phase = phase;
    event.location[0] = x;
    event.location[1] = y;
    event.tapCount = tapCount;
    m_Pending.push_back(event);
}

void InputRecorder::Key(const std::string& name, bool down)
{
    // Keys the engine has no name for reach nothing, and a script could not name them.
    if (StringToKey(name) == kNoKey)
        return;
    InputScriptEvent event;
    event.kind = InputScriptEvent::kKey;
    event.key = name;
    event.down = down;
    m_Pending.push_back(event);
}

void InputRecorder::Accelerate(double x, double y, double z)
{
    InputScriptEvent event;
    event.kind = InputScriptEvent::kAccelerate;
    event.acceleration[0] = x;
    event.acceleration[1] = y;
    event.acceleration[2] = z;
    m_Pending.push_back(event);
}

void InputRecorder::Focus(bool gained)
{
    InputScriptEvent event;
    event.kind = gained ? InputScriptEvent::kBecomeActive : InputScriptEvent::kResignActive;
    m_Pending.push_back(event);
}

const std::vector<InputScriptEvent>& InputRecorder::TakeFrame(int frame)
{
    // The swap puts the last frame's events into m_Pending, where they are cleared. The returned
    // list holds until the next call.
    m_Frame.swap(m_Pending);
    m_Pending.clear();
    for (InputScriptEvent& event : m_Frame)
    {
        event.frame = frame;
        Write(event);
    }
    // A crash later in the run still leaves what was played so far.
    if (!m_Frame.empty() && m_File)
        fflush(m_File);
    return m_Frame;
}

void InputRecorder::Write(const InputScriptEvent& event)
{
    if (!m_File)
        return;
    const std::string line = FormatInputScriptLine(event) + "\n";
    // A failed write does not stop the run; Close reports it.
    if (fputs(line.c_str(), m_File) < 0)
        m_WriteFailed = true;
}

bool InputRecorder::Close(int framesRun, std::string& error)
{
    if (!m_File)
        return true;
    // After 10 frames the last was frame 9, so the line reads "9 terminate". With no frame run
    // there is none to name.
    if (framesRun > 0)
    {
        InputScriptEvent end;
        end.kind = InputScriptEvent::kTerminate;
        end.frame = framesRun - 1;
        Write(end);
    }
    // Closing flushes what is still buffered, so its result counts as well.
    const bool closed = fclose(m_File) == 0;
    m_File = nullptr;
    if (m_WriteFailed || !closed)
    {
        error = "the recording '" + m_Path + "' could not be written whole";
        return false;
    }
    return true;
}
