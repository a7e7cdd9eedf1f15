/*
 * Fills the player's hook tables with function pointers and a font lookup that captures nothing,
 * so no object made here has to outlive the call, then installs the GUI layers.
 */
#include "Runtime/Misc/TextSetup.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextQuadGenerator.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Misc/PlayerHooks.h"
#include "Runtime/Misc/ResourceManager.h"

void InstallText()
{
    SetBuiltinFontLookup([](const char* fileName) { return GetBuiltinResourceManager().GetResource<Font>(fileName); });
    GetPlayerLoopHooks().garbageCollectTextMeshes = &TextMeshGenerator2::ReleaseUnused;
    GetEngineServiceHooks().flushTextMeshes = &TextMeshGenerator2::Flush;
    InstallGUILayers();
}
