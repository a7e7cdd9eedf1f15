using System.Collections;
using TolvuEngine;

// The public launches: one static operation per kind and form, each in a short form (target,
// values, duration) that packs a table and a table form that normalises the caller's table,
// does what must happen at the call (a "from" form shows its start value at once, colour forms
// reach the children), writes the kind and mode and hands the table to RegisterAndAttach.
public partial class TweenComponent
{
    // Launches an empty relative move, which gives the object a tween component at once.
    public static void PrimeTarget(GameObject target)
    {
        PositionTweenBy(target, Vector3.zero, 0F);
    }

    // ---- the common frame

    static void DefaultEase(Hashtable args, EaseType easeType)
    {
        if (!args.Contains(EaseTypeKey))
            args[EaseTypeKey] = easeType;
    }

    static void Launch(GameObject target, Hashtable args, string kind, string mode)
    {
        args[KindKey] = kind;
        args[ModeKey] = mode;
        RegisterAndAttach(target, args);
    }

    // The whole hierarchy below the target, each child with its own copy of the table marked
    // as coming from a parent (so it sends no messages), launched before the target itself.
    delegate void TableLaunch(GameObject target, Hashtable args);

    static void LaunchOnChildren(GameObject target, Hashtable args, TableLaunch launch)
    {
        if (args.Contains(IncludeChildrenKey) && !(bool)args[IncludeChildrenKey])
            return;
        Transform own = target.transform;
        int count = own.childCount;
        for (int i = 0; i < count; ++i)
        {
            Hashtable copy = (Hashtable)args.Clone();
            copy[FromParentKey] = true;
            launch(own.GetChild(i).gameObject, copy);
        }
    }

    static bool IsTransform(object value) { return value != null && value.GetType() == typeof(Transform); }
    static bool IsVector3(object value) { return value != null && value.GetType() == typeof(Vector3); }

    static bool LocalFlag(Hashtable args)
    {
        return args.Contains(LocalSpaceKey) ? (bool)args[LocalSpaceKey] : TweenDefaults.DefaultLocalSpace;
    }

    // The value a "from" form shows at once: a transform's quantity, a vector, else the found
    // value with the component keys replacing single components.
    delegate Vector3 TransformQuantity(Transform transform);

    static Vector3 ShownValue(Hashtable args, string key, Vector3 found, TransformQuantity quantity)
    {
        if (args.Contains(key))
        {
            object value = args[key];
            if (IsTransform(value))
                return quantity((Transform)value);
            if (IsVector3(value))
                return (Vector3)value;
            return found;
        }
        Vector3 shown = found;
        if (args.Contains(XKey))
            shown.x = (float)args[XKey];
        if (args.Contains(YKey))
            shown.y = (float)args[YKey];
        if (args.Contains(ZKey))
            shown.z = (float)args[ZKey];
        return shown;
    }

    static Vector3 WorldPosition(Transform transform) { return transform.position; }
    static Vector3 WorldAngles(Transform transform) { return transform.eulerAngles; }
    static Vector3 LocalScale(Transform transform) { return transform.localScale; }

    // ---- screen fades: colour tweens of the overlay

    public static void ScreenFadeFrom(float amount, float time)
    {
        if (!screenFadeOverlay)
        {
            Debug.LogError(ScreenFadeMissingMessage);
            return;
        }
        ScreenFadeFrom(BuildArgumentTable(AmountKey, amount, TimeKey, time));
    }

    public static void ScreenFadeFrom(Hashtable args)
    {
        if (screenFadeOverlay)
            ColorTweenFrom(screenFadeOverlay, args);
        else
            Debug.LogError(ScreenFadeMissingMessage);
    }

    public static void ScreenFadeTo(float amount, float time)
    {
        if (!screenFadeOverlay)
        {
            Debug.LogError(ScreenFadeMissingMessage);
            return;
        }
        ScreenFadeTo(BuildArgumentTable(AmountKey, amount, TimeKey, time));
    }

    public static void ScreenFadeTo(Hashtable args)
    {
        if (screenFadeOverlay)
            ColorTweenTo(screenFadeOverlay, args);
        else
            Debug.LogError(ScreenFadeMissingMessage);
    }

    // ---- free values

    // A tween of a free value handed to the update message each step; its mode follows the
    // type of the from value.
    public static void ValueTween(GameObject target, Hashtable args)
    {
        args = NormalizeArguments(args);
        if (!args.Contains(UpdateMessageKey) || !args.Contains(FromKey) || !args.Contains(ToKey))
        {
            Debug.LogError(ValueArgumentsMissingMessage);
            return;
        }
        args[KindKey] = ValueKind;
        object from = args[FromKey];
        System.Type type = from != null ? from.GetType() : null;
        string mode;
        if (type == typeof(Vector2))
            mode = Vector2SubKind;
        else if (type == typeof(Vector3))
            mode = Vector3SubKind;
        else if (type == typeof(Rect))
            mode = RectSubKind;
        else if (type == typeof(float))
            mode = FloatSubKind;
        else if (type == typeof(Color))
            mode = ColorSubKind;
        else
        {
            Debug.LogError(ValueTypeUnsupportedMessage);
            return;
        }
        args[ModeKey] = mode;
        DefaultEase(args, EaseType.Linear);
        RegisterAndAttach(target, args);
    }

    // ---- colour and alpha

    public static void AlphaTweenFrom(GameObject target, float alpha, float time)
    {
        AlphaTweenFrom(target, BuildArgumentTable(AlphaKey, alpha, TimeKey, time));
    }

    public static void AlphaTweenFrom(GameObject target, Hashtable args)
    {
        ColorTweenFrom(target, args);
    }

    public static void AlphaTweenTo(GameObject target, float alpha, float time)
    {
        AlphaTweenTo(target, BuildArgumentTable(AlphaKey, alpha, TimeKey, time));
    }

    public static void AlphaTweenTo(GameObject target, Hashtable args)
    {
        ColorTweenTo(target, args);
    }

    public static void ColorTweenFrom(GameObject target, Color color, float time)
    {
        ColorTweenFrom(target, BuildArgumentTable(ColorKey, color, TimeKey, time));
    }

    // Shows the given colour at once and tweens back to the colour the object showed.
    public static void ColorTweenFrom(GameObject target, Hashtable args)
    {
        args = NormalizeArguments(args);
        LaunchOnChildren(target, args, ColorTweenFrom);
        DefaultEase(args, EaseType.Linear);
        ColorTarget shownOn = FindColorTarget(target);
        Color found = ReadShownColor(target, shownOn);
        Color shown;
        if (args.Contains(ColorKey))
            shown = (Color)args[ColorKey];
        else
        {
            shown = found;
            for (int channel = 0; channel < 4; ++channel)
                if (args.Contains(kChannelKeys[channel]))
                    shown[channel] = (float)args[kChannelKeys[channel]];
        }
        if (args.Contains(AmountKey))
        {
            shown.a = (float)args[AmountKey];
            args.Remove(AmountKey);
        }
        else if (args.Contains(AlphaKey))
        {
            shown.a = (float)args[AlphaKey];
            args.Remove(AlphaKey);
        }
        WriteShownColor(target, shownOn, shown);
        args[ColorKey] = found;
        Launch(target, args, ColorKind, ToSubKind);
    }

    public static void ColorTweenTo(GameObject target, Color color, float time)
    {
        ColorTweenTo(target, BuildArgumentTable(ColorKey, color, TimeKey, time));
    }

    public static void ColorTweenTo(GameObject target, Hashtable args)
    {
        args = NormalizeArguments(args);
        LaunchOnChildren(target, args, ColorTweenTo);
        DefaultEase(args, EaseType.Linear);
        Launch(target, args, ColorKind, ToSubKind);
    }

    // ---- audio

    public static void AudioTweenFrom(GameObject target, float volume, float pitch, float time)
    {
        AudioTweenFrom(target, BuildArgumentTable(VolumeKey, volume, PitchKey, pitch, TimeKey, time));
    }

    // Sets the given volume and pitch at once and tweens back to the source's own.
    public static void AudioTweenFrom(GameObject target, Hashtable args)
    {
        args = NormalizeArguments(args);
        AudioSource source = args.Contains(AudioSourceKey) ? (AudioSource)args[AudioSourceKey] : target.audio;
        if (source == null)
        {
            Debug.LogError(AudioFromSourceMissingMessage);
            return;
        }
        float volume = source.volume, pitch = source.pitch;
        source.volume = args.Contains(VolumeKey) ? (float)args[VolumeKey] : volume;
        source.pitch = args.Contains(PitchKey) ? (float)args[PitchKey] : pitch;
        args[VolumeKey] = volume;
        args[PitchKey] = pitch;
        DefaultEase(args, EaseType.Linear);
        Launch(target, args, AudioKind, ToSubKind);
    }

    public static void AudioTweenTo(GameObject target, float volume, float pitch, float time)
    {
        AudioTweenTo(target, BuildArgumentTable(VolumeKey, volume, PitchKey, pitch, TimeKey, time));
    }

    public static void AudioTweenTo(GameObject target, Hashtable args)
    {
        args = NormalizeArguments(args);
        DefaultEase(args, EaseType.Linear);
        Launch(target, args, AudioKind, ToSubKind);
    }

    // The short form's float is the delay; the duration comes from the clip.
    public static void AudioPlay(GameObject target, AudioClip clip, float delay)
    {
        AudioPlay(target, BuildArgumentTable(AudioClipKey, clip, DelayKey, delay));
    }

    // Writes the kind only: a mode the caller gave stays.
    public static void AudioPlay(GameObject target, Hashtable args)
    {
        args = NormalizeArguments(args);
        DefaultEase(args, EaseType.Linear);
        args[KindKey] = AudioPlayKind;
        RegisterAndAttach(target, args);
    }

    // ---- look

    public static void LookTweenFrom(GameObject target, Vector3 lookTarget, float time)
    {
        LookTweenFrom(target, BuildArgumentTable(LookTargetKey, lookTarget, TimeKey, time));
    }

    // Faces the look target at once (on one axis with AxisKey) and turns back to the angles the
    // object had. Without a look target there is nothing to face: reported, nothing launched.
    public static void LookTweenFrom(GameObject target, Hashtable args)
    {
        args = NormalizeArguments(args);
        if (!args.Contains(LookTargetKey))
        {
            Debug.LogError(LookTargetMissingMessage);
            return;
        }
        Transform turned = target.transform;
        Vector3 remembered = turned.eulerAngles;
        TurnTowardLookTarget(turned, args);
        if (args.Contains(AxisKey))
        {
            object index = AxisIndex((string)args[AxisKey]);
            if (index != null)
            {
                Vector3 kept = remembered;
                kept[(int)index] = turned.eulerAngles[(int)index];
                turned.eulerAngles = kept;
            }
        }
        args[RotationKey] = remembered;
        Launch(target, args, RotateKind, ToSubKind);
    }

    public static void LookTweenTo(GameObject target, Vector3 lookTarget, float time)
    {
        LookTweenTo(target, BuildArgumentTable(LookTargetKey, lookTarget, TimeKey, time));
    }

    public static void LookTweenTo(GameObject target, Hashtable args)
    {
        args = NormalizeArguments(args);
        if (args.Contains(LookTargetKey) && IsTransform(args[LookTargetKey]))
        {
            Transform aim = (Transform)args[LookTargetKey];
            args[PositionKey] = aim.position;
            args[RotationKey] = aim.eulerAngles;
        }
        Launch(target, args, LookKind, ToSubKind);
    }

    // ---- position, scale and rotation

    // A transform under the form's own key gives all three: its world position, world angles
    // and local scale.
    static void TakeTransformTarget(Hashtable args, string key)
    {
        if (!args.Contains(key) || !IsTransform(args[key]))
            return;
        Transform source = (Transform)args[key];
        args[PositionKey] = source.position;
        args[RotationKey] = source.eulerAngles;
        args[ScaleKey] = source.localScale;
    }

    // The game's scripts launch their moves by this form, so it skips what changes nothing:
    // the table it packs has lower-case keys and floats already, which normalising would only
    // copy, and its position is no transform. The table is made with room for the entries
    // the launch adds (kind, mode, id and target), so that it never grows; and as it is new,
    // the launch's checks for an id and a target of the caller's are known to find none.
    public static void PositionTweenTo(GameObject target, Vector3 position, float time)
    {
        Hashtable args = NewArgumentTable(6);
        args.Add(PositionKey, position);
        args.Add(TimeKey, time);
        args.Add(KindKey, MoveKind);
        args.Add(ModeKey, ToSubKind);
        args.Add(IdKey, MakeRandomId());
        args.Add(TargetObjectKey, target);
        RegisterCompletedAndAttach(target, args);
    }

    public static void PositionTweenTo(GameObject target, Hashtable args)
    {
        args = NormalizeArguments(args);
        TakeTransformTarget(args, PositionKey);
        Launch(target, args, MoveKind, ToSubKind);
    }

    public static void PositionTweenFrom(GameObject target, Vector3 position, float time)
    {
        PositionTweenFrom(target, BuildArgumentTable(PositionKey, position, TimeKey, time));
    }

    // Puts the object where the table says at once and moves it back to where it stood; a path
    // gains the object's position as its last point and the object starts on its first.
    public static void PositionTweenFrom(GameObject target, Hashtable args)
    {
        args = NormalizeArguments(args);
        bool local = LocalFlag(args);
        Transform moved = target.transform;
        if (args.Contains(PathKey))
        {
            object given = args[PathKey];
            Vector3[] points;
            if (given != null && given.GetType() == typeof(Vector3[]))
                points = (Vector3[])((Vector3[])given).Clone();
            else
            {
                Transform[] transforms = (Transform[])given;
                points = new Vector3[transforms.Length];
                for (int i = 0; i < transforms.Length; ++i)
                    points[i] = transforms[i].position;
            }
            // An empty path has no last point to compare: it gains the position like any other.
            if (points.Length == 0 || points[points.Length - 1] != moved.position)
            {
                Vector3[] longer = new Vector3[points.Length + 1];
                points.CopyTo(longer, 0);
                longer[points.Length] = local ? moved.localPosition : moved.position;
                points = longer;
            }
            if (local)
                moved.localPosition = points[0];
            else
                moved.position = points[0];
            args[PathKey] = points;
        }
        else
        {
            Vector3 found = local ? moved.localPosition : moved.position;
            Vector3 shown = ShownValue(args, PositionKey, found, WorldPosition);
            if (local)
                moved.localPosition = shown;
            else
                moved.position = shown;
            args[PositionKey] = found;
        }
        Launch(target, args, MoveKind, ToSubKind);
    }

    public static void PositionTweenAdd(GameObject target, Vector3 amount, float time)
    {
        PositionTweenAdd(target, BuildArgumentTable(AmountKey, amount, TimeKey, time));
    }

    public static void PositionTweenAdd(GameObject target, Hashtable args)
    {
        Launch(target, NormalizeArguments(args), MoveKind, AddSubKind);
    }

    public static void PositionTweenBy(GameObject target, Vector3 amount, float time)
    {
        PositionTweenBy(target, BuildArgumentTable(AmountKey, amount, TimeKey, time));
    }

    public static void PositionTweenBy(GameObject target, Hashtable args)
    {
        Launch(target, NormalizeArguments(args), MoveKind, BySubKind);
    }

    public static void ScaleTweenTo(GameObject target, Vector3 scale, float time)
    {
        ScaleTweenTo(target, BuildArgumentTable(ScaleKey, scale, TimeKey, time));
    }

    public static void ScaleTweenTo(GameObject target, Hashtable args)
    {
        args = NormalizeArguments(args);
        TakeTransformTarget(args, ScaleKey);
        Launch(target, args, ScaleKind, ToSubKind);
    }

    public static void ScaleTweenFrom(GameObject target, Vector3 scale, float time)
    {
        ScaleTweenFrom(target, BuildArgumentTable(ScaleKey, scale, TimeKey, time));
    }

    public static void ScaleTweenFrom(GameObject target, Hashtable args)
    {
        args = NormalizeArguments(args);
        Transform scaled = target.transform;
        Vector3 found = scaled.localScale;
        scaled.localScale = ShownValue(args, ScaleKey, found, LocalScale);
        args[ScaleKey] = found;
        Launch(target, args, ScaleKind, ToSubKind);
    }

    public static void ScaleTweenAdd(GameObject target, Vector3 amount, float time)
    {
        ScaleTweenAdd(target, BuildArgumentTable(AmountKey, amount, TimeKey, time));
    }

    public static void ScaleTweenAdd(GameObject target, Hashtable args)
    {
        Launch(target, NormalizeArguments(args), ScaleKind, AddSubKind);
    }

    public static void ScaleTweenBy(GameObject target, Vector3 amount, float time)
    {
        ScaleTweenBy(target, BuildArgumentTable(AmountKey, amount, TimeKey, time));
    }

    public static void ScaleTweenBy(GameObject target, Hashtable args)
    {
        Launch(target, NormalizeArguments(args), ScaleKind, BySubKind);
    }

    public static void RotationTweenTo(GameObject target, Vector3 rotation, float time)
    {
        RotationTweenTo(target, BuildArgumentTable(RotationKey, rotation, TimeKey, time));
    }

    public static void RotationTweenTo(GameObject target, Hashtable args)
    {
        args = NormalizeArguments(args);
        TakeTransformTarget(args, RotationKey);
        Launch(target, args, RotateKind, ToSubKind);
    }

    public static void RotationTweenFrom(GameObject target, Vector3 rotation, float time)
    {
        RotationTweenFrom(target, BuildArgumentTable(RotationKey, rotation, TimeKey, time));
    }

    public static void RotationTweenFrom(GameObject target, Hashtable args)
    {
        args = NormalizeArguments(args);
        bool local = LocalFlag(args);
        Transform turned = target.transform;
        Vector3 found = local ? turned.localEulerAngles : turned.eulerAngles;
        Vector3 shown = ShownValue(args, RotationKey, found, WorldAngles);
        if (local)
            turned.localEulerAngles = shown;
        else
            turned.eulerAngles = shown;
        args[RotationKey] = found;
        Launch(target, args, RotateKind, ToSubKind);
    }

    public static void RotationTweenAdd(GameObject target, Vector3 amount, float time)
    {
        RotationTweenAdd(target, BuildArgumentTable(AmountKey, amount, TimeKey, time));
    }

    public static void RotationTweenAdd(GameObject target, Hashtable args)
    {
        Launch(target, NormalizeArguments(args), RotateKind, AddSubKind);
    }

    public static void RotationTweenBy(GameObject target, Vector3 amount, float time)
    {
        RotationTweenBy(target, BuildArgumentTable(AmountKey, amount, TimeKey, time));
    }

    public static void RotationTweenBy(GameObject target, Hashtable args)
    {
        Launch(target, NormalizeArguments(args), RotateKind, BySubKind);
    }

    // ---- shakes and punches (punches always ease by the punch curve)

    public static void PositionShake(GameObject target, Vector3 amount, float time)
    {
        PositionShake(target, BuildArgumentTable(AmountKey, amount, TimeKey, time));
    }

    public static void PositionShake(GameObject target, Hashtable args)
    {
        Launch(target, NormalizeArguments(args), ShakeKind, PositionSubKind);
    }

    public static void ScaleShake(GameObject target, Vector3 amount, float time)
    {
        ScaleShake(target, BuildArgumentTable(AmountKey, amount, TimeKey, time));
    }

    public static void ScaleShake(GameObject target, Hashtable args)
    {
        Launch(target, NormalizeArguments(args), ShakeKind, ScaleSubKind);
    }

    public static void RotationShake(GameObject target, Vector3 amount, float time)
    {
        RotationShake(target, BuildArgumentTable(AmountKey, amount, TimeKey, time));
    }

    public static void RotationShake(GameObject target, Hashtable args)
    {
        Launch(target, NormalizeArguments(args), ShakeKind, RotationSubKind);
    }

    static void LaunchPunch(GameObject target, Hashtable args, string mode)
    {
        args = NormalizeArguments(args);
        args[EaseTypeKey] = EaseType.Punch;
        Launch(target, args, PunchKind, mode);
    }

    public static void PositionPunch(GameObject target, Vector3 amount, float time)
    {
        PositionPunch(target, BuildArgumentTable(AmountKey, amount, TimeKey, time));
    }

    public static void PositionPunch(GameObject target, Hashtable args)
    {
        LaunchPunch(target, args, PositionSubKind);
    }

    public static void RotationPunch(GameObject target, Vector3 amount, float time)
    {
        RotationPunch(target, BuildArgumentTable(AmountKey, amount, TimeKey, time));
    }

    public static void RotationPunch(GameObject target, Hashtable args)
    {
        LaunchPunch(target, args, RotationSubKind);
    }

    public static void ScalePunch(GameObject target, Vector3 amount, float time)
    {
        ScalePunch(target, BuildArgumentTable(AmountKey, amount, TimeKey, time));
    }

    public static void ScalePunch(GameObject target, Hashtable args)
    {
        LaunchPunch(target, args, ScaleSubKind);
    }
}
