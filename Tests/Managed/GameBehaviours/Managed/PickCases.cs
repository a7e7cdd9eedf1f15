using TolvuEngine;

namespace TolvuGameTests
{
    // The lever handles' picking through the main camera the host set up: 10 in front of the
    // pivot (at (0, 0.8, 0), box extents 0.1), vertical field of view 60° on a 480 × 320
    // screen, so a pixel off the centre turns the ray by 1 / (160 / tan 30°) = 1 / 277.13.
    public static class PickCases
    {
        public static string Enlarged()
        {
            Checks checks = new Checks();
            using (LeverScene scene = new LeverScene(false, 0))
            {
                Collider box = scene.pivot.collider;
                Vector2 centre = new Vector2(240, 160);
                checks.True("the centre hits the box", PickTouch.Hit(centre, box, 1));
                // 8 px: x = 8 / 277.13 × 9.9 = 0.286 at the box's front (extent 0.1), but
                // 8 / 277.13 × 9.6 = 0.277 within the enlarged front (extent 0.4).
                Vector2 near = new Vector2(248, 160);
                checks.True("8 px off misses the box", !PickTouch.Hit(near, box, 1));
                checks.True("8 px off hits the box enlarged 4 times", PickTouch.Hit(near, box, HandleDrag.PickScale));
                checks.True("8 px below too", PickTouch.Hit(new Vector2(240, 152), box, HandleDrag.PickScale));
                // 20 px: 20 / 277.13 × 9.6 = 0.69, past the enlarged extent.
                checks.True("20 px off misses both", !PickTouch.Hit(new Vector2(260, 160), box, HandleDrag.PickScale));
            }
            return checks.Report();
        }
    }
}
