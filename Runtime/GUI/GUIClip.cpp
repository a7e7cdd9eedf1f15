#include "Runtime/GUI/GUIClip.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace
{
struct GUIClipState
{
    // Kept from pass to pass, so that a steady frame allocates nothing.
    std::vector<GUIClipEntry> stack;
    Matrix4x4f matrix = Matrix4x4f::identity;
    Matrix4x4f inverseMatrix = Matrix4x4f::identity;
    // Both are the identity (as every pass begins): nothing to copy again.
    bool identityMatrices = true;
    Vector2f absoluteMousePosition{0, 0};
    Vector2f previousAbsoluteMousePosition{0, 0};
    Vector2f absoluteGUIScroll{0, 0};
    Rectf visibleRect;
    bool enabled = false;
    // Every behaviour's pass over one event begins the same root from the same inputs: the
    // last root begun outside repaint, keyed by the bits of all Begin reads (the event's mouse
    // and delta, the GUI scroll, whether it is a scroll wheel), and what it wrote. Begin resets
    // the matrices and the stack first, so nothing else goes into the result.
    struct LastRoot
    {
        uint64_t mouse = 0, delta = 0, scroll = 0;
        bool scrollWheel = false;
        bool valid = false;
        Vector2f previous;
        GUIClipEntry root;
        Vector2f eventMouse, eventDelta;
        bool enabled = false;
        Rectf visibleRect;
    } last;
    bool reuseLastRoot = true;
};

GUIClipState& State()
{
    static GUIClipState state;
    return state;
}

void ClipError(const char* message)
{
    LogMessage(message, 0, __FILE__, __LINE__, kError, 0, 0);
}

Vector2f Project(const Matrix4x4f& m, float x, float y)
{
    const float w = m[3] * x + m[7] * y + m[15];
    const float px = m[0] * x + m[4] * y + m[12];
    const float py = m[1] * x + m[5] * y + m[13];
    if (w != 0.0f && w != 1.0f)
        return Vector2f(px / w, py / w);
    return Vector2f(px, py);
}

bool Contains(const Rectf& r, const Vector2f& p)
{
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

// Project through the inverse matrix. While both matrices are the identity (every pass
// begins so) a finite point comes out as that projection makes it, each coordinate plus +0
// (so -0 becomes +0) with w 1, without the nine products; other points take the whole way.
inline Vector2f ProjectInverse(const GUIClipState& s, float x, float y)
{
    if (s.identityMatrices && std::isfinite(x) && std::isfinite(y))
        return Vector2f(x + 0.0f, y + 0.0f);
    return Project(s.inverseMatrix, x, y);
}

// From the inverse-projected point to the top entry's local coordinates.
inline Vector2f LocalToTop(const GUIClipEntry& t, const Vector2f& p)
{
    return Vector2f(p.x - (t.rect.x + t.scrollOffset.x), p.y - (t.rect.y + t.scrollOffset.y));
}

// GUIClip::ClipPoint on a stack that is not empty.
inline Vector2f ClipToTop(const GUIClipState& s, const Vector2f& a)
{
    return LocalToTop(s.stack.back(), ProjectInverse(s, a.x, a.y));
}

void UpdateEventMouse(InputEvent& event, int type)
{
    GUIClipState& s = State();
    if (s.stack.empty())
        return;
    const GUIClipEntry& top = s.stack.back();
    const Vector2f untransformed = ProjectInverse(s, s.absoluteMousePosition.x, s.absoluteMousePosition.y);
    const Vector2f local = LocalToTop(top, untransformed);
    event.mousePosition[0] = local.x;
    event.mousePosition[1] = local.y;
    s.enabled = Contains(top.rect, untransformed);
    if (type != InputEvent::kScrollWheel)
    {
        const Vector2f previous = ClipToTop(s, s.previousAbsoluteMousePosition);
        event.delta[0] = local.x - previous.x;
        event.delta[1] = local.y - previous.y;
    }
}

// The projection that draws the entry's local coordinates at their place on the screen;
// clipping itself is the clip texture's (SetGUIClipRect).
void LoadClipPixelMatrix(const GUIClipEntry& entry)
{
    GfxDevice* device = GetGfxDevicePtr();
    ScreenManager* screen = GetScreenManagerPtr();
    if (device == nullptr || screen == nullptr)
        return;
    GUIClipState& s = State();
    const float screenWidth = float(std::max(screen->GetWidth(), 1));
    const float screenHeight = float(std::max(screen->GetHeight(), 1));
    const float w = std::max(entry.rect.width, 0.0f), h = std::max(entry.rect.height, 0.0f);
    const float x0 = std::floor(entry.rect.x - entry.renderOffset.x + 0.5f);
    const float y0 = std::floor(entry.rect.y - entry.renderOffset.y + 0.5f);
    // An empty clip would make a degenerate projection (zero width); one pixel keeps the same
    // mapping of local to screen coordinates, and nothing shows through the empty clip anyway.
    const float pixelWidth = std::max(std::trunc(w + 0.5f), 1.0f);
    const float pixelHeight = std::max(std::trunc(h + 0.5f), 1.0f);
    const float sx = pixelWidth / screenWidth, sy = pixelHeight / screenHeight;
    const Vector2f p = Project(s.matrix, x0, y0);
    Matrix4x4f q;
    q.SetTRS(Vector3f(p.x * sx, p.y * sy, 0), Quaternionf::identity(), Vector3f(sx, sy, 1));
    SetDeviceViewportFromRect(Rectf(0, 0, screenWidth, screenHeight));
    const Vector2f o = Project(s.matrix, -entry.scrollOffset.x, -entry.scrollOffset.y);
    const float ox = o.x * sx, oy = o.y * sy;
    Matrix4x4f ortho;
    ortho.SetOrtho(ox, ox + pixelWidth, oy + pixelHeight, oy, -1.0f, 100.0f);
    Matrix4x4f projection = ortho * (q * s.matrix);
    ApplyHalfTexelOffset(false, projection);
    device->SetProjectionMatrix(projection);
    device->SetViewMatrix(Matrix4x4f::identity.GetPtr());
}

void Apply(const GUIClipEntry& entry, InputEvent& event, int type)
{
    GUIClipState& s = State();
    UpdateEventMouse(event, type);
    s.visibleRect = Rectf(-entry.scrollOffset.x, -entry.scrollOffset.y, entry.rect.width, entry.rect.height);
    if (type == InputEvent::kRepaint)
    {
        LoadClipPixelMatrix(entry);
        SetGUIClipRect(s.visibleRect);
    }
}

[[gnu::noinline, gnu::cold]] void UnbalancedEnd(GUIClipState& s, size_t n, int type)
{
    if (n > 1)
    {
        // The message keeps the wording scripts search for ("pushing more ... than you are popping").
        ClipError(("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced (type:" +
                   std::to_string(type) + ")")
                      .c_str());
        s.stack.pop_back();
        return;
    }
    ClipError(("GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced (type:" +
               std::to_string(type) + ")")
                  .c_str());
}

// The root of a pass. With kFinite (the mouse and its previous position finite, as nearly
// always) the points skip the identity's finite check, which the stack's reset makes hold;
// any other point goes through ProjectInverse as the whole projection makes it.
template <bool kFinite>
[[gnu::always_inline]] inline void BeginRoot(GUIClipState& s, InputEvent& event, int type, const Vector2f& mouse,
                                             const Vector2f& previous)
{
    s.absoluteMousePosition = mouse;
    s.previousAbsoluteMousePosition = previous;
    s.stack.clear();
    if (!s.identityMatrices)
    {
        s.matrix = Matrix4x4f::identity;
        s.inverseMatrix = Matrix4x4f::identity;
        s.identityMatrices = true;
    }
    const Rectf rect(-10000, -10000, 40000, 40000);
    const Vector2f scroll = s.absoluteGUIScroll;
    const Vector2f scrollOffset(scroll.x + 10000, scroll.y + 10000);
    // Made in place: a copy of a local entry would be read back in halves it was not written in.
    s.stack.emplace_back();
    GUIClipEntry& root = s.stack.back();
    root.rect = rect;
    root.scrollOffset = scrollOffset;
    root.accumulatedScroll = scroll;
    root.renderOffset = Vector2f(0, 0);
    // What Apply does for the root, from the values above rather than read back: the mouse in
    // the root's coordinates through the identity, whether it is inside, the delta, the
    // visible rect and, when repainting, the projection and the clip rect.
    const Vector2f untransformed = kFinite ? Vector2f(mouse.x + 0.0f, mouse.y + 0.0f) : ProjectInverse(s, mouse.x, mouse.y);
    const Vector2f origin(rect.x + scrollOffset.x, rect.y + scrollOffset.y);
    const Vector2f local(untransformed.x - origin.x, untransformed.y - origin.y);
    event.mousePosition[0] = local.x;
    event.mousePosition[1] = local.y;
    s.enabled = Contains(rect, untransformed);
    if (type != InputEvent::kScrollWheel)
    {
        const Vector2f before =
            kFinite ? Vector2f(previous.x + 0.0f, previous.y + 0.0f) : ProjectInverse(s, previous.x, previous.y);
        event.delta[0] = local.x - (before.x - origin.x);
        event.delta[1] = local.y - (before.y - origin.y);
    }
    s.visibleRect = Rectf(-scrollOffset.x, -scrollOffset.y, rect.width, rect.height);
    if (type == InputEvent::kRepaint)
    {
        LoadClipPixelMatrix(root);
        SetGUIClipRect(s.visibleRect);
    }
}

[[gnu::noinline]] void BeginAnyPoint(GUIClipState& s, InputEvent& event, int type, const Vector2f& mouse,
                                    const Vector2f& previous)
{
    BeginRoot<false>(s, event, type, mouse, previous);
}

inline uint64_t PairBits(const void* p)
{
    uint64_t u;
    std::memcpy(&u, p, sizeof(u));
    return u;
}

[[gnu::noinline]] void BeginAndKeep(GUIClipState& s, InputEvent& event, int type, uint64_t mouseBits,
                                    uint64_t deltaBits, uint64_t scrollBits)
{
    const Vector2f mouse(event.mousePosition[0], event.mousePosition[1]);
    const Vector2f previous(mouse.x - event.delta[0], mouse.y - event.delta[1]);
    if (std::isfinite(mouse.x) && std::isfinite(mouse.y) && std::isfinite(previous.x) && std::isfinite(previous.y))
        [[likely]] BeginRoot<true>(s, event, type, mouse, previous);
    else
        BeginAnyPoint(s, event, type, mouse, previous);
    GUIClipState::LastRoot& l = s.last;
    // A repaint also draws: it is never taken from the last root, nor kept.
    l.valid = type != InputEvent::kRepaint;
    l.mouse = mouseBits;
    l.delta = deltaBits;
    l.scroll = scrollBits;
    l.scrollWheel = type == InputEvent::kScrollWheel;
    l.previous = s.previousAbsoluteMousePosition;
    l.root = s.stack.back();
    l.eventMouse = Vector2f(event.mousePosition[0], event.mousePosition[1]);
    l.eventDelta = Vector2f(event.delta[0], event.delta[1]);
    l.enabled = s.enabled;
    l.visibleRect = s.visibleRect;
}
} // namespace

namespace GUIClip
{
void Begin(InputEvent& event, int type)
{
    GUIClipState& s = State();
    const uint64_t mouseBits = PairBits(event.mousePosition);
    const uint64_t deltaBits = PairBits(event.delta);
    const uint64_t scrollBits = PairBits(&s.absoluteGUIScroll);
    const GUIClipState::LastRoot& l = s.last;
    const bool scrollWheel = type == InputEvent::kScrollWheel;
    if (!(l.valid && l.mouse == mouseBits && l.delta == deltaBits && l.scroll == scrollBits &&
          l.scrollWheel == scrollWheel && type != InputEvent::kRepaint && s.reuseLastRoot))
    {
        BeginAndKeep(s, event, type, mouseBits, deltaBits, scrollBits);
        return;
    }
    // The same inputs: what the root's begin wrote last time, to the bit.
    s.absoluteMousePosition = Vector2f(event.mousePosition[0], event.mousePosition[1]);
    s.previousAbsoluteMousePosition = l.previous;
    s.stack.clear();
    if (!s.identityMatrices)
    {
        s.matrix = Matrix4x4f::identity;
        s.inverseMatrix = Matrix4x4f::identity;
        s.identityMatrices = true;
    }
    s.stack.push_back(l.root);
    event.mousePosition[0] = l.eventMouse.x;
    event.mousePosition[1] = l.eventMouse.y;
    if (!scrollWheel)
    {
        event.delta[0] = l.eventDelta.x;
        event.delta[1] = l.eventDelta.y;
    }
    s.enabled = l.enabled;
    s.visibleRect = l.visibleRect;
}

void BeginPass(InputEvent& event)
{
    const int type = event.type;
    const bool pressOrDrop = type == InputEvent::kMouseDown || type == InputEvent::kMouseUp ||
                             type == InputEvent::kDragUpdated || type == InputEvent::kDragPerform;
    Begin(event, pressOrDrop && !State().enabled ? int(InputEvent::kIgnore) : type);
}

void SetReuseOfLastRootForTesting(bool reuse)
{
    State().reuseLastRoot = reuse;
}

void End(int type)
{
    GUIClipState& s = State();
    const size_t n = s.stack.size();
    if (n == 1 || type == InputEvent::kIgnore || type == InputEvent::kUsed) [[likely]]
    {
        if (n != 0)
            s.stack.pop_back();
        return;
    }
    UnbalancedEnd(s, n, type);
}

void EndThroughException()
{
    State().stack.clear();
}

void Push(InputEvent& event, int type, const Rectf& r, const Vector2f& scrollOffset, const Vector2f& renderOffset,
          bool resetOffset)
{
    GUIClipState& s = State();
    if (s.stack.empty())
    {
        ClipError("GUIClip pushing empty stack not allowed.");
        return;
    }
    const GUIClipEntry top = s.stack.back();
    Vector2f scroll = scrollOffset;
    float left = top.rect.x + top.scrollOffset.x + r.x;
    float upper = top.rect.y + top.scrollOffset.y + r.y;
    float right = left + r.width;
    float bottom = upper + r.height;
    if (left < top.rect.x)
    {
        scroll.x += left - top.rect.x;
        left = top.rect.x;
    }
    if (upper < top.rect.y)
    {
        scroll.y += upper - top.rect.y;
        upper = top.rect.y;
    }
    right = std::min(right, top.rect.x + top.rect.width);
    bottom = std::min(bottom, top.rect.y + top.rect.height);
    if (left >= right)
        right = left;
    if (upper >= bottom)
        bottom = upper;
    GUIClipEntry entry;
    entry.rect = Rectf(left, upper, right - left, bottom - upper);
    entry.scrollOffset = scroll;
    entry.accumulatedScroll = Vector2f(top.accumulatedScroll.x + scroll.x, top.accumulatedScroll.y + scroll.y);
    entry.renderOffset = resetOffset ? Vector2f(left + scroll.x + renderOffset.x, upper + scroll.y + renderOffset.y)
                                     : top.renderOffset;
    s.stack.push_back(entry);
    Apply(s.stack.back(), event, type);
}

void Pop(InputEvent& event, int type)
{
    GUIClipState& s = State();
    if (s.stack.size() <= 1)
    {
        ClipError("Invalid GUIClip stack popping");
        return;
    }
    s.stack.pop_back();
    Apply(s.stack.back(), event, type);
}

void Reapply(InputEvent& event, int type)
{
    GUIClipState& s = State();
    if (!s.stack.empty())
        Apply(s.stack.back(), event, type);
}

const Matrix4x4f& GetMatrix()
{
    return State().matrix;
}

void SetMatrix(InputEvent& event, int type, const Matrix4x4f& matrix)
{
    Matrix4x4f inverse;
    // The windows' pass sets back the matrix it found, mostly the identity (to the bit): its
    // inverse is the identity, as the full inversion makes it, without the inversion's work.
    if (std::memcmp(matrix.GetPtr(), Matrix4x4f::identity.GetPtr(), sizeof(float) * 16) == 0)
        inverse = Matrix4x4f::identity;
    else if (!InvertMatrix4x4_Full(matrix.GetPtr(), inverse.GetPtr()))
    {
        ClipError("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you scale "
                  "by 0 on Z-axis?");
        return;
    }
    GUIClipState& s = State();
    s.matrix = matrix;
    s.inverseMatrix = inverse;
    s.identityMatrices = false;
    Reapply(event, type);
}

Vector2f ClipPoint(const Vector2f& a)
{
    GUIClipState& s = State();
    if (s.stack.empty())
        return Vector2f(0, 0);
    return ClipToTop(s, a);
}

Vector2f UnclipPoint(const Vector2f& l)
{
    GUIClipState& s = State();
    if (s.stack.empty())
        return Vector2f(0, 0);
    const GUIClipEntry& t = s.stack.back();
    const Vector2f p = Project(s.matrix, l.x, l.y);
    return Vector2f(p.x + t.scrollOffset.x + t.rect.x, p.y + t.scrollOffset.y + t.rect.y);
}

Rectf ClipRect(const Rectf& r)
{
    GUIClipState& s = State();
    if (s.stack.empty())
        return Rectf(0, 0, 0, 0);
    const GUIClipEntry& t = s.stack.back();
    return Rectf(r.x - t.accumulatedScroll.x - t.rect.x, r.y - t.accumulatedScroll.y - t.rect.y, r.width, r.height);
}

Rectf UnclipRect(const Rectf& r)
{
    GUIClipState& s = State();
    if (s.stack.empty())
        return Rectf(0, 0, 0, 0);
    const GUIClipEntry& t = s.stack.back();
    return Rectf(r.x + t.scrollOffset.x + t.rect.x, r.y + t.scrollOffset.y + t.rect.y, r.width, r.height);
}

const Rectf& GetVisibleRect()
{
    return State().visibleRect;
}

Rectf GetTopRect()
{
    GUIClipState& s = State();
    return s.stack.empty() ? Rectf(0, 0, 0, 0) : s.stack.back().rect;
}

bool GetEnabled()
{
    return State().enabled;
}

void SetEnabled(bool enabled)
{
    State().enabled = enabled;
}

const Vector2f& GetAbsoluteMousePosition()
{
    return State().absoluteMousePosition;
}

void SetAbsoluteMousePosition(const Vector2f& position)
{
    State().absoluteMousePosition = position;
}

void SetAbsoluteGUIScroll(const Vector2f& scroll)
{
    State().absoluteGUIScroll = scroll;
}

size_t GetCount()
{
    return State().stack.size();
}

const GUIClipEntry* GetTopEntry()
{
    GUIClipState& s = State();
    return s.stack.empty() ? nullptr : &s.stack.back();
}
} // namespace GUIClip
