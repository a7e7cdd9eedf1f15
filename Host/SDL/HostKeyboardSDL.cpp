/*
 * Joins SDL's text input to the host's keyboard in both directions. Installing hands the host
 * three callbacks that switch SDL's text input on and off and place its rectangle. SDL's events
 * come back through the handler, which edits whichever input is the first responder at that
 * moment. Without a responder it takes no event; with one it swallows text and key events and
 * leaves the rest to the caller.
 */
#include "Host/SDL/HostKeyboardSDL.h"
#include "Host/HostKeyboard.h"

#include <SDL.h>
#include <cmath>

namespace
{
void Start()
{
    SDL_StartTextInput();
}

void Stop()
{
    SDL_StopTextInput();
}

void SetInputRect(const HostRect& rect)
{
    SDL_Rect area;
    area.x = int(std::lround(rect.x));
    area.y = int(std::lround(rect.y));
    area.w = int(std::lround(rect.width));
    area.h = int(std::lround(rect.height));
    SDL_SetTextInputRect(&area);
}
}

void HostInstallSDLTextInput()
{
    HostTextInputBackEnd backEnd;
    backEnd.start = &Start;
    backEnd.stop = &Stop;
    backEnd.setInputRect = &SetInputRect;
    HostSetTextInputBackEnd(&backEnd);
    // SDL starts with text input on; the game's keys must not turn into text until an
    // input asks for it.
    if (HostIsKeyboardUp())
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

void HostUninstallSDLTextInput()
{
    HostSetTextInputBackEnd(nullptr);
    SDL_StopTextInput();
}

bool HostHandleSDLTextInputEvent(const SDL_Event& event)
{
    HostTextInput* input = HostGetFirstResponder();
    if (!input)
        return false;
    switch (event.type)
    {
    case SDL_TEXTINPUT:
        input->InsertText(event.text.text);
        return true;
    case SDL_TEXTEDITING:
        return true;  // the input method's composition; its result arrives as text
    case SDL_KEYDOWN:
        switch (event.key.keysym.sym)
        {
        case SDLK_RETURN:
        case SDLK_RETURN2:
        case SDLK_KP_ENTER:
            if (input->IsMultiline() && (event.key.keysym.mod & KMOD_SHIFT))
                input->InsertText("\n");
            else
                input->PressReturn();
            return true;
        // Key repeats are not filtered out, so holding Backspace keeps deleting.
        case SDLK_BACKSPACE:
            input->DeleteBackward();
            return true;
        default:
            // A typed character also arrives as SDL_TEXTINPUT, so its key event is swallowed
            // without inserting anything.
            return true;
        }
    case SDL_KEYUP:
        return true;
    default:
        return false;
    }
}
