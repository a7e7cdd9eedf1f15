using System;
using TolvuEngine;

// The preparations: each fills the start and end values of its kind from the table and the
// object's present state (slot 0 start, 1 end, 2 current; some kinds keep more slots).
public partial class TweenComponent
{
    // Stops a preparation at a null value under a key it reads; the error is logged already.
    sealed class NullArgument : Exception
    {
    }

    // The value under a key the preparation reads; null is refused with an error naming the
    // key, and the tween is removed.
    object Argument(string key)
    {
        object value = argumentTable[key];
        if (value == null)
        {
            Debug.LogError(NullArgumentMessage + ": \"" + key + "\"");
            RemoveAndDestroy();
            throw new NullArgument();
        }
        return value;
    }

    float FloatArgument(string key) { return (float)Argument(key); }

    // The speed rule: a speed replaces the duration by distance / speed.
    void ApplySpeed(float distance)
    {
        if (argumentTable.Contains(SpeedKey))
            duration = Mathf.Abs(distance) / FloatArgument(SpeedKey);
    }

    // Components under XKey, YKey, ZKey set (or, with add, change by) the end's components.
    Vector3 WithComponents(Vector3 end, bool add, float factor)
    {
        if (argumentTable.Contains(XKey))
            end.x = (add ? end.x : 0F) + FloatArgument(XKey) * factor;
        if (argumentTable.Contains(YKey))
            end.y = (add ? end.y : 0F) + FloatArgument(YKey) * factor;
        if (argumentTable.Contains(ZKey))
            end.z = (add ? end.z : 0F) + FloatArgument(ZKey) * factor;
        return end;
    }

    Vector3 WithComponentFactors(Vector3 end)
    {
        if (argumentTable.Contains(XKey))
            end.x *= FloatArgument(XKey);
        if (argumentTable.Contains(YKey))
            end.y *= FloatArgument(YKey);
        if (argumentTable.Contains(ZKey))
            end.z *= FloatArgument(ZKey);
        return end;
    }

    // The short way round, per component: 350 to 10 ends at 370.
    static Vector3 ShortTurn(Vector3 start, Vector3 end)
    {
        return new Vector3(InterpolateAngle(start.x, end.x, 1F), InterpolateAngle(start.y, end.y, 1F),
                           InterpolateAngle(start.z, end.z, 1F));
    }

    void StoreLookTargetForPath(Vector3 end)
    {
        if (argumentTable.Contains(OrientToPathKey) && (bool)Argument(OrientToPathKey))
            argumentTable[LookTargetKey] = end;
    }

    void PrepareFloat()
    {
        floatValues = new float[3];
        floatValues[0] = FloatArgument(FromKey);
        floatValues[1] = FloatArgument(ToKey);
        ApplySpeed(floatValues[0] - floatValues[1]);
    }

    void PrepareVector2()
    {
        vec2Values = new Vector2[3];
        vec2Values[0] = (Vector2)Argument(FromKey);
        vec2Values[1] = (Vector2)Argument(ToKey);
        ApplySpeed(Vector3.Distance(new Vector3(vec2Values[0].x, vec2Values[0].y, 0F),
                                    new Vector3(vec2Values[1].x, vec2Values[1].y, 0F)));
    }

    void PrepareVector3()
    {
        vec3Values = new Vector3[3];
        vec3Values[0] = (Vector3)Argument(FromKey);
        vec3Values[1] = (Vector3)Argument(ToKey);
        ApplySpeed(Vector3.Distance(vec3Values[0], vec3Values[1]));
    }

    void PrepareColorValue()
    {
        colorValues = new Color[1, 3];
        colorValues[0, 0] = (Color)Argument(FromKey);
        colorValues[0, 1] = (Color)Argument(ToKey);
    }

    void PrepareRect()
    {
        rectValues = new Rect[3];
        rectValues[0] = (Rect)Argument(FromKey);
        rectValues[1] = (Rect)Argument(ToKey);
    }

    // Colour tweens start from the colours the object shows: one row per material of a renderer,
    // else one (zeros when the object shows none). The end takes ColorKey, else the channel
    // keys; AmountKey, else AlphaKey, then sets every end alpha.
    void PrepareColor()
    {
        ColorTarget target = FindColorTarget(gameObject);
        colorValues = ReadColorRows(gameObject, target, materialColorName);
        int rows = colorValues.GetLength(0);
        for (int i = 0; i < rows; ++i)
            colorValues[i, 1] = colorValues[i, 0];
        if (argumentTable.Contains(ColorKey))
        {
            Color end = (Color)Argument(ColorKey);
            for (int i = 0; i < rows; ++i)
                colorValues[i, 1] = end;
        }
        else
        {
            for (int channel = 0; channel < 4; ++channel)
            {
                string key = kChannelKeys[channel];
                if (!argumentTable.Contains(key))
                    continue;
                float value = FloatArgument(key);
                for (int i = 0; i < rows; ++i)
                {
                    Color end = colorValues[i, 1];
                    end[channel] = value;
                    colorValues[i, 1] = end;
                }
            }
        }
        string alphaKey = argumentTable.Contains(AmountKey) ? AmountKey : argumentTable.Contains(AlphaKey) ? AlphaKey : null;
        if (alphaKey != null)
        {
            float alpha = FloatArgument(alphaKey);
            for (int i = 0; i < rows; ++i)
                colorValues[i, 1].a = alpha;
        }
    }

    static readonly string[] kChannelKeys = { RKey, GKey, BKey, AKey };

    // Audio tweens drive the table's audio source, else the object's own; without either the
    // tween is refused. Start and end are (volume, pitch).
    bool PrepareAudio()
    {
        vec2Values = new Vector2[3];
        AudioSource source = argumentTable.Contains(AudioSourceKey) ? (AudioSource)Argument(AudioSourceKey) : audio;
        if (source == null)
        {
            Debug.LogError(AudioSourceMissingMessage);
            RemoveAndDestroy();
            applyStep = new TweenApplyFunction(ApplyNothing);
            return false;
        }
        audioSource = source;
        vec2Values[0] = vec2Values[1] = new Vector2(source.volume, source.pitch);
        if (argumentTable.Contains(VolumeKey))
            vec2Values[1].x = FloatArgument(VolumeKey);
        if (argumentTable.Contains(PitchKey))
            vec2Values[1].y = FloatArgument(PitchKey);
        return true;
    }

    // The play-once tween's source: the table's, the object's, else a new one that does not
    // play on awake; it lasts the clip's length at the source's pitch.
    void PrepareAudioPlay()
    {
        AudioSource source = argumentTable.Contains(AudioSourceKey) ? (AudioSource)Argument(AudioSourceKey) : audio;
        if (source == null)
        {
            source = (AudioSource)gameObject.AddComponent(typeof(AudioSource));
            source.playOnAwake = false;
        }
        audioSource = source;
        source.clip = argumentTable.Contains(AudioClipKey) ? (AudioClip)Argument(AudioClipKey) : null;
        if (argumentTable.Contains(PitchKey))
            source.pitch = FloatArgument(PitchKey);
        if (argumentTable.Contains(VolumeKey))
            source.volume = FloatArgument(VolumeKey);
        duration = source.clip.length / source.pitch;
    }

    void PreparePositionTo()
    {
        vec3Values = new Vector3[3];
        vec3Values[0] = vec3Values[1] = useLocalSpace ? ownTransform.localPosition : ownTransform.position;
        if (argumentTable.Contains(PositionKey))
        {
            object target = Argument(PositionKey);
            if (target.GetType() == typeof(Transform))
                vec3Values[1] = ((Transform)target).position;
            else if (target.GetType() == typeof(Vector3))
                vec3Values[1] = (Vector3)target;
        }
        else
            vec3Values[1] = WithComponents(vec3Values[1], false, 1F);
        StoreLookTargetForPath(vec3Values[1]);
        ApplySpeed(Vector3.Distance(vec3Values[0], vec3Values[1]));
    }

    void PreparePositionBy()
    {
        vec3Values = new Vector3[5];
        vec3Values[4] = ownTransform.eulerAngles;
        vec3Values[0] = vec3Values[1] = vec3Values[3] = ownTransform.position;
        if (argumentTable.Contains(AmountKey))
            vec3Values[1] += (Vector3)Argument(AmountKey);
        else
            vec3Values[1] = WithComponents(vec3Values[1], true, 1F);
        StoreLookTargetForPath(vec3Values[1]);
        ApplySpeed(Vector3.Distance(vec3Values[0], vec3Values[1]));
    }

    void PrepareMoveAlongPath()
    {
        object given = Argument(PathKey);
        Vector3[] points;
        if (given.GetType() == typeof(Vector3[]))
            points = (Vector3[])((Vector3[])given).Clone();
        else
        {
            Transform[] transforms = (Transform[])given;
            points = new Vector3[transforms.Length];
            for (int i = 0; i < transforms.Length; ++i)
                points[i] = transforms[i].position;
        }
        // A path needs two points; with fewer the tween is refused, and the origin stands in
        // for a path of none.
        if (points.Length < 2)
        {
            Debug.LogError(PathTooShortMessage);
            RemoveAndDestroy();
            if (points.Length == 0)
                points = new Vector3[] { Vector3.zero };
        }

        bool travel = ownTransform.position != points[0] &&
                      !(argumentTable.Contains(MoveToPathKey) && !(bool)Argument(MoveToPathKey));
        int first = travel ? 2 : 1;
        vec3Values = new Vector3[points.Length + first + 1];
        if (travel)
            vec3Values[1] = ownTransform.position;
        for (int i = 0; i < points.Length; ++i)
            vec3Values[first + i] = points[i];
        int last = vec3Values.Length - 1;
        // With a single point (refused above) there is no neighbour to continue from.
        if (last >= 3)
        {
            vec3Values[0] = vec3Values[1] + (vec3Values[1] - vec3Values[2]);
            vec3Values[last] = vec3Values[last - 1] + (vec3Values[last - 1] - vec3Values[last - 2]);
            if (vec3Values[1] == vec3Values[last - 1])
            {
                vec3Values[0] = vec3Values[last - 2];
                vec3Values[last] = vec3Values[2];
            }
        }
        else
            vec3Values[0] = vec3Values[last] = vec3Values[1];
        spline = new TweenPath(vec3Values);
        if (argumentTable.Contains(SpeedKey))
            ApplySpeed(MeasurePath(vec3Values));
    }

    void PrepareScaleTo()
    {
        vec3Values = new Vector3[3];
        vec3Values[0] = vec3Values[1] = ownTransform.localScale;
        if (argumentTable.Contains(ScaleKey))
        {
            object target = Argument(ScaleKey);
            if (target.GetType() == typeof(Transform))
                vec3Values[1] = ((Transform)target).localScale;
            else if (target.GetType() == typeof(Vector3))
                vec3Values[1] = (Vector3)target;
        }
        else
            vec3Values[1] = WithComponents(vec3Values[1], false, 1F);
        ApplySpeed(Vector3.Distance(vec3Values[0], vec3Values[1]));
    }

    void PrepareScaleBy()
    {
        vec3Values = new Vector3[3];
        vec3Values[0] = vec3Values[1] = ownTransform.localScale;
        if (argumentTable.Contains(AmountKey))
            vec3Values[1] = Vector3.Scale(vec3Values[1], (Vector3)Argument(AmountKey));
        else
            vec3Values[1] = WithComponentFactors(vec3Values[1]);
        ApplySpeed(Vector3.Distance(vec3Values[0], vec3Values[1]));
    }

    void PrepareScaleAdd()
    {
        vec3Values = new Vector3[3];
        vec3Values[0] = vec3Values[1] = ownTransform.localScale;
        if (argumentTable.Contains(AmountKey))
            vec3Values[1] += (Vector3)Argument(AmountKey);
        else
            vec3Values[1] = WithComponents(vec3Values[1], true, 1F);
        ApplySpeed(Vector3.Distance(vec3Values[0], vec3Values[1]));
    }

    void PrepareRotationTo()
    {
        vec3Values = new Vector3[3];
        vec3Values[0] = vec3Values[1] = useLocalSpace ? ownTransform.localEulerAngles : ownTransform.eulerAngles;
        if (argumentTable.Contains(RotationKey))
        {
            object target = Argument(RotationKey);
            if (target.GetType() == typeof(Transform))
                vec3Values[1] = ((Transform)target).eulerAngles;
            else if (target.GetType() == typeof(Vector3))
                vec3Values[1] = (Vector3)target;
        }
        else
            vec3Values[1] = WithComponents(vec3Values[1], false, 1F);
        vec3Values[1] = ShortTurn(vec3Values[0], vec3Values[1]);
        ApplySpeed(Vector3.Distance(vec3Values[0], vec3Values[1]));
    }

    void PrepareRotationAdd()
    {
        PrepareRotationRelative(1F);
    }

    // By counts whole turns: an amount of 0.5 is half a turn.
    void PrepareRotationBy()
    {
        PrepareRotationRelative(360F);
    }

    void PrepareRotationRelative(float degreesPerUnit)
    {
        vec3Values = new Vector3[4];
        vec3Values[0] = vec3Values[1] = vec3Values[3] = ownTransform.eulerAngles;
        if (argumentTable.Contains(AmountKey))
            vec3Values[1] += degreesPerUnit * (Vector3)Argument(AmountKey);
        else
            vec3Values[1] = WithComponents(vec3Values[1], true, degreesPerUnit);
        ApplySpeed(Vector3.Distance(vec3Values[0], vec3Values[1]));
    }

    void PrepareLook()
    {
        vec3Values = new Vector3[3];
        vec3Values[0] = ownTransform.eulerAngles;
        if (argumentTable.Contains(LookTargetKey))
            TurnTowardLookTarget(ownTransform, argumentTable);
        else
        {
            Debug.LogError(LookTargetMissingMessage);
            RemoveAndDestroy();
        }
        vec3Values[1] = ownTransform.eulerAngles;
        ownTransform.eulerAngles = vec3Values[0];
        if (argumentTable.Contains(AxisKey))
        {
            string axis = (string)Argument(AxisKey);
            Vector3 end = vec3Values[1];
            if (axis == XKey)
                vec3Values[1] = new Vector3(end.x, vec3Values[0].y, vec3Values[0].z);
            else if (axis == YKey)
                vec3Values[1] = new Vector3(vec3Values[0].x, end.y, vec3Values[0].z);
            else if (axis == ZKey)
                vec3Values[1] = new Vector3(vec3Values[0].x, vec3Values[0].y, end.z);
        }
        vec3Values[1] = ShortTurn(vec3Values[0], vec3Values[1]);
        ApplySpeed(Vector3.Distance(vec3Values[0], vec3Values[1]));
    }

    // Turns the transform to face the table's look target, a transform or a point, with the
    // table's up vector or the default one; another type (or a destroyed transform) turns
    // nothing.
    static void TurnTowardLookTarget(Transform turned, System.Collections.Hashtable table)
    {
        object target = table[LookTargetKey];
        Vector3 up = table.Contains(UpKey) ? (Vector3)table[UpKey] : TweenDefaults.DefaultUp;
        if (target == null)
            return;
        if (target.GetType() == typeof(Transform))
        {
            Transform aim = (Transform)target;
            if (aim != null)
                turned.LookAt(aim, up);
        }
        else if (target.GetType() == typeof(Vector3))
            turned.LookAt((Vector3)target, up);
    }

    // The amount of a shake or punch: AmountKey, else single components from zero.
    Vector3 ShakeAmount()
    {
        if (argumentTable.Contains(AmountKey))
            return (Vector3)Argument(AmountKey);
        return WithComponents(Vector3.zero, false, 1F);
    }

    void PreparePositionShake()
    {
        vec3Values = new Vector3[4];
        vec3Values[0] = ownTransform.position;
        vec3Values[3] = ownTransform.eulerAngles;
        vec3Values[1] = ShakeAmount();
    }

    void PrepareScaleShake()
    {
        vec3Values = new Vector3[3];
        vec3Values[0] = ownTransform.localScale;
        vec3Values[1] = ShakeAmount();
    }

    void PrepareRotationShake()
    {
        vec3Values = new Vector3[3];
        vec3Values[0] = ownTransform.eulerAngles;
        vec3Values[1] = ShakeAmount();
    }

    void PreparePositionPunch()
    {
        vec3Values = new Vector3[5];
        vec3Values[0] = ownTransform.position;
        vec3Values[4] = ownTransform.eulerAngles;
        vec3Values[1] = ShakeAmount();
    }

    void PrepareRotationPunch()
    {
        vec3Values = new Vector3[4];
        vec3Values[0] = ownTransform.eulerAngles;
        vec3Values[1] = ShakeAmount();
    }

    void PrepareScalePunch()
    {
        vec3Values = new Vector3[3];
        vec3Values[0] = ownTransform.localScale;
        vec3Values[1] = ShakeAmount();
    }
}
