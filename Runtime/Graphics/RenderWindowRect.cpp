/*
 * Answers where on the screen the game draws by calling a replaceable source function, held in an
 * atomic pointer that is never null, so readers need no check.
 */
#include "Runtime/Graphics/RenderWindowRect.h"

#include <atomic>

namespace
{
ScreenRect WholeScreen()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    if (screen == nullptr)
        return ScreenRect{0.0f, 0.0f, 0.0f, 0.0f};
    return ScreenRect{0.0f, 0.0f, float(screen->GetWidth()), float(screen->GetHeight())};
}

std::atomic<RenderWindowRectSource> g_Source{&WholeScreen};
} // namespace

void SetRenderWindowRectSource(RenderWindowRectSource source)
{
    g_Source.store(source ? source : &WholeScreen);
}

ScreenRect GetRenderWindowRect()
{
    return g_Source.load()();
}
