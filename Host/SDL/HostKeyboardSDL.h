#pragma once

union SDL_Event;

// SDL's text input as the host's keyboard (HostKeyboard.h). Installed, it starts SDL's
// text input when a text input takes the focus, stops it when none has it, and tells
// SDL where the input lies so that an input method places its window beside it.
void HostInstallSDLTextInput();
void HostUninstallSDLTextInput();

// The window back-end hands every event here first. While an input has the focus,
// typed text goes into it, Backspace deletes its last character and Return means Done
// (Shift+Return breaks the line of a multi-line input); then the answer is true and
// the event (as every other key event meanwhile) is not the game's. False otherwise.
bool HostHandleSDLTextInputEvent(const SDL_Event& event);
