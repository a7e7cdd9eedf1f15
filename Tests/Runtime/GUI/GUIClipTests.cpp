// The GUI clip stack: nested rects cut to their parents, local coordinates through scroll
// offsets and the GUI matrix, the mouse inside the top rect, the balance checks and the clip
// texture's matrix.
#include "Common/LogCapture.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Shaders/BuiltinShaderParams.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
const int kMouseMove = InputEvent::kMouseMove;

// A float's bits, with every NaN as one: the projections need not keep NaN payloads.
uint32_t Bits(float f)
{
    uint32_t u;
    // The raw bits tell apart what a float comparison cannot: -0 gives 0x80000000 and +0 gives 0,
    // though the two compare equal.
    std::memcpy(&u, &f, sizeof(u));
    return std::isnan(f) ? 0x7fc00000u : u;
}

// The type comes before the delta so that most callers can stop after the position; a test that
// needs a delta has to name its event type too.
InputEvent MouseAt(float x, float y, int type = kMouseMove, float dx = 0, float dy = 0)
{
    InputEvent e;
    e.type = type;
    e.mousePosition[0] = x;
    e.mousePosition[1] = y;
    e.delta[0] = dx;
    e.delta[1] = dy;
    return e;
}

// EXPECT_FLOAT_EQ allows a few units in the last place and takes -0 and +0 as equal. That suits
// worked-out coordinates; the tests that demand exact results compare bits instead.
void ExpectRect(const Rectf& r, float x, float y, float w, float h)
{
    EXPECT_FLOAT_EQ(r.x, x);
    EXPECT_FLOAT_EQ(r.y, y);
    EXPECT_FLOAT_EQ(r.width, w);
    EXPECT_FLOAT_EQ(r.height, h);
}

void ExpectPoint(const Vector2f& p, float x, float y)
{
    EXPECT_FLOAT_EQ(p.x, x);
    EXPECT_FLOAT_EQ(p.y, y);
}

// The clip is reached through static calls, so its stack and matrix outlive a single test. The
// fixture therefore unwinds after each one.
class GUIClipTest : public ::testing::Test
{
protected:
    // Several tests return with entries still pushed, and a failed ASSERT leaves early too.
    // Unwinding here drops whatever is left without asking for a balanced stack, so the next test
    // starts from an empty one.
    void TearDown() override { GUIClip::EndThroughException(); }
    // The event is taken by reference because a push rewrites its mouse position into the new
    // entry's local coordinates. This helper passes the event's own type; a test that needs
    // another type calls GUIClip::Push itself.
    void Push(InputEvent& e, const Rectf& r, Vector2f scroll = Vector2f(0, 0))
    {
        GUIClip::Push(e, e.type, r, scroll, Vector2f(0, 0), false);
    }
};
} // namespace

TEST_F(GUIClipTest, AfterBeginPointsMapToThemselvesAndTheRootCoversTheScreen)
{
    InputEvent e = MouseAt(15, 25);
    GUIClip::Begin(e, e.type);
    ExpectPoint(GUIClip::ClipPoint(Vector2f(3, 4)), 3, 4);
    ExpectPoint(GUIClip::UnclipPoint(Vector2f(3, 4)), 3, 4);
    // The root runs from -10000 to 30000 on both axes, so its visible rect starts at a negative
    // corner rather than at (0, 0).
    ExpectRect(GUIClip::GetVisibleRect(), -10000, -10000, 40000, 40000);
    ExpectPoint(Vector2f(e.mousePosition[0], e.mousePosition[1]), 15, 25);
    EXPECT_TRUE(GUIClip::GetEnabled());
    // The root is itself an entry, so a stack with nothing pushed by the caller counts one, not
    // zero.
    EXPECT_EQ(GUIClip::GetCount(), 1u);
}

// A child is cut at its parent's edges; a cut at the left or top moves into the scroll offset
// so local coordinates keep their place.
TEST_F(GUIClipTest, PushedRectsAreCutToTheirParentsAndKeepTheirLocalOrigin)
{
    InputEvent e = MouseAt(15, 25);
    GUIClip::Begin(e, e.type);
    Push(e, Rectf(10, 20, 100, 50));
    ExpectRect(GUIClip::GetTopRect(), 10, 20, 100, 50);
    // The top rect's origin comes off the point: 15 - 10 = 5 and 25 - 20 = 5. The event's own
    // mouse position has to agree, since the push rewrote it.
    ExpectPoint(GUIClip::ClipPoint(Vector2f(15, 25)), 5, 5);
    ExpectPoint(Vector2f(e.mousePosition[0], e.mousePosition[1]), 5, 5);
    ExpectRect(GUIClip::GetVisibleRect(), 0, 0, 100, 50);

    // In absolute terms this spans x 5 to 35 and y 20 to 30. The parent starts at x 10, so 5 units
    // go from the left and 25 of the 30 remain; the lost 5 become the scroll offset of -5.
    Push(e, Rectf(-5, 0, 30, 10));
    ExpectRect(GUIClip::GetTopRect(), 10, 20, 25, 10);
    ExpectPoint(GUIClip::GetTopEntry()->scrollOffset, -5, 0);
    // Local (0, 0) stays at absolute x 5.
    ExpectPoint(GUIClip::UnclipPoint(Vector2f(0, 0)), 5, 20);
    // The visible part is given in local coordinates: it starts at absolute x 10, and local 0 lies
    // at absolute 5, so it begins at local x 5.
    ExpectRect(GUIClip::GetVisibleRect(), 5, 0, 25, 10);

    // Popping must also put the event back into the parent's coordinates, or the caller would go
    // on with a mouse local to an entry that is gone.
    GUIClip::Pop(e, e.type);
    ExpectPoint(Vector2f(e.mousePosition[0], e.mousePosition[1]), 5, 5);
    // Entirely right of and below the parent: nothing is left, and no mouse is inside.
    for (const Rectf& outside : {Rectf(200, 0, 10, 10), Rectf(0, 80, 10, 10)})
    {
        // The parent covers x 10 to 110 and y 20 to 70, while these start at absolute x 210 and at
        // absolute y 100, so each misses it along one axis.
        Push(e, outside);
        const Rectf top = GUIClip::GetTopRect();
        // The product is zero as soon as either side is, so the check holds whichever dimension
        // the cut has emptied.
        EXPECT_EQ(top.width * top.height, 0.0f);
        EXPECT_FALSE(GUIClip::GetEnabled());
        GUIClip::Pop(e, e.type);
    }
}

TEST_F(GUIClipTest, TheMouseIsInsideFromTheLeftAndTopEdgesToBeforeTheRightAndBottom)
{
    struct Case
    {
        float x, y;
        bool inside;
    };
    // The rect covers x 10 up to 110 and y 20 up to 70. The start edges belong to it and the end
    // edges do not, so two rects that share an edge never both claim the mouse.
    const Case cases[] = {{10, 20, true}, {109.9f, 69.9f, true}, {110, 30, false}, {50, 70, false}, {9.9f, 30, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.y));
        InputEvent e = MouseAt(c.x, c.y);
        GUIClip::Begin(e, e.type);
        Push(e, Rectf(10, 20, 100, 50));
        EXPECT_EQ(GUIClip::GetEnabled(), c.inside);
        // Each case begins a pass of its own, so the pushed entry and the root have to go before
        // the next Begin.
        GUIClip::EndThroughException();
    }
}

// The scroll wheel's delta is its amount; other events get theirs in local coordinates, which
// the matrix scales.
TEST_F(GUIClipTest, DeltasBecomeLocalExceptTheScrollWheels)
{
    // The matrix below halves local distances, so a wheel amount treated like a movement would
    // come out as 1.5 instead of 3.
    InputEvent wheel = MouseAt(50, 50, InputEvent::kScrollWheel, 0, 3);
    GUIClip::Begin(wheel, wheel.type);
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2, 2, 1));
    GUIClip::SetMatrix(wheel, wheel.type, scale);
    Push(wheel, Rectf(10, 10, 100, 100));
    ExpectPoint(Vector2f(wheel.delta[0], wheel.delta[1]), 0, 3);
    // Unwinding ends the wheel's pass with its pushed entry still in place, so that the drag
    // starts from a fresh root.
    GUIClip::EndThroughException();

    InputEvent drag = MouseAt(50, 50, InputEvent::kMouseDrag, 4, 6);
    GUIClip::Begin(drag, drag.type);
    GUIClip::SetMatrix(drag, drag.type, scale);
    // (50, 50) through the inverse matrix is (25, 25); the previous point (46, 44) is (23, 22).
    ExpectPoint(Vector2f(drag.mousePosition[0], drag.mousePosition[1]), 25, 25);
    // The delta is the difference of the two mapped points: 25 - 23 = 2 and 25 - 22 = 3.
    ExpectPoint(Vector2f(drag.delta[0], drag.delta[1]), 2, 3);
    // The push moves the current and the previous point by the same 10, so the position changes to
    // 15 while the delta stays.
    Push(drag, Rectf(10, 10, 100, 100));
    ExpectPoint(Vector2f(drag.mousePosition[0], drag.mousePosition[1]), 15, 15);
    ExpectPoint(Vector2f(drag.delta[0], drag.delta[1]), 2, 3);
}

TEST_F(GUIClipTest, UnbalancedStacksAndSingularMatricesAreLoggedAndRefused)
{
    LogCapture log;
    // The event carries one type while most calls below pass another: the clip takes the type as
    // an argument of its own, and the messages report the one given to End.
    InputEvent e = MouseAt(0, 0, InputEvent::kRepaint);
    GUIClip::Begin(e, InputEvent::kMouseMove);
    // Only the root is on the stack, and Pop refuses to remove it; taking the root off is left to
    // End.
    GUIClip::Pop(e, InputEvent::kMouseMove);
    EXPECT_TRUE(log.Contains("Invalid GUIClip stack popping"));
    EXPECT_EQ(GUIClip::GetCount(), 1u);

    Push(e, Rectf(0, 0, 10, 10));
    Push(e, Rectf(0, 0, 5, 5));
    // The stack holds the root and two entries. End reports the imbalance and still takes one
    // entry off, which leaves two.
    GUIClip::End(InputEvent::kRepaint);
    EXPECT_TRUE(log.Contains("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are "
                             "balanced (type:7)"));
    EXPECT_EQ(GUIClip::GetCount(), 2u);
    // One Pop brings the stack down to the root, so the next End finds it balanced, empties it and
    // logs nothing.
    GUIClip::Pop(e, InputEvent::kMouseMove);
    // Contains looks through everything captured so far, so the log is emptied before a check that
    // nothing was logged.
    log.Clear();
    GUIClip::End(InputEvent::kRepaint);
    EXPECT_EQ(GUIClip::GetCount(), 0u);
    EXPECT_EQ(log.Count(), 0u);
    // The stack is already empty here, which is the opposite imbalance and has a message of its
    // own.
    GUIClip::End(InputEvent::kRepaint);
    EXPECT_TRUE(log.Contains("GUI Error: You are popping more GUIClips than you are pushing. Make sure they are "
                             "balanced (type:7)"));
    // A used or ignored pass ends silently whatever is left.
    log.Clear();
    GUIClip::Begin(e, InputEvent::kMouseMove);
    Push(e, Rectf(0, 0, 10, 10));
    GUIClip::End(InputEvent::kUsed);
    EXPECT_EQ(log.Count(), 0u);

    // The used pass may have left an entry behind, so the stack is unwound before the push that
    // has to meet an empty one.
    GUIClip::Push(e, InputEvent::kMouseMove, Rectf(0, 0, 1, 1), Vector2f(0, 0), Vector2f(0, 0), false);
    GUIClip::EndThroughException();
    GUIClip::Push(e, InputEvent::kMouseMove, Rectf(0, 0, 1, 1), Vector2f(0, 0), Vector2f(0, 0), false);
    EXPECT_TRUE(log.Contains("GUIClip pushing empty stack not allowed."));

    GUIClip::Begin(e, InputEvent::kMouseMove);
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2, 2, 1));
    // A valid matrix is set first so that the refusal can be seen: had the flat one been taken, or
    // the matrix been reset to the identity, the 2 checked below would be gone.
    GUIClip::SetMatrix(e, InputEvent::kMouseMove, scale);
    Matrix4x4f flat;
    // A zero scale on z makes the determinant zero, so no inverse exists for turning screen points
    // into local ones, even though x and y are left alone.
    flat.SetScale(Vector3f(1, 1, 0));
    GUIClip::SetMatrix(e, InputEvent::kMouseMove, flat);
    EXPECT_TRUE(log.Contains("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did "
                             "you scale by 0 on Z-axis?"));
    EXPECT_FLOAT_EQ(GUIClip::GetMatrix()[0], 2.0f);
    // Points still go through the inverse of the kept scale: 30 / 2 = 15 and 40 / 2 = 20.
    ExpectPoint(GUIClip::ClipPoint(Vector2f(30, 40)), 15, 20);
}

// Clipping a rect takes the accumulated scroll off, unclipping adds the entry's own.
TEST_F(GUIClipTest, RectConversionsUseTheAccumulatedAndTheOwnScroll)
{
    InputEvent e = MouseAt(0, 0);
    GUIClip::Begin(e, e.type);
    Push(e, Rectf(10, 10, 200, 200), Vector2f(-5, -7));
    // The scrolls add up along the stack: -5 - 3 = -8 and -7 - 4 = -11 are the accumulated values
    // that the rect conversion uses.
    Push(e, Rectf(20, 20, 100, 100), Vector2f(-3, -4));
    // The second rect starts at 10 - 5 + 20 = 25 and 10 - 7 + 20 = 23.
    ExpectRect(GUIClip::GetTopRect(), 25, 23, 100, 100);
    // This comes to x 100 + 8 - 25 = 83 and y 100 + 11 - 23 = 88; the size is not touched.
    ExpectRect(GUIClip::ClipRect(Rectf(100, 100, 5, 5)), 100 - (-8) - 25, 100 - (-11) - 23, 5, 5);
    // Only the top entry's scroll of (-3, -4) counts here, giving x 23 and y 21. The two
    // conversions are therefore not inverses of each other once a parent has scrolled.
    ExpectRect(GUIClip::UnclipRect(Rectf(1, 2, 5, 5)), 1 - 3 + 25, 2 - 4 + 23, 5, 5);
}

// Corners of the clip rect land on the inner texels' edges: 1/16 and 15/16.
TEST(GUIClipTexture, TheClipMatrixMapsTheRectIntoTheInnerTexels)
{
    SetGUIClipRect(Rectf(10, 20, 100, 50));
    int index = 0;
    // A failed lookup has to stop the test, since an index left at 0 would make the checks below
    // read some other matrix.
    ASSERT_TRUE(ShaderPropertyIDs::FindBuiltinMatrixParam("_GUIClipTextureMatrix", &index));
    const Matrix4x4f& m = GetBuiltinShaderParams().matrices[index];
    // The 100 by 50 rect is spread over 14/16 of the texture, so x is scaled by 0.875 / 100 and y
    // by 0.875 / 50. For x = 110 that gives 0.0625 + 100 * 0.00875 = 0.9375.
    const Vector3f low = m.MultiplyPoint3(Vector3f(10, 20, 0)), high = m.MultiplyPoint3(Vector3f(110, 70, 5));
    EXPECT_FLOAT_EQ(low.x, 0.0625f);
    EXPECT_FLOAT_EQ(low.y, 0.0625f);
    EXPECT_FLOAT_EQ(high.x, 0.9375f);
    EXPECT_FLOAT_EQ(high.y, 0.9375f);
    // The point was given at z 5 and still comes out at 1, so its depth does not carry through the
    // matrix.
    EXPECT_FLOAT_EQ(high.z, 1.0f);
    ExpectRect(GetGUIClipRect(), 10, 20, 100, 50);
}

// Every pass begins with the identity matrix, whatever the last pass set (nothing, a scale,
// the identity itself, a rejected singular matrix): the mouse is where it was given and
// points map to themselves.
TEST_F(GUIClipTest, EachPassBeginsWithTheIdentityMatrixWhateverTheLastOneSet)
{
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2, 4, 1));
    Matrix4x4f singular;
    singular.SetScale(Vector3f(1, 1, 0));
    // The order matters, as each entry is what the next pass follows: the last scale comes after a
    // refused matrix, which must not keep a valid one from being set or cleared again.
    const struct
    {
        const char* name;
        const Matrix4x4f* set;
    } lastPasses[] = {{"nothing", nullptr}, {"scale", &scale}, {"identity", &Matrix4x4f::identity},
                      {"singular", &singular}, {"scale again", &scale}};
    for (const auto& last : lastPasses)
    {
        InputEvent before = MouseAt(40, 80);
        GUIClip::Begin(before, before.type);
        if (last.set)
        {
            // The singular matrix makes SetMatrix log its refusal, so the call runs under a
            // capture.
            LogCapture log;
            GUIClip::SetMatrix(before, before.type, *last.set);
        }
        GUIClip::End(before.type);

        // A different scale on each axis and a drag delta make a leftover matrix visible: under
        // the scale of (2, 4) the mouse would be at (20, 20) and the delta would be (2, 2).
        InputEvent e = MouseAt(40, 80, InputEvent::kMouseDrag, 4, 8);
        GUIClip::Begin(e, e.type);
        ExpectPoint(Vector2f(e.mousePosition[0], e.mousePosition[1]), 40, 80);
        ExpectPoint(Vector2f(e.delta[0], e.delta[1]), 4, 8);
        ExpectPoint(GUIClip::ClipPoint(Vector2f(6, 10)), 6, 10);
        ExpectPoint(GUIClip::UnclipPoint(Vector2f(6, 10)), 6, 10);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(GUIClip::GetMatrix()[i], Matrix4x4f::identity[i]) << last.name << " " << i;
        GUIClip::End(e.type);
    }
}

// While the matrices are the identity a pass's points skip the projection; setting the
// identity through the matrix takes the whole projection, which must give the same bits:
// -0 becomes +0, and points that are not finite go the whole way in both.
TEST_F(GUIClipTest, ThePassesOwnIdentityMapsTheMouseAsTheFullProjectionDoes)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Beside plain points these cover signed zeros, denormals, values near the float limit,
    // infinities, and NaN in the position or only in the delta. The last point lies above the
    // root's top edge of -10000, so the inside flag is tried as false with finite input too.
    const struct
    {
        float x, y, dx, dy;
        int type;
    } cases[] = {{15, 25, 3, -4, kMouseMove},
                 {-0.0f, -0.0f, -0.0f, 0, kMouseMove},
                 {0, -0.0f, 0, -0.0f, InputEvent::kMouseDrag},
                 {-7.5f, 3e38f, 1e-40f, -2, InputEvent::kMouseDown},
                 {-3.4e38f, 1e-45f, -3e38f, 3e38f, kMouseMove},
                 {inf, 2, 0, 0, kMouseMove},
                 {4, -inf, 1, 1, InputEvent::kMouseUp},
                 {nan, 5, 0, 0, kMouseMove},
                 {6, 7, nan, 0, kMouseMove},
                 {8, 9, 2, 3, InputEvent::kScrollWheel},
                 {20000, -20000, 1, 1, kMouseMove}};
    struct Seen
    {
        uint32_t x, y, dx, dy, clipX, clipY;
        bool enabled;
    };
    // The clipped point reuses the event's local x and a y of -0, so the sign of a zero is checked
    // on its way through ClipPoint as well as in the event.
    auto seen = [&](const InputEvent& e) {
        const Vector2f c = GUIClip::ClipPoint(Vector2f(e.mousePosition[0], -0.0f));
        return Seen{Bits(e.mousePosition[0]), Bits(e.mousePosition[1]), Bits(e.delta[0]), Bits(e.delta[1]),
                    Bits(c.x), Bits(c.y), GUIClip::GetEnabled()};
    };
    for (const auto& c : cases)
    {
        // With false only the root is on the stack; with true a child adds its own origin and a
        // scroll offset that contains -0.
        for (bool pushed : {false, true})
        {
            InputEvent fast = MouseAt(c.x, c.y, c.type, c.dx, c.dy);
            GUIClip::Begin(fast, fast.type);
            if (pushed)
                Push(fast, Rectf(10, 20, 100, 50), Vector2f(-0.0f, 3));
            const Seen quick = seen(fast);
            GUIClip::EndThroughException();
            // The second run needs a new event, because Begin and Push have already rewritten the
            // first one.
            InputEvent full = MouseAt(c.x, c.y, c.type, c.dx, c.dy);
            GUIClip::Begin(full, full.type);
            if (pushed)
                Push(full, Rectf(10, 20, 100, 50), Vector2f(-0.0f, 3));
            // The matrix is set after the push, so the event's position, already local by now, has
            // to be worked out again from the absolute mouse. Projecting the local position
            // instead would take the child's origin off twice.
            GUIClip::SetMatrix(full, full.type, Matrix4x4f::identity);
            const Seen whole = seen(full);
            GUIClip::EndThroughException();
            EXPECT_EQ(quick.x, whole.x) << c.x << " " << c.y << " " << pushed;
            EXPECT_EQ(quick.y, whole.y) << c.x << " " << c.y << " " << pushed;
            EXPECT_EQ(quick.dx, whole.dx) << c.x << " " << c.y << " " << pushed;
            EXPECT_EQ(quick.dy, whole.dy) << c.x << " " << c.y << " " << pushed;
            EXPECT_EQ(quick.clipX, whole.clipX) << c.x << " " << c.y << " " << pushed;
            EXPECT_EQ(quick.clipY, whole.clipY) << c.x << " " << c.y << " " << pushed;
            EXPECT_EQ(quick.enabled, whole.enabled) << c.x << " " << c.y << " " << pushed;
        }
    }
}

// Begin works the root's mouse, delta, inside flag and visible rect out from the values it
// sets; applied again as any top entry is (Reapply), the root gives the same, to the bit, for
// odd points (zeros of either sign, the largest floats, infinities, NaNs, the root's edges),
// every GUI scroll tried and the scroll wheel, which keeps its delta.
TEST_F(GUIClipTest, TheRootIsBegunAsAnyTopEntryIsApplied)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The points at -10000 and 30000 try the root's own edges: the start is inside and the end is
    // outside, and 29999.998f is the last float below 30000.
    const struct
    {
        float x, y, dx, dy;
        int type;
    } cases[] = {{15, 25, 3, -4, kMouseMove},
                 {-0.0f, -0.0f, -0.0f, 0, kMouseMove},
                 {0, -0.0f, 0, -0.0f, InputEvent::kMouseDrag},
                 {-7.5f, 3e38f, 1e-40f, -2, InputEvent::kMouseDown},
                 {-3.4e38f, 1e-45f, -3e38f, 3e38f, kMouseMove},
                 {inf, 2, 0, 0, kMouseMove},
                 {4, -inf, 1, 1, InputEvent::kMouseUp},
                 {nan, 5, 0, 0, kMouseMove},
                 {6, 7, nan, 0, InputEvent::kKeyDown},
                 {8, 9, 2, 3, InputEvent::kScrollWheel},
                 {-10000, -10000, 0, 0, InputEvent::kLayout},
                 {30000, 29999.998f, 1, 1, InputEvent::kUsed},
                 {20000, -20000, 1, 1, kMouseMove}};
    const Vector2f scrolls[] = {{0, 0}, {3.5f, -2}, {-0.0f, 1e30f}, {-10000, 0.1f}};
    for (const Vector2f& scroll : scrolls)
        for (const auto& c : cases)
        {
            // The scroll is set before Begin because the root takes it in when it is begun.
            GUIClip::SetAbsoluteGUIScroll(scroll);
            InputEvent begun = MouseAt(c.x, c.y, c.type, c.dx, c.dy);
            GUIClip::Begin(begun, begun.type);
            const bool enabled = GUIClip::GetEnabled();
            // A copy is kept, not a reference, so that the values from Begin are still there after
            // Reapply has written its own.
            const Rectf visible = GUIClip::GetVisibleRect();
            // Reapply gets the event as it first arrived; the begun one may already hold a
            // rewritten position and delta.
            InputEvent applied = MouseAt(c.x, c.y, c.type, c.dx, c.dy);
            GUIClip::Reapply(applied, applied.type);
            const Rectf again = GUIClip::GetVisibleRect();
            GUIClip::EndThroughException();
            const uint32_t seenBegun[] = {Bits(begun.mousePosition[0]), Bits(begun.mousePosition[1]),
                                          Bits(begun.delta[0]),         Bits(begun.delta[1]),
                                          Bits(visible.x),              Bits(visible.y),
                                          Bits(visible.width),          Bits(visible.height)};
            const uint32_t seenApplied[] = {Bits(applied.mousePosition[0]), Bits(applied.mousePosition[1]),
                                            Bits(applied.delta[0]),         Bits(applied.delta[1]),
                                            Bits(again.x),                  Bits(again.y),
                                            Bits(again.width),              Bits(again.height)};
            for (size_t i = 0; i < std::size(seenBegun); ++i)
                EXPECT_EQ(seenBegun[i], seenApplied[i]) << c.x << " " << c.y << " scroll " << scroll.x << " "
                                                        << scroll.y << " value " << i;
            EXPECT_EQ(enabled, GUIClip::GetEnabled()) << c.x << " " << c.y;
        }
    // The scroll is shared state that would otherwise carry over into the tests that follow.
    GUIClip::SetAbsoluteGUIScroll(Vector2f(0, 0));
}

// Setting the identity (to the bit) skips the inversion: the full inversion of the identity
// gives the identity's bits, and points clip as through the full inverse, for the identity and
// for matrices that only compare equal to it (zeros of the other sign), which are inverted.
TEST_F(GUIClipTest, SettingTheIdentityClipsAsThroughItsFullInverse)
{
    Matrix4x4f inverted;
    // Later checks take the identity's inverse to be the identity itself, so this holds the
    // inversion to exact bits: a single -0 in the result could change the sign of a clipped zero.
    ASSERT_TRUE(InvertMatrix4x4_Full(Matrix4x4f::identity.GetPtr(), inverted.GetPtr()));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(Bits(inverted[i]), Bits(Matrix4x4f::identity[i])) << i;

    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The elements are stored by column, so index 1 is what x adds to y and index 12 is the shift
    // along x. A comparison with == would take this matrix for the identity; one by bits does not.
    Matrix4x4f negativeZeros = Matrix4x4f::identity;
    negativeZeros.GetPtr()[1] = -0.0f;
    negativeZeros.GetPtr()[12] = -0.0f;
    Matrix4x4f allNegativeZeros = Matrix4x4f::identity;
    for (int i = 0; i < 16; ++i)
        if (allNegativeZeros[i] == 0.0f)
            allNegativeZeros.GetPtr()[i] = -0.0f;
    const Matrix4x4f* matrices[] = {&Matrix4x4f::identity, &negativeZeros, &allNegativeZeros};
    const Vector2f points[] = {{15, 25}, {-0.0f, -0.0f}, {0, -0.0f}, {-3.4e38f, 1e-45f}, {inf, 2}, {4, -inf},
                               {nan, 5}, {20000, -20000}};
    for (size_t m = 0; m < sizeof(matrices) / sizeof(matrices[0]); ++m)
        for (bool pushed : {false, true})
    {
        Matrix4x4f inverse;
        ASSERT_TRUE(InvertMatrix4x4_Full(matrices[m]->GetPtr(), inverse.GetPtr()));
        InputEvent e = MouseAt(40, 80);
        GUIClip::Begin(e, e.type);
        if (pushed)
            Push(e, Rectf(10, 20, 100, 50), Vector2f(-0.0f, 3));
        GUIClip::SetMatrix(e, e.type, *matrices[m]);
        // The matrix must be handed back with its own bits: a -0 that was set may not be tidied
        // into the identity's +0.
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(Bits(GUIClip::GetMatrix()[i]), Bits((*matrices[m])[i])) << m << " " << i;
        // The expected values below are built from this entry's rect and scroll offset, so without
        // a top entry the test has to stop.
        const GUIClipEntry* top = GUIClip::GetTopEntry();
        ASSERT_NE(top, nullptr);
        for (const Vector2f& p : points)
        {
            // The projection through the full inverse, as the clip makes it.
            const float* v = inverse.GetPtr();
            // The point has z 0, so the third column drops out. For an infinite x the product 0 *
            // inf makes w NaN, which then passes the test below and turns both coordinates into
            // NaN.
            const float w = v[3] * p.x + v[7] * p.y + v[15];
            float px = v[0] * p.x + v[4] * p.y + v[12];
            float py = v[1] * p.x + v[5] * p.y + v[13];
            // A w of 0 would divide by zero and a w of 1 changes nothing, so both skip the
            // division.
            if (w != 0.0f && w != 1.0f)
            {
                px /= w;
                py /= w;
            }
            // The origin and the scroll are added first and then subtracted as one value; another
            // grouping could round differently and fail the bit comparison. With the child pushed,
            // (15, 25) becomes 15 - 10 = 5 and 25 - (20 + 3) = 2.
            const float x = px - (top->rect.x + top->scrollOffset.x), y = py - (top->rect.y + top->scrollOffset.y);
            const Vector2f clipped = GUIClip::ClipPoint(p);
            EXPECT_EQ(Bits(clipped.x), Bits(x)) << m << " " << pushed << " " << p.x << " " << p.y;
            EXPECT_EQ(Bits(clipped.y), Bits(y)) << m << " " << pushed << " " << p.x << " " << p.y;
        }
        GUIClip::EndThroughException();
    }
}

// A root begun again from bit-identical inputs reuses what the last one wrote; the reuse must
// leave the state and the event as the full begin does, to the bit, whatever came between.
TEST_F(GUIClipTest, ReusingTheLastRootLeavesEverythingAsTheFullBeginDoes)
{
    const float inf = std::numeric_limits<float>::infinity();
    auto withBits = [](uint32_t u) {
        float f;
        std::memcpy(&f, &u, sizeof(f));
        return f;
    };
    // Unlike Bits above, this keeps a NaN's sign and payload, because a reused root has to
    // reproduce even those.
    auto bitsOf = [](float f) {
        uint32_t u;
        std::memcpy(&u, &f, sizeof(u));
        return u;
    };
    // Adding one to the bits gives the neighbour further from zero: just above 40 for 40, just
    // below -2 for -2. It is the smallest change that must count as a different input.
    auto nextUp = [&](float f) { return withBits(bitsOf(f) + 1); };
    // Both are quiet NaNs, with different signs and payloads, so a check that treats every NaN as
    // the same input would be caught.
    const float nanA = withBits(0x7fc00001u), nanB = withBits(0xffc12345u);
    // The scale of 2 and the shift of 7 along x can be inverted, so SetMatrix accepts this and
    // really changes the state that the next begin has to restore.
    Matrix4x4f scaled = Matrix4x4f::identity;
    scaled.GetPtr()[0] = 2.0f;
    scaled.GetPtr()[12] = 7.0f;

    // One step of a sequence: an event begun, then something done before the step's end.
    enum After { kEnd, kPushAndEnd, kSetMatrixAndEnd, kUnbalanced, kException };
    struct Step
    {
        InputEvent event;
        Vector2f scroll;
        After after;
    };
    const InputEvent base = MouseAt(40, 80, kMouseMove, 3, -2);
    auto with = [&](float x, float y, float dx, float dy, int type = kMouseMove) { return MouseAt(x, y, type, dx, dy); };
    const Vector2f noScroll(0, 0);
    // Most sequences begin a root, follow it with the same input or one that differs in a single
    // respect, and then come back. A repeat may take the short way; a change of one bit, of a
    // zero's sign, of the scroll or of the event type must not bring back values that belong to
    // the earlier input.
    const std::vector<std::vector<Step>> sequences = {
        {{base, noScroll, kEnd}, {base, noScroll, kEnd}, {base, noScroll, kEnd}},
        {{base, noScroll, kEnd}, {with(nextUp(40), 80, 3, -2), noScroll, kEnd}, {base, noScroll, kEnd}},
        {{base, noScroll, kEnd}, {with(40, nextUp(80), 3, -2), noScroll, kEnd}, {base, noScroll, kEnd}},
        {{base, noScroll, kEnd}, {with(40, 80, nextUp(3), -2), noScroll, kEnd}, {base, noScroll, kEnd}},
        {{base, noScroll, kEnd}, {with(40, 80, 3, nextUp(-2)), noScroll, kEnd}, {base, noScroll, kEnd}},
        {{base, noScroll, kEnd}, {base, Vector2f(withBits(1), 0), kEnd}, {base, noScroll, kEnd}},
        {{with(0, 0, 0, 0), noScroll, kEnd}, {with(0, 0, withBits(1), 0), noScroll, kEnd},
         {with(0, 0, 0, withBits(1)), noScroll, kEnd}, {with(0, 0, 0, 0), noScroll, kEnd}},
        {{base, noScroll, kEnd}, {with(40, 80, 1, -2), noScroll, kEnd}, {base, noScroll, kEnd}},
        {{with(5, 6, nanA, 0), noScroll, kEnd}, {with(5, 6, nanB, 0), noScroll, kEnd},
         {with(5, 6, 0, nanA), noScroll, kEnd}, {with(5, 6, 0, nanB), noScroll, kEnd}},
        {{base, Vector2f(-0.0f, 5), kEnd}, {base, Vector2f(0, 5), kEnd}, {base, Vector2f(-0.0f, 5), kEnd}},
        {{with(0, -0.0f, 0, 0), noScroll, kEnd}, {with(-0.0f, -0.0f, 0, 0), noScroll, kEnd},
         {with(0, -0.0f, -0.0f, 0), noScroll, kEnd}, {with(0, -0.0f, 0, 0), noScroll, kEnd}},
        {{with(nanA, 5, 1, 1), noScroll, kEnd}, {with(nanB, 5, 1, 1), noScroll, kEnd},
         {with(nanA, 5, 1, 1), noScroll, kEnd}, {with(5, 6, nanA, 0), noScroll, kEnd},
         {with(5, 6, nanA, 0), noScroll, kEnd}},
        {{with(inf, 2, 0, 0), noScroll, kEnd}, {with(inf, 2, 0, 0), noScroll, kEnd},
         {with(4, -inf, 1, 0), noScroll, kEnd}, {with(4, 8, inf, 0), noScroll, kEnd},
         {with(4, 8, inf, 0), noScroll, kEnd}, {with(3.4e38f, 8, -3.4e38f, 0), noScroll, kEnd},
         {with(3.4e38f, 8, -3.4e38f, 0), noScroll, kEnd}},
        {{base, noScroll, kSetMatrixAndEnd}, {base, noScroll, kSetMatrixAndEnd}, {base, noScroll, kEnd}},
        {{base, noScroll, kPushAndEnd}, {base, noScroll, kUnbalanced}, {base, noScroll, kEnd}, {base, noScroll, kEnd}},
        {{base, noScroll, kException}, {base, noScroll, kException}, {base, noScroll, kEnd}},
        {{with(40, 80, 3, -2, InputEvent::kScrollWheel), noScroll, kEnd}, {base, noScroll, kEnd},
         {with(40, 80, 3, -2, InputEvent::kScrollWheel), noScroll, kEnd},
         {with(40, 80, 3, -2, InputEvent::kScrollWheel), noScroll, kEnd}},
        // A delta the begin rewrites to other bits (the previous position rounds), which a
        // scroll wheel keeps as it came.
        {{with(40, 80, 0.1f, 0.1f, InputEvent::kScrollWheel), noScroll, kEnd}, {with(40, 80, 0.1f, 0.1f), noScroll, kEnd},
         {with(40, 80, 0.1f, 0.1f, InputEvent::kScrollWheel), noScroll, kEnd}, {with(40, 80, 0.1f, 0.1f), noScroll, kEnd}},
        {{with(40, 80, 3, -2, InputEvent::kMouseDown), noScroll, kEnd}, {base, noScroll, kEnd},
         {with(40, 80, 3, -2, InputEvent::kMouseDown), noScroll, kEnd}},
        {{base, noScroll, kEnd}, {with(40, 80, 3, -2, InputEvent::kRepaint), noScroll, kEnd}, {base, noScroll, kEnd}},
    };

    // Everything a begin writes, and what the clip then answers, as bits.
    auto snapshot = [&](const InputEvent& e) {
        std::vector<uint32_t> v;
        auto add = [&](float f) { v.push_back(bitsOf(f)); };
        add(e.mousePosition[0]);
        add(e.mousePosition[1]);
        add(e.delta[0]);
        add(e.delta[1]);
        v.push_back(uint32_t(e.type));
        v.push_back(uint32_t(GUIClip::GetCount()));
        // After a balanced end there is no top entry and its ten values are left out. The count is
        // recorded before them, so snapshots of different depth differ there too.
        if (const GUIClipEntry* t = GUIClip::GetTopEntry())
            for (float f : {t->rect.x, t->rect.y, t->rect.width, t->rect.height, t->scrollOffset.x, t->scrollOffset.y,
                            t->accumulatedScroll.x, t->accumulatedScroll.y, t->renderOffset.x, t->renderOffset.y})
                add(f);
        for (int i = 0; i < 16; ++i)
            add(GUIClip::GetMatrix()[i]);
        const Rectf& r = GUIClip::GetVisibleRect();
        for (float f : {r.x, r.y, r.width, r.height})
            add(f);
        v.push_back(GUIClip::GetEnabled());
        add(GUIClip::GetAbsoluteMousePosition().x);
        add(GUIClip::GetAbsoluteMousePosition().y);
        // The points include a -0 and a NaN with a payload, since a stale matrix or offset may
        // show only in how such values come through.
        for (const Vector2f& p : {Vector2f(15, 25), Vector2f(-0.0f, 3), Vector2f(nanA, 1)})
        {
            add(GUIClip::ClipPoint(p).x);
            add(GUIClip::ClipPoint(p).y);
        }
        return v;
    };
    auto run = [&](const std::vector<Step>& steps, bool reuse) {
        GUIClip::SetReuseOfLastRootForTesting(reuse);
        std::vector<std::vector<uint32_t>> states;
        for (const Step& step : steps)
        {
            GUIClip::SetAbsoluteGUIScroll(step.scroll);
            // The step's event is copied because Begin rewrites it, and the same steps are run a
            // second time with reuse switched on.
            InputEvent e = step.event;
            GUIClip::Begin(e, e.type);
            // One snapshot is taken straight after Begin and one after the step's end, so a
            // difference shows whether it came from the begin or from what followed.
            states.push_back(snapshot(e));
            switch (step.after)
            {
            case kPushAndEnd:
                Push(e, Rectf(10, 20, 100, 50), Vector2f(-0.0f, 3));
                states.push_back(snapshot(e));
                // The nested push and both pops rewrite the event and the top entry several times
                // before the stack is back at the root, which End needs to be silent.
                Push(e, Rectf(1, 2, 3, 4));
                GUIClip::Pop(e, e.type);
                GUIClip::Pop(e, e.type);
                GUIClip::End(e.type);
                break;
            case kSetMatrixAndEnd:
                GUIClip::SetMatrix(e, e.type, scaled);
                states.push_back(snapshot(e));
                GUIClip::End(e.type);
                break;
            // End takes off only one of the two entries, so the next step's Begin meets a stack
            // that is not empty.
            case kUnbalanced:
                Push(e, Rectf(10, 20, 100, 50));
                GUIClip::End(e.type);
                break;
            // The pass is left with the scaled matrix set and an entry pushed, so the next Begin
            // has to bring back both the identity and a single root.
            case kException:
                Push(e, Rectf(10, 20, 100, 50));
                GUIClip::SetMatrix(e, e.type, scaled);
                GUIClip::EndThroughException();
                break;
            case kEnd:
                GUIClip::End(e.type);
                break;
            }
            states.push_back(snapshot(e));
        }
        // Reuse and scroll are shared state; they are put back so that neither the next sequence
        // nor a later test depends on this run.
        GUIClip::SetReuseOfLastRootForTesting(true);
        GUIClip::SetAbsoluteGUIScroll(Vector2f(0, 0));
        return states;
    };
    // The unbalanced steps make End log its error, so the whole comparison runs under a capture.
    LogCapture log;
    for (size_t i = 0; i < sequences.size(); ++i)
    {
        // Nothing kept from the previous sequence: each starts with a begin no run shares.
        InputEvent clear = MouseAt(-123.5f, 9.25f);
        GUIClip::SetReuseOfLastRootForTesting(false);
        GUIClip::Begin(clear, clear.type);
        GUIClip::EndThroughException();
        const auto full = run(sequences[i], false);
        // The first run has left its last root behind, so the same unrelated begin is made once
        // more. Without it the second run might start by reusing that root, and the two runs would
        // not start alike.
        InputEvent reset = MouseAt(-123.5f, 9.25f);
        GUIClip::Begin(reset, reset.type);
        GUIClip::EndThroughException();
        const auto reused = run(sequences[i], true);
        // The snapshots are compared pair by pair, so the lengths must match before the loop
        // indexes both lists.
        ASSERT_EQ(full.size(), reused.size()) << i;
        for (size_t k = 0; k < full.size(); ++k)
            EXPECT_EQ(full[k], reused[k]) << "sequence " << i << " snapshot " << k;
    }
}
