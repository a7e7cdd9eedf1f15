#pragma once
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

#include <vector>

struct InputEvent;

// The GUI clip stack: nested rectangles of groups, scroll views and windows over the GUI
// matrix. It converts between absolute GUI coordinates (pixels from the top left of the
// screen) and the local ones of the innermost clip, rewrites the current event's mouse into
// local coordinates on every change, and in the repaint pass loads the projection that draws
// local coordinates and the clip rectangle that fades drawing out past the clip. One stack
// for the program, main thread only; every GUI pass rebuilds it from its root.
struct GUIClipEntry
{
    Rectf rect;                // absolute, already cut to the parent
    Vector2f scrollOffset;     // local (0, 0) relative to the rect's top left
    Vector2f accumulatedScroll;
    Vector2f renderOffset;     // where GUI coordinates start on the render target
};

namespace GUIClip
{
// The type is the one the caller treats the event as (the event's own may be filtered).
void Begin(InputEvent& event, int type);
// Begin with the type a pass's begin treats its event as: a press or drop while the mouse is
// outside the clip (as the last pass left it) as ignored, anything else as itself.
void BeginPass(InputEvent& event);
// Off: every Begin computes the root in full rather than reusing the last one begun from the
// same inputs (tests compare the two).
void SetReuseOfLastRootForTesting(bool reuse);
void End(int type);
void EndThroughException();
void Push(InputEvent& event, int type, const Rectf& rect, const Vector2f& scrollOffset, const Vector2f& renderOffset,
          bool resetOffset);
void Pop(InputEvent& event, int type);
void Reapply(InputEvent& event, int type);

const Matrix4x4f& GetMatrix();
void SetMatrix(InputEvent& event, int type, const Matrix4x4f& matrix);

Vector2f ClipPoint(const Vector2f& absolute);
Vector2f UnclipPoint(const Vector2f& local);
Rectf ClipRect(const Rectf& absolute);
Rectf UnclipRect(const Rectf& local);

const Rectf& GetVisibleRect();
// The top entry's absolute rect; all zeros with an empty stack.
Rectf GetTopRect();
bool GetEnabled();
void SetEnabled(bool enabled);
const Vector2f& GetAbsoluteMousePosition();
void SetAbsoluteMousePosition(const Vector2f& position);
// Used by the next Begin.
void SetAbsoluteGUIScroll(const Vector2f& scroll);
size_t GetCount();
const GUIClipEntry* GetTopEntry();
} // namespace GUIClip
