#pragma once
#include "Host/SDL/HostWindowSDL.h"
#include "Programs/Player/InputScript.h"

#include <cstdio>
#include <string>
#include <vector>

// The windowed player's recording: what the window's mouse, fingers, keys, tilt and focus
// do is held until the next frame starts, then written down as input-script lines of that
// frame and handed back for delivery the way a script's events are delivered. With the
// virtual clock running meanwhile, a headless replay of the file repeats the run exactly.
class InputRecorder : public HostSDLInputSink
{
public:
    InputRecorder() = default;
    ~InputRecorder() override;
    InputRecorder(const InputRecorder&) = delete;
    InputRecorder& operator=(const InputRecorder&) = delete;

    // Creates (or empties) the file; false, with the reason, when it cannot be written.
    bool Open(const std::string& path, std::string& error);

    void Touch(uint64_t id, int phase, float x, float y, int tapCount) override;
    void Key(const std::string& name, bool down) override;
    void Accelerate(double x, double y, double z) override;
    void Focus(bool gained) override;

    // The events that arrived since the last frame, written down as events of this one.
    const std::vector<InputScriptEvent>& TakeFrame(int frame);
    // Ends the script after the last frame that ran, so that a replay stops where the
    // recording stopped, and closes the file. False when a line could not be written.
    bool Close(int framesRun, std::string& error);

private:
    void Write(const InputScriptEvent& event);

    FILE* m_File = nullptr;
    std::string m_Path;
    bool m_WriteFailed = false;
    std::vector<InputScriptEvent> m_Pending;
    std::vector<InputScriptEvent> m_Frame;
};
