using TolvuEngine;

// The set-up: the tween's kind and mode choose one preparation, which fills the start and end
// values, and the step that applies them each frame. Kinds and modes match exactly.
public partial class TweenComponent
{
    internal void SetUpTween()
    {
        // An unset easing (an ease type outside the functions) eases linearly.
        if (easing == null)
            easing = new EasingFunction(Linear);
        try
        {
            SetUpByKind();
        }
        catch (NullArgument)
        {
            // Reported, and the tween removed, where the value was read.
        }
    }

    void SetUpByKind()
    {
        switch (tweenKind)
        {
            case AudioPlayKind:
                PrepareAudioPlay();
                applyStep = new TweenApplyFunction(ApplyAudioPlay);
                return;
            case ValueKind:
                switch (tweenMode)
                {
                    case FloatSubKind: PrepareFloat(); applyStep = new TweenApplyFunction(ApplyFloat); return;
                    case Vector2SubKind: PrepareVector2(); applyStep = new TweenApplyFunction(ApplyVector2); return;
                    case Vector3SubKind: PrepareVector3(); applyStep = new TweenApplyFunction(ApplyVector3); return;
                    case ColorSubKind: PrepareColorValue(); applyStep = new TweenApplyFunction(ApplyColorValue); return;
                    case RectSubKind: PrepareRect(); applyStep = new TweenApplyFunction(ApplyRect); return;
                }
                return;
            case ColorKind:
                if (tweenMode == ToSubKind)
                {
                    PrepareColor();
                    applyStep = new TweenApplyFunction(ApplyColor);
                }
                return;
            case AudioKind:
                if (tweenMode == ToSubKind && PrepareAudio())
                    applyStep = new TweenApplyFunction(ApplyAudio);
                return;
            case MoveKind:
                switch (tweenMode)
                {
                    case ToSubKind:
                        if (argumentTable.Contains(PathKey))
                        {
                            PrepareMoveAlongPath();
                            applyStep = new TweenApplyFunction(ApplyMoveAlongPath);
                        }
                        else
                        {
                            PreparePositionTo();
                            applyStep = new TweenApplyFunction(ApplyPositionTo);
                        }
                        return;
                    case BySubKind:
                    case AddSubKind:
                        PreparePositionBy();
                        applyStep = new TweenApplyFunction(ApplyPositionBy);
                        return;
                }
                return;
            case ScaleKind:
                switch (tweenMode)
                {
                    case ToSubKind: PrepareScaleTo(); applyStep = new TweenApplyFunction(ApplyScale); return;
                    case BySubKind: PrepareScaleBy(); applyStep = new TweenApplyFunction(ApplyScale); return;
                    case AddSubKind: PrepareScaleAdd(); applyStep = new TweenApplyFunction(ApplyScale); return;
                }
                return;
            case RotateKind:
                switch (tweenMode)
                {
                    case ToSubKind: PrepareRotationTo(); applyStep = new TweenApplyFunction(ApplyRotationTo); return;
                    case AddSubKind: PrepareRotationAdd(); applyStep = new TweenApplyFunction(ApplyRotationBy); return;
                    case BySubKind: PrepareRotationBy(); applyStep = new TweenApplyFunction(ApplyRotationBy); return;
                }
                return;
            case ShakeKind:
                switch (tweenMode)
                {
                    case PositionSubKind: PreparePositionShake(); applyStep = new TweenApplyFunction(ApplyPositionShake); return;
                    case ScaleSubKind: PrepareScaleShake(); applyStep = new TweenApplyFunction(ApplyScaleShake); return;
                    case RotationSubKind: PrepareRotationShake(); applyStep = new TweenApplyFunction(ApplyRotationShake); return;
                }
                return;
            case PunchKind:
                switch (tweenMode)
                {
                    case PositionSubKind: PreparePositionPunch(); applyStep = new TweenApplyFunction(ApplyPositionPunch); return;
                    case RotationSubKind: PrepareRotationPunch(); applyStep = new TweenApplyFunction(ApplyRotationPunch); return;
                    case ScaleSubKind: PrepareScalePunch(); applyStep = new TweenApplyFunction(ApplyScalePunch); return;
                }
                return;
            case LookKind:
                if (tweenMode == ToSubKind)
                {
                    PrepareLook();
                    applyStep = new TweenApplyFunction(ApplyLook);
                }
                return;
        }
    }

    // A tween whose target's scripting members are not built yet is refused, never run as if it
    // worked.
    void RefuseUnbuiltKind(string message)
    {
        Debug.LogError(message);
        RemoveAndDestroy();
        applyStep = new TweenApplyFunction(ApplyNothing);
    }

    void ApplyNothing()
    {
    }
}
