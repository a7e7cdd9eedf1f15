using TolvuEngine;

// The path spline for scripts, without a tween: its length, its point at a fraction (0 the
// first point, 1 the last), an object placed there, and debug drawing of the points as a
// polyline or as the curve. A path of transforms is their world positions at the call.
public partial class TweenComponent
{
    static Vector3[] PositionsOf(Transform[] transforms)
    {
        Vector3[] points = new Vector3[transforms.Length];
        for (int i = 0; i < transforms.Length; ++i)
            points[i] = transforms[i].position;
        return points;
    }

    public static float MeasurePath(Transform[] path) { return MeasurePath(PositionsOf(path)); }

    public static Vector3 PathPoint(Vector3[] path, float percent)
    {
        return InterpolateSpline(MakeControlPoints(path), percent);
    }

    public static Vector3 PathPoint(Transform[] path, float percent) { return PathPoint(PositionsOf(path), percent); }

    public static void PlaceOnPath(GameObject target, Vector3[] path, float percent)
    {
        target.transform.position = PathPoint(path, percent);
    }

    public static void PlaceOnPath(Transform target, Vector3[] path, float percent)
    {
        target.position = PathPoint(path, percent);
    }

    public static void PlaceOnPath(GameObject target, Transform[] path, float percent)
    {
        PlaceOnPath(target, PositionsOf(path), percent);
    }

    public static void PlaceOnPath(Transform target, Transform[] path, float percent)
    {
        PlaceOnPath(target, PositionsOf(path), percent);
    }

    // ---- drawing: an empty array draws and reports nothing

    static void ShowLines(Vector3[] points, Color color, string method)
    {
        if (points.Length > 0)
            DrawPolyline(points, color, method);
    }

    static void ShowCurve(Vector3[] points, Color color, string method)
    {
        if (points.Length > 0)
            DrawSplinePath(points, color, method);
    }

    public static void ShowPolyline(Vector3[] path) { ShowLines(path, TweenDefaults.DefaultLineColor, GizmoDrawMethod); }
    public static void ShowPolyline(Vector3[] path, Color color) { ShowLines(path, color, GizmoDrawMethod); }
    public static void ShowPolyline(Transform[] path) { ShowLines(PositionsOf(path), TweenDefaults.DefaultLineColor, GizmoDrawMethod); }
    public static void ShowPolyline(Transform[] path, Color color) { ShowLines(PositionsOf(path), color, GizmoDrawMethod); }

    public static void ShowPolylineGizmo(Vector3[] path) { ShowPolyline(path); }
    public static void ShowPolylineGizmo(Vector3[] path, Color color) { ShowPolyline(path, color); }
    public static void ShowPolylineGizmo(Transform[] path) { ShowPolyline(path); }
    public static void ShowPolylineGizmo(Transform[] path, Color color) { ShowPolyline(path, color); }

    public static void ShowPolylineHandle(Vector3[] path) { ShowLines(path, TweenDefaults.DefaultLineColor, HandleDrawMethod); }
    public static void ShowPolylineHandle(Vector3[] path, Color color) { ShowLines(path, color, HandleDrawMethod); }
    public static void ShowPolylineHandle(Transform[] path) { ShowLines(PositionsOf(path), TweenDefaults.DefaultLineColor, HandleDrawMethod); }
    public static void ShowPolylineHandle(Transform[] path, Color color) { ShowLines(PositionsOf(path), color, HandleDrawMethod); }

    public static void ShowPath(Vector3[] path) { ShowCurve(path, TweenDefaults.DefaultLineColor, GizmoDrawMethod); }
    public static void ShowPath(Vector3[] path, Color color) { ShowCurve(path, color, GizmoDrawMethod); }
    public static void ShowPath(Transform[] path) { ShowCurve(PositionsOf(path), TweenDefaults.DefaultLineColor, GizmoDrawMethod); }
    public static void ShowPath(Transform[] path, Color color) { ShowCurve(PositionsOf(path), color, GizmoDrawMethod); }

    public static void ShowPathGizmo(Vector3[] path) { ShowPath(path); }
    public static void ShowPathGizmo(Vector3[] path, Color color) { ShowPath(path, color); }
    public static void ShowPathGizmo(Transform[] path) { ShowPath(path); }
    public static void ShowPathGizmo(Transform[] path, Color color) { ShowPath(path, color); }

    public static void ShowPathHandle(Vector3[] path) { ShowCurve(path, TweenDefaults.DefaultLineColor, HandleDrawMethod); }
    public static void ShowPathHandle(Vector3[] path, Color color) { ShowCurve(path, color, HandleDrawMethod); }
    public static void ShowPathHandle(Transform[] path) { ShowCurve(PositionsOf(path), TweenDefaults.DefaultLineColor, HandleDrawMethod); }
    public static void ShowPathHandle(Transform[] path, Color color) { ShowCurve(PositionsOf(path), color, HandleDrawMethod); }
}
