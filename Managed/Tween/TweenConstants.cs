// The fixed texts of the tween library: argument keys, kind and mode names, draw methods and
// logged messages. Keys are lower case, since normalisation lower-cases the caller's keys and
// every lookup is exact. Some kinds, modes and keys share a text on purpose (noted below).
public partial class TweenComponent
{
    // Keys the life cycle reads.
    public const string IdKey = "id";
    public const string TargetObjectKey = "target";
    public const string KindKey = "kind";
    public const string ModeKey = "mode";
    public const string NameKey = "name";
    public const string TimeKey = "time";
    public const string DelayKey = "delay";
    public const string MaterialColorNameKey = "materialcolor";
    public const string LoopModeKey = "loopmode";
    public const string EaseTypeKey = "easetype";
    public const string MoveSpaceKey = "space";
    public const string LocalSpaceKey = "local";
    public const string RealTimeKey = "realtime";
    public const string StartMessageKey = "onstart";
    public const string UpdateMessageKey = "onupdate";
    public const string CompleteMessageKey = "oncomplete";
    // A message's receiver is stored under the message key followed by TargetObjectKey, its
    // parameter under the message key followed by ParameterSuffix.
    public const string ParameterSuffix = "params";
    public const string UpdateParameterKey = UpdateMessageKey + ParameterSuffix;
    public const string FromParentKey = "fromparent";
    public const string LookTargetKey = "looktarget";
    public const string OrientToPathKey = "orienttopath";
    public const string LookAheadKey = "lookahead";

    // Keys of the kinds.
    public const string FromKey = "from";
    public const string ToKey = "to";
    public const string SpeedKey = "speed";
    public const string ColorKey = "color";
    public const string RKey = "r";
    public const string GKey = "g";
    public const string BKey = "b";
    public const string AKey = "a";
    public const string AmountKey = "amount";
    public const string AlphaKey = "alpha";
    public const string AudioSourceKey = "audiosource";
    public const string VolumeKey = "volume";
    public const string PitchKey = "pitch";
    public const string AudioClipKey = "audioclip";
    public const string UpKey = "up";
    public const string AxisKey = "axis";
    public const string XKey = "x";
    public const string YKey = "y";
    public const string ZKey = "z";
    public const string PathKey = "path";
    public const string MoveToPathKey = "movetopath";
    public const string PositionKey = "position";
    public const string ScaleKey = "scale";
    public const string RotationKey = "rotation";
    public const string IncludeChildrenKey = "includechildren";
    public const string LookSpeedKey = "lookspeed";

    // The kinds.
    public const string ValueKind = "value";
    public const string ColorKind = ColorKey;
    public const string AudioKind = "audio";
    public const string MoveKind = "move";
    public const string ScaleKind = ScaleKey;
    public const string RotateKind = "rotate";
    public const string ShakeKind = "shake";
    public const string PunchKind = "punch";
    public const string LookKind = "look";
    public const string AudioPlayKind = "audioplay";

    // The modes (sub-kinds) of the kinds.
    public const string FloatSubKind = "float";
    public const string Vector2SubKind = "vector2";
    public const string Vector3SubKind = "vector3";
    public const string ColorSubKind = ColorKind;
    public const string RectSubKind = "rect";
    public const string ToSubKind = ToKey;
    public const string BySubKind = "by";
    public const string AddSubKind = "add";
    public const string PositionSubKind = PositionKey;
    public const string ScaleSubKind = ScaleKind;
    public const string RotationSubKind = RotationKey;

    // How the path drawing draws: gizmo lines, or editor handles (not in the player).
    public const string GizmoDrawMethod = "gizmos";
    public const string HandleDrawMethod = "handles";

    // Logged messages.
    public const string OddArgumentCountMessage =
        "Tween arguments must alternate keys and values: an odd number of arguments was given";
    public const string BadMaterialColorNameMessage =
        "Tween material colour name not known: the default material colour is used";
    public const string BadLoopModeMessage = "Tween loop mode not known: the tween does not loop";
    public const string BadEaseTypeMessage = "Tween ease type not known: the default ease type is used";
    public const string BadMoveSpaceMessage = "Tween move space not known: the default move space is used";
    public const string PathTooShortMessage = "A tween path needs at least two points";
    public const string HandleLineUnsupportedMessage = "Tween lines cannot be drawn with handles in the player";
    public const string HandlePathUnsupportedMessage = "Tween paths cannot be drawn with handles in the player";
    public const string GizmosMissingMessage =
        "Tween lines are not drawn: the scripting API has no gizmo lines yet";
    public const string MessageNameNotStringMessage = "A tween message name must be a string: the tween is removed";
    public const string NoApplyStepMessage = "A tween of an unknown kind or mode, or whose set-up failed, is removed";
    public const string NullArgumentMessage = "A tween argument is null: the tween is removed";
    public const string LookTargetMissingMessage = "A look tween needs a look target: the tween is removed";
    public const string DampLookTargetMissingMessage = "A damped look needs a look target: nothing is turned";
    public const string AudioSourceMissingMessage = "An audio tween needs an audio source: the tween is removed";
    public const string ScreenFadeMissingMessage = "A screen fade needs the overlay ScreenFadeCreate makes: nothing is faded";
    public const string ValueArgumentsMissingMessage =
        "A value tween needs an update message and a from and a to value: nothing is launched";
    public const string ValueTypeUnsupportedMessage =
        "A value tween's from value must be a float, Vector2, Vector3, Rect or Color: nothing is launched";
    public const string AudioFromSourceMissingMessage =
        "An audio tween from a volume and pitch needs an audio source: nothing is launched";
    public const string DampAudioSourceMissingMessage = "A damped audio change needs an audio source: nothing is changed";
    public const string DampAlphaMissingMessage = "A damped alpha change needs an alpha: nothing is changed";

    // The screen-fade overlay: its object's name and the screen-space texture component it holds.
    public const string ScreenFadeObjectName = "TweenScreenFade";
    public const string OverlayComponentName = "GUITexture";
}
