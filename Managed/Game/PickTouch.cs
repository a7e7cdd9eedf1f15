using TolvuEngine;

// Whether a screen point's ray through the main camera meets a collider's world bounds, with
// the bounds' extents scaled (1 for buttons, more for the lever's drag handles).
public static class PickTouch
{
    public static bool Hit(Vector2 point, Collider target, float scale)
    {
        Camera camera = Camera.main;
        if (camera == null || target == null)
            return false;
        Ray ray = camera.ScreenPointToRay(new Vector3(point.x, point.y, 0));
        Bounds box = target.bounds;
        box.extents = box.extents * scale;
        return box.IntersectRay(ray);
    }
}
