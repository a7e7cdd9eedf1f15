#include "Host/HostKeyboard.h"
#include "Host/HostRunLoop.h"
#include "Host/SDL/HostKeyboardSDL.h"

#include <SDL.h>
#include <cstring>
#include <gtest/gtest.h>

namespace
{
SDL_Event Text(const char* utf8)
{
    SDL_Event event;
    memset(&event, 0, sizeof(event));
    event.type = SDL_TEXTINPUT;
    strncpy(event.text.text, utf8, sizeof(event.text.text) - 1);
    return event;
}

SDL_Event Key(SDL_Keycode key, Uint16 mod = KMOD_NONE, Uint32 type = SDL_KEYDOWN)
{
    SDL_Event event;
    memset(&event, 0, sizeof(event));
    event.type = type;
    event.key.keysym.sym = key;
    event.key.keysym.mod = mod;
    return event;
}

struct Returns : HostTextInputDelegate
{
    int count = 0;
    std::string text;
    void TextInputDidReturn(HostTextInput& input) override
    {
        ++count;
        text = input.GetText();
        input.ResignFirstResponder();
    }
};

class HostKeyboardSDLTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        HostInstallSDLTextInput();
    }
    void TearDown() override
    {
        HostUninstallSDLTextInput();
        HostRunLoopReset();
        SDL_Quit();
    }
};
}

TEST_F(HostKeyboardSDLTest, TextInputRunsOnlyWhileAnInputHasTheFocus)
{
    EXPECT_FALSE(SDL_IsTextInputActive());
    {
        HostTextInput field(false);
        field.BecomeFirstResponder();
        EXPECT_TRUE(SDL_IsTextInputActive());
        field.ResignFirstResponder();
        EXPECT_FALSE(SDL_IsTextInputActive());
        field.BecomeFirstResponder();
    }  // destroyed with the focus
    EXPECT_FALSE(SDL_IsTextInputActive());
    // Without a focused input nothing is taken from the game.
    EXPECT_FALSE(HostHandleSDLTextInputEvent(Text("a")));
    EXPECT_FALSE(HostHandleSDLTextInputEvent(Key(SDLK_RETURN)));
}

TEST_F(HostKeyboardSDLTest, TypingBackspaceAndReturnMeaningDone)
{
    Returns done;
    HostTextInput field(false);
    field.SetDelegate(&done);
    field.BecomeFirstResponder();
    EXPECT_TRUE(HostHandleSDLTextInputEvent(Text("h\xC3\xA9")));
    EXPECT_TRUE(HostHandleSDLTextInputEvent(Text("llo")));
    EXPECT_TRUE(HostHandleSDLTextInputEvent(Key(SDLK_BACKSPACE)));
    EXPECT_TRUE(HostHandleSDLTextInputEvent(Key(SDLK_LEFT)));  // other keys are the input's too
    EXPECT_TRUE(HostHandleSDLTextInputEvent(Key(SDLK_a, KMOD_NONE, SDL_KEYUP)));
    EXPECT_EQ(field.GetText(), "h\xC3\xA9ll");
    EXPECT_EQ(done.count, 0);
    EXPECT_TRUE(HostHandleSDLTextInputEvent(Key(SDLK_KP_ENTER)));
    EXPECT_EQ(done.count, 1);
    EXPECT_EQ(done.text, "h\xC3\xA9ll");
    EXPECT_FALSE(field.IsFirstResponder());
    EXPECT_FALSE(SDL_IsTextInputActive());
}

TEST_F(HostKeyboardSDLTest, ShiftReturnBreaksTheLineOfAMultiLineInputOnly)
{
    Returns done;
    HostTextInput view(true), field(false);
    view.SetDelegate(&done);
    field.SetDelegate(&done);
    view.BecomeFirstResponder();
    HostHandleSDLTextInputEvent(Text("one"));
    HostHandleSDLTextInputEvent(Key(SDLK_RETURN, KMOD_LSHIFT));
    HostHandleSDLTextInputEvent(Text("two"));
    EXPECT_EQ(view.GetText(), "one\ntwo");
    EXPECT_EQ(done.count, 0);
    HostHandleSDLTextInputEvent(Key(SDLK_RETURN));
    EXPECT_EQ(done.count, 1);

    field.BecomeFirstResponder();
    HostHandleSDLTextInputEvent(Key(SDLK_RETURN, KMOD_RSHIFT));
    EXPECT_EQ(done.count, 2);
    EXPECT_EQ(field.GetText(), "");
}
