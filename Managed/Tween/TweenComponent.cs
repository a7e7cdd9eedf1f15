using System.Collections;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using TolvuEngine;

// The tween tests and benchmarks reach the component's state without making it part of the
// scripts' surface.
[assembly: InternalsVisibleTo("TweenTests")]
[assembly: InternalsVisibleTo("TweenBench")]

// What happens after a pass of a tween.
public enum LoopMode
{
    None = 0,
    Restart = 1,
    PingPong = 2
}

// The material colour property a colour tween writes, by its property name.
public enum MaterialColorName
{
    _Color = 0,
    _SpecColor = 1,
    _Emission = 2,
    _ReflectColor = 3,
    _TintColor = 4
}

// The per-kind step of a running tween, bound to its component.
public delegate void TweenApplyFunction();

// One running tween: a behaviour on the object it animates, described by an argument table
// that it shares with the registry. Fields start zero; the table fills them on loading.
public partial class TweenComponent : MonoBehaviour
{
    // The table of every launched tween not yet removed, newest first.
    internal static NewestFirstList registry = new NewestFirstList();
    // The screen-fade overlay, once made.
    internal static GameObject screenFadeOverlay;

    internal string tweenId;
    internal string tweenKind;
    internal string tweenMode;
    internal string tweenName;
    internal Hashtable argumentTable;
    internal EasingFunction easing;
    internal TweenApplyFunction applyStep;
    internal AudioSource audioSource;

    // Start, end, current and further slots of the values the kinds animate.
    internal Vector3[] vec3Values;
    internal Vector2[] vec2Values;
    // Row i is the i-th colour target; columns start, end, current.
    internal Color[,] colorValues;
    internal float[] floatValues;
    internal Rect[] rectValues;
    internal TweenPath spline;

    internal EaseType easeType;
    internal float duration;
    internal float delay;
    internal LoopMode loopMode;
    internal bool running;
    internal bool paused;
    internal float elapsed;
    internal float progress;
    internal float delayStartTime;
    internal bool useLocalSpace;
    internal bool restarting;
    internal bool backwards;
    internal bool resumePending;
    // The delay the table gives every pass; a pause shortens only the wait it interrupts.
    internal float passDelay;
    // Paused while waiting: the resumption waits out the rest, however little is left.
    internal bool waitOnResume;
    internal bool physicsDriven;
    internal Space moveSpace;
    internal Vector3 stepStart;
    internal Vector3 stepEnd;
    internal MaterialColorName materialColorName;
    internal float realTimeMark;
    internal bool realTimeMode;
    // The object's transform, taken once: the steps use it every frame.
    internal Transform ownTransform;
}
