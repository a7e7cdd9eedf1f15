using System.Collections;
using TolvuEngine;

// Damped per-frame forms: a script calls one every frame to pull an object's colour, audio,
// rotation, scale, position or facing one smoothly damped step toward a target, without a
// tween. Nothing is kept between calls (each step starts from zero velocity). They read the
// caller's own table, so its keys must be in the letter case of the key constants; only its
// numbers are turned into floats first. A moving tween's late update uses the look form.
public partial class TweenComponent
{
    static Hashtable axisIndices;

    // The index of an axis named by the text of XKey, YKey or ZKey (matched exactly), or null.
    static object AxisIndex(string axis)
    {
        if (axisIndices == null)
        {
            axisIndices = new Hashtable(3);
            axisIndices[XKey] = 0;
            axisIndices[YKey] = 1;
            axisIndices[ZKey] = 2;
        }
        return axis != null ? axisIndices[axis] : null;
    }

    // What normalising does to the caller's own table: its integers and doubles become floats.
    // A table whose keys are all lower-case strings cannot collide in lower case, so it needs
    // nothing more; any other goes the whole way, failing on colliding keys as a launch does.
    static void NormalizeNumbers(Hashtable args)
    {
        IDictionaryEnumerator entry = args.GetEnumerator();
        while (entry.MoveNext())
        {
            string key = entry.Key as string;
            if (key == null || !ReferenceEquals(LowerCaseText(key), key))
            {
                NormalizeArguments(args);
                return;
            }
        }
        TurnNumbersIntoFloats(args);
    }

    // The table's time times DampTimeFactor, else DefaultDampTime.
    static float DampTime(Hashtable args)
    {
        return args.Contains(TimeKey) ? (float)args[TimeKey] * TweenDefaults.DampTimeFactor : TweenDefaults.DefaultDampTime;
    }

    static float DampStep(float current, float target, float smoothing)
    {
        float velocity = 0F;
        return Mathf.SmoothDamp(current, target, ref velocity, smoothing, Mathf.Infinity, Time.deltaTime);
    }

    static float DampAngleStep(float current, float target, float smoothing)
    {
        float velocity = 0F;
        return Mathf.SmoothDampAngle(current, target, ref velocity, smoothing, Mathf.Infinity, Time.deltaTime);
    }

    static Vector3 DampStep(Vector3 current, Vector3 target, float smoothing)
    {
        return new Vector3(DampStep(current.x, target.x, smoothing), DampStep(current.y, target.y, smoothing),
                           DampStep(current.z, target.z, smoothing));
    }

    static Vector3 DampAngleStep(Vector3 current, Vector3 target, float smoothing)
    {
        return new Vector3(DampAngleStep(current.x, target.x, smoothing), DampAngleStep(current.y, target.y, smoothing),
                           DampAngleStep(current.z, target.z, smoothing));
    }

    // A target vector: a transform's quantity, a vector, else (with componentKeys) the start
    // with the component keys replacing single components.
    static Vector3 DampTarget(Hashtable args, string key, Vector3 start, TransformQuantity quantity, bool componentKeys)
    {
        if (args.Contains(key))
        {
            object value = args[key];
            if (IsTransform(value))
                return quantity((Transform)value);
            return (Vector3)value;
        }
        if (!componentKeys)
            return start;
        if (args.Contains(XKey))
            start.x = (float)args[XKey];
        if (args.Contains(YKey))
            start.y = (float)args[YKey];
        if (args.Contains(ZKey))
            start.z = (float)args[ZKey];
        return start;
    }

    // ---- colour

    public static void DampAlpha(GameObject target, float alpha, float time)
    {
        DampAlpha(target, BuildArgumentTable(AlphaKey, alpha, TimeKey, time));
    }

    // The alpha through DampColor's alpha channel. Without an alpha there is nothing to aim at:
    // reported, nothing changed.
    public static void DampAlpha(GameObject target, Hashtable args)
    {
        if (!args.Contains(AlphaKey))
        {
            Debug.LogError(DampAlphaMissingMessage);
            return;
        }
        args[AKey] = args[AlphaKey];
        DampColor(target, args);
    }

    public static void DampColor(GameObject target, Color color, float time)
    {
        DampColor(target, BuildArgumentTable(ColorKey, color, TimeKey, time));
    }

    // The object and, unless excluded, its whole hierarchy, each from its own present colour.
    public static void DampColor(GameObject target, Hashtable args)
    {
        NormalizeNumbers(args);
        if (!args.Contains(IncludeChildrenKey) || (bool)args[IncludeChildrenKey])
        {
            Transform own = target.transform;
            int count = own.childCount;
            for (int i = 0; i < count; ++i)
                DampColor(own.GetChild(i).gameObject, args);
        }
        float smoothing = DampTime(args);
        ColorTarget shownOn = FindColorTarget(target);
        Color present = ReadShownColor(target, shownOn);
        Color aim;
        if (args.Contains(ColorKey))
            aim = (Color)args[ColorKey];
        else
        {
            aim = present;
            for (int channel = 0; channel < 4; ++channel)
                if (args.Contains(kChannelKeys[channel]))
                    aim[channel] = (float)args[kChannelKeys[channel]];
        }
        Color result = new Color(DampStep(present.r, aim.r, smoothing), DampStep(present.g, aim.g, smoothing),
                                 DampStep(present.b, aim.b, smoothing), DampStep(present.a, aim.a, smoothing));
        if (shownOn != ColorTarget.None)
            WriteShownColor(target, shownOn, result);
    }

    // ---- audio

    public static void DampAudio(GameObject target, float volume, float pitch, float time)
    {
        DampAudio(target, BuildArgumentTable(VolumeKey, volume, PitchKey, pitch, TimeKey, time));
    }

    public static void DampAudio(GameObject target, Hashtable args)
    {
        NormalizeNumbers(args);
        AudioSource source = args.Contains(AudioSourceKey) ? (AudioSource)args[AudioSourceKey] : target.audio;
        if (source == null)
        {
            Debug.LogError(DampAudioSourceMissingMessage);
            return;
        }
        float smoothing = DampTime(args);
        float volume = source.volume, pitch = source.pitch;
        float aimVolume = args.Contains(VolumeKey) ? (float)args[VolumeKey] : volume;
        float aimPitch = args.Contains(PitchKey) ? (float)args[PitchKey] : pitch;
        source.volume = DampAngleStep(volume, aimVolume, smoothing);
        source.pitch = DampAngleStep(pitch, aimPitch, smoothing);
    }

    // ---- rotation, scale and position

    public static void DampRotate(GameObject target, Vector3 rotation, float time)
    {
        DampRotate(target, BuildArgumentTable(RotationKey, rotation, TimeKey, time));
    }

    // Without RotationKey the object turns toward (0, 0, 0). A rigid body turns through the
    // physics, its transform left as it was.
    public static void DampRotate(GameObject target, Hashtable args)
    {
        NormalizeNumbers(args);
        Transform turned = target.transform;
        Vector3 remembered = turned.eulerAngles;
        float smoothing = DampTime(args);
        bool local = LocalFlag(args);
        Vector3 present = local ? turned.localEulerAngles : remembered;
        Vector3 aim = DampTarget(args, RotationKey, Vector3.zero, WorldAngles, false);
        Vector3 result = DampAngleStep(present, aim, smoothing);
        if (local)
            turned.localEulerAngles = result;
        else
            turned.eulerAngles = result;
        Rigidbody body = target.rigidbody;
        if (body != null)
        {
            Vector3 reached = turned.eulerAngles;
            turned.eulerAngles = remembered;
            body.MoveRotation(Quaternion.Euler(reached));
        }
    }

    public static void DampScale(GameObject target, Vector3 scale, float time)
    {
        DampScale(target, BuildArgumentTable(ScaleKey, scale, TimeKey, time));
    }

    public static void DampScale(GameObject target, Hashtable args)
    {
        NormalizeNumbers(args);
        Transform scaled = target.transform;
        float smoothing = DampTime(args);
        Vector3 present = scaled.localScale;
        scaled.localScale = DampStep(present, DampTarget(args, ScaleKey, present, LocalScale, true), smoothing);
    }

    // Scripts call this form every frame: it takes the step the table form takes with a table
    // of just this position and time, without packing one.
    public static void DampMove(GameObject target, Vector3 position, float time)
    {
        Transform moved = target.transform;
        Vector3 remembered = moved.position;
        bool local = TweenDefaults.DefaultLocalSpace;
        Vector3 present = local ? moved.localPosition : remembered;
        MoveDamped(target, moved, remembered, DampStep(present, position, time * TweenDefaults.DampTimeFactor), local);
    }

    // With OrientToPathKey the step's point becomes the look target (left in the caller's
    // table), and under a look target the object turns toward it before it moves.
    public static void DampMove(GameObject target, Hashtable args)
    {
        NormalizeNumbers(args);
        Transform moved = target.transform;
        Vector3 remembered = moved.position;
        float smoothing = DampTime(args);
        bool local = LocalFlag(args);
        Vector3 present = local ? moved.localPosition : remembered;
        Vector3 result = DampStep(present, DampTarget(args, PositionKey, present, WorldPosition, true), smoothing);
        if (args.Contains(OrientToPathKey) && (bool)args[OrientToPathKey])
            args[LookTargetKey] = result;
        if (args.Contains(LookTargetKey))
            DampLookStep(target, args);
        MoveDamped(target, moved, remembered, result, local);
    }

    // A rigid body moves through the physics, its transform left where it was.
    static void MoveDamped(GameObject target, Transform moved, Vector3 remembered, Vector3 result, bool local)
    {
        if (local)
            moved.localPosition = result;
        else
            moved.position = result;
        Rigidbody body = target.rigidbody;
        if (body != null)
        {
            Vector3 reached = moved.position;
            moved.position = remembered;
            body.MovePosition(reached);
        }
    }

    // ---- look

    public static void DampLook(GameObject target, Vector3 lookTarget, float time)
    {
        DampLook(target, BuildArgumentTable(LookTargetKey, lookTarget, TimeKey, time));
    }

    public static void DampLook(GameObject target, Hashtable args)
    {
        NormalizeNumbers(args);
        DampLookStep(target, args);
    }

    // Turns the object one damped step toward the table's look target (a transform or a point):
    // the target angles are measured by facing it at once and turning back. Its smoothing is
    // LookSpeedKey times DampTimeFactor, else 0.15 of the damped time. (A tween's own table is
    // normalised already: its late update comes here directly.)
    static void DampLookStep(GameObject target, Hashtable args)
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
        turned.eulerAngles = DampAngleStep(start, aim, smoothing);
        if (!args.Contains(AxisKey))
            return;
        object index = AxisIndex((string)args[AxisKey]);
        if (index == null)
            return;
        Vector3 kept = start;
        kept[(int)index] = turned.eulerAngles[(int)index];
        turned.eulerAngles = kept;
    }

    // ---- plain values, a fraction of the way per frame: speed times the frame time

    public static float ApproachFloat(float current, float target, float speed)
    {
        return current + (target - current) * speed * Time.deltaTime;
    }

    public static Vector2 ApproachVector2(Vector2 current, Vector2 target, float speed)
    {
        return new Vector2(ApproachFloat(current.x, target.x, speed), ApproachFloat(current.y, target.y, speed));
    }

    public static Vector3 ApproachVector3(Vector3 current, Vector3 target, float speed)
    {
        return new Vector3(ApproachFloat(current.x, target.x, speed), ApproachFloat(current.y, target.y, speed),
                           ApproachFloat(current.z, target.z, speed));
    }

    public static Rect ApproachRect(Rect current, Rect target, float speed)
    {
        return new Rect(ApproachFloat(current.x, target.x, speed), ApproachFloat(current.y, target.y, speed),
                        ApproachFloat(current.width, target.width, speed), ApproachFloat(current.height, target.height, speed));
    }
}
