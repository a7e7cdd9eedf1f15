#pragma once
#include "Runtime/Camera/RenderLayers/RenderLayer.h"

#include <set>
#include <vector>

class GUIElement;

// Draws the GUI elements a camera sees, after its scene, in ascending local z (the greatest
// on top), and answers which element lies under a screen point.
class GUILayer : public RenderLayer
{
    REGISTER_DERIVED_CLASS(GUILayer, RenderLayer)
public:
    GUILayer(BaseAllocator* allocator, ObjectCreationMode mode);

    // The camera calls its GUI layer itself, after the image filters: it joins no list.
    void AddToManager() override {}
    void RemoveFromManager() override {}
    void RenderBehind() override {}
    void RenderInFront() override {}

    void Render();
    // The element under the point, or null; elements on layer 2 are never hit.
    GUIElement* HitTest(float x, float y);

    // Elements join and leave the set only here, at the start of each render.
    static void QueueElementChange(bool add, int instanceID);
    static void ApplyPendingChanges();
    static bool CompareElementDepth(const GUIElement* a, const GUIElement* b);
    // The set of GUI elements' instance IDs (for tests and diagnostics).
    static const std::set<int>& GetElements();
    // Empties the set and the pending list (tests that start over).
    static void ClearElements();
};

// Renders a camera's GUI layer: the camera's seam, installed by InstallGUILayers.
void RenderGUILayer(RenderLayer& layer);
void InstallGUILayers();
