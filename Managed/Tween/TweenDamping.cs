using System.Collections;
using TolvuEngine;

// Damped per-frame turns toward a look target: a moving tween's late update calls it.
public partial class TweenComponent
{
    static Hashtable axisIndices;

    // Turns the object one damped step toward the table's look target (a transform or a point):
    // the target angles are measured by facing it at once and turning back.
    public static void DampLook(GameObject target, Hashtable args)
    {
        float smoothing;
        if (args.Contains(LookSpeedKey))
            smoothing = (float)args[LookSpeedKey] * TweenDefaults.DampTimeFactor;
        else if (args.Contains(TimeKey))
            smoothing = (float)args[TimeKey] * 0.15F * TweenDefaults.DampTimeFactor;
        else
            smoothing = TweenDefaults.DefaultDampTime;
        Transform turned = target.transform;
        Vector3 start = turned.eulerAngles;
        if (!args.Contains(LookTargetKey))
        {
            Debug.LogError(DampLookTargetMissingMessage);
            return;
        }
        TurnTowardLookTarget(turned, args);
        Vector3 aim = turned.eulerAngles;
        turned.eulerAngles = start;
        float vx = 0F, vy = 0F, vz = 0F;
        Vector3 result = new Vector3(Mathf.SmoothDampAngle(start.x, aim.x, ref vx, smoothing, Mathf.Infinity, Time.deltaTime),
                                     Mathf.SmoothDampAngle(start.y, aim.y, ref vy, smoothing, Mathf.Infinity, Time.deltaTime),
                                     Mathf.SmoothDampAngle(start.z, aim.z, ref vz, smoothing, Mathf.Infinity, Time.deltaTime));
        turned.eulerAngles = result;
        if (!args.Contains(AxisKey))
            return;
        if (axisIndices == null)
        {
            axisIndices = new Hashtable(3);
            axisIndices[XKey] = 0;
            axisIndices[YKey] = 1;
            axisIndices[ZKey] = 2;
        }
        object index = axisIndices[(string)args[AxisKey]];
        if (index == null)
            return;
        Vector3 now = turned.eulerAngles;
        Vector3 kept = start;
        kept[(int)index] = now[(int)index];
        turned.eulerAngles = kept;
    }
}
