/*
 * Checks what a line sends to the graphics device, by counting the draw calls recorded during
 * Render.
 */
#include "StripRendererTestSupport.h"

#include "Runtime/Filters/Misc/LineRenderer.h"

namespace
{
class LineRenderTest : public StripRendererTest
{
};
} // namespace

TEST_F(LineRenderTest, ALineIsOneStripDrawWithTheViewMatrixRestored)
{
    MakeCurrentCamera();
    LineRenderer& line = Add<LineRenderer>(MakeObject("Line"));
    line.SetVertexCount(3);
    line.SetPosition(1, Vector3f(1, 0, 0));
    line.SetPosition(2, Vector3f(1, 1, 0));
    Matrix4x4f view;
    view.SetIdentity();
    // An offset of 7 marks this view matrix, so a Render that left its own matrix behind would be
    // noticed.
    view.Get(0, 3) = 7;
    GetGfxDevice().SetViewMatrix(view.GetPtr());
    // Drops calls recorded during set-up, so the count covers Render alone.
    m_GL.Clear();
    line.Render(0, PositionColorUV());
    const auto draws = m_GL.Named("drawArrays");
    ASSERT_EQ(draws.size(), 1u) << m_GL.Dump();
    // Mode, first, count: six vertices of one strip.
    EXPECT_EQ(draws[0].args[2], 6.0);
    EXPECT_EQ(GetGfxDevice().GetViewMatrix().Get(0, 3), 7.0f);
}

TEST_F(LineRenderTest, FewerThanTwoPointsDrawNothing)
{
    MakeCurrentCamera();
    LineRenderer& line = Add<LineRenderer>(MakeObject("Line"));
    line.SetVertexCount(1);
    m_GL.Clear();
    line.Render(0, PositionColorUV());
    EXPECT_EQ(m_GL.Count("drawArrays"), 0u);
}
