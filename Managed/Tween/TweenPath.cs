using TolvuEngine;

// The padded control points of one path tween, copied from the caller's array.
public class TweenPath
{
    internal Vector3[] controlPoints;

    public TweenPath(Vector3[] points)
    {
        int count = points != null ? points.Length : 0;
        controlPoints = new Vector3[count];
        for (int i = 0; i < count; ++i)
            controlPoints[i] = points[i];
    }

    // The point of the curve at t, 0 at the first path point and 1 at the last.
    public Vector3 Interpolate(float t)
    {
        return TweenComponent.InterpolateSpline(controlPoints, t);
    }
}

// One gizmo line in a colour, for the scene's debug drawing.
public delegate void GizmoLineFunction(Vector3 from, Vector3 to, Color color);

// The path spline (Catmull-Rom through padded control points, each span an equal share of the
// parameter) and the debug drawing of polylines and paths.
public partial class TweenComponent
{
    // Where the path drawing puts its lines. The scripting API has no gizmo lines yet, so the
    // default reports once that nothing is drawn; tests put a recorder here.
    internal static GizmoLineFunction gizmoLine = ReportGizmosMissing;
    internal static bool gizmosMissingReported;

    static void ReportGizmosMissing(Vector3 from, Vector3 to, Color color)
    {
        if (gizmosMissingReported)
            return;
        gizmosMissingReported = true;
        Debug.LogError(GizmosMissingMessage);
    }

    // The path points with a control point added at each end: each end point mirrored through
    // its neighbour, or, for a closed path (first point equal to the last), the points across
    // the joint, so that the curve runs through it smoothly. A path of fewer than two points
    // is refused with an error and padded to three copies of its point (or of the origin).
    public static Vector3[] MakeControlPoints(Vector3[] points)
    {
        int n = points != null ? points.Length : 0;
        if (n < 2)
        {
            Debug.LogError(PathTooShortMessage);
            Vector3 only = n == 1 ? points[0] : Vector3.zero;
            return new Vector3[] { only, only, only };
        }
        Vector3[] c = new Vector3[n + 2];
        for (int i = 0; i < n; ++i)
            c[i + 1] = points[i];
        c[0] = c[1] + (c[1] - c[2]);
        c[n + 1] = c[n] + (c[n] - c[n - 1]);
        if (c[1] == c[n])
        {
            c[0] = c[n - 1];
            c[n + 1] = c[2];
        }
        return c;
    }

    // The point of the curve over the control points c at t. The span index is kept inside the
    // array whatever t is (beyond [0, 1] the end spans extend); fewer than four control points
    // hold no span: an error, and the one point there is (or the origin).
    public static Vector3 InterpolateSpline(Vector3[] c, float t)
    {
        int length = c != null ? c.Length : 0;
        if (length < 4)
        {
            Debug.LogError(PathTooShortMessage);
            return length >= 2 ? c[1] : length == 1 ? c[0] : Vector3.zero;
        }
        int sections = length - 3;
        float scaled = t * sections;
        int i = 0;
        if (scaled >= sections - 1)
            i = sections - 1;
        else if (scaled > 0F)
            i = Mathf.FloorToInt(scaled);
        float u = scaled - i;
        Vector3 a = c[i];
        Vector3 b = c[i + 1];
        Vector3 d = c[i + 2];
        Vector3 e = c[i + 3];
        return 0.5F * ((-a + 3F * b - 3F * d + e) * (u * u * u) + (2F * a - 5F * b + 4F * d - e) * (u * u) +
                       (-a + d) * u + 2F * b);
    }

    // Straight lines between consecutive points. The handle method is not drawn in the player:
    // each of its lines is reported instead. Other method names draw nothing.
    internal static void DrawPolyline(Vector3[] points, Color color, string method)
    {
        int n = points != null ? points.Length : 0;
        for (int i = 0; i < n - 1; ++i)
        {
            if (method == GizmoDrawMethod)
                gizmoLine(points[i], points[i + 1], color);
            else if (method == HandleDrawMethod)
                Debug.LogError(HandleLineUnsupportedMessage);
        }
    }

    // The curve through the points as 20 lines per point. The handle method reports each line
    // instead; a path of fewer than two points is refused with one error.
    internal static void DrawSplinePath(Vector3[] points, Color color, string method)
    {
        int n = points != null ? points.Length : 0;
        if (n < 2)
        {
            Debug.LogError(PathTooShortMessage);
            return;
        }
        Vector3[] c = MakeControlPoints(points);
        Vector3 previous = InterpolateSpline(c, 0F);
        int segments = n * 20;
        for (int i = 1; i <= segments; ++i)
        {
            float t = (float)i / segments;
            Vector3 current = InterpolateSpline(c, t);
            if (method == GizmoDrawMethod)
                gizmoLine(current, previous, color);
            else if (method == HandleDrawMethod)
                Debug.LogError(HandlePathUnsupportedMessage);
            previous = current;
        }
    }

    // The length of the curve through the points, summed over 20 evenly spaced parameter
    // steps per point: it approaches the arc length from below.
    public static float MeasurePath(Vector3[] points)
    {
        Vector3[] c = MakeControlPoints(points);
        Vector3 previous = InterpolateSpline(c, 0F);
        int samples = (points != null ? points.Length : 0) * 20;
        float length = 0F;
        for (int i = 1; i <= samples; ++i)
        {
            Vector3 current = InterpolateSpline(c, (float)i / samples);
            length += Vector3.Distance(previous, current);
            previous = current;
        }
        return length;
    }
}
