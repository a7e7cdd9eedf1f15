using TolvuEngine;

// The per-frame steps: each eases its kind's values at the present progress and writes them to
// the object (or, for value tweens, to the table, for the update message). Steps that ease to
// an end write the exact end when the progress is exactly 1.
public partial class TweenComponent
{
    Vector3 EaseVector3(Vector3 start, Vector3 end)
    {
        return new Vector3(easing(start.x, end.x, progress), easing(start.y, end.y, progress),
                           easing(start.z, end.z, progress));
    }

    Vector2 EaseVector2(Vector2 start, Vector2 end)
    {
        return new Vector2(easing(start.x, end.x, progress), easing(start.y, end.y, progress));
    }

    void ApplyRect()
    {
        Rect start = rectValues[0], end = rectValues[1];
        rectValues[2] = new Rect(easing(start.x, end.x, progress), easing(start.y, end.y, progress),
                                 easing(start.width, end.width, progress), easing(start.height, end.height, progress));
        argumentTable[UpdateParameterKey] = progress == 1F ? rectValues[1] : rectValues[2];
    }

    void ApplyColorValue()
    {
        Color start = colorValues[0, 0], end = colorValues[0, 1];
        colorValues[0, 2] = new Color(easing(start.r, end.r, progress), easing(start.g, end.g, progress),
                                      easing(start.b, end.b, progress), easing(start.a, end.a, progress));
        argumentTable[UpdateParameterKey] = progress == 1F ? colorValues[0, 1] : colorValues[0, 2];
    }

    void ApplyVector3()
    {
        vec3Values[2] = EaseVector3(vec3Values[0], vec3Values[1]);
        argumentTable[UpdateParameterKey] = progress == 1F ? vec3Values[1] : vec3Values[2];
    }

    void ApplyVector2()
    {
        vec2Values[2] = EaseVector2(vec2Values[0], vec2Values[1]);
        argumentTable[UpdateParameterKey] = progress == 1F ? vec2Values[1] : vec2Values[2];
    }

    void ApplyFloat()
    {
        floatValues[2] = easing(floatValues[0], floatValues[1], progress);
        argumentTable[UpdateParameterKey] = progress == 1F ? floatValues[1] : floatValues[2];
    }

    // Every row eases to its current colour; the object's colour target (the first it has now)
    // shows the current colours, or the exact ends at progress 1.
    void ApplyColor()
    {
        int rows = colorValues.GetLength(0);
        for (int i = 0; i < rows; ++i)
        {
            Color start = colorValues[i, 0], end = colorValues[i, 1];
            colorValues[i, 2] = new Color(easing(start.r, end.r, progress), easing(start.g, end.g, progress),
                                          easing(start.b, end.b, progress), easing(start.a, end.a, progress));
        }
        GameObject own = gameObject;
        ColorTarget target = FindColorTarget(own);
        if (target != ColorTarget.None)
            WriteColorRows(own, target, materialColorName, colorValues, progress == 1F ? 1 : 2);
    }

    // Position steps leave a rigid body's transform where it was and move the body there
    // through the physics instead. (Only a rigid body's steps need the before and after.)
    void BeginPositionStep()
    {
        if (physicsDriven)
            stepStart = ownTransform.position;
    }

    void EndPositionStep()
    {
        if (!physicsDriven)
            return;
        stepEnd = ownTransform.position;
        ownTransform.position = stepStart;
        rigidbody.MovePosition(stepEnd);
    }

    void BeginRotationStep()
    {
        if (physicsDriven)
            stepStart = ownTransform.eulerAngles;
    }

    void EndRotationStep()
    {
        if (!physicsDriven)
            return;
        stepEnd = ownTransform.eulerAngles;
        ownTransform.eulerAngles = stepStart;
        rigidbody.MoveRotation(Quaternion.Euler(stepEnd));
    }

    void SetPosition(Vector3 position)
    {
        if (useLocalSpace)
            ownTransform.localPosition = position;
        else
            ownTransform.position = position;
    }

    void ApplyPositionTo()
    {
        BeginPositionStep();
        vec3Values[2] = EaseVector3(vec3Values[0], vec3Values[1]);
        SetPosition(progress == 1F ? vec3Values[1] : vec3Values[2]);
        EndPositionStep();
    }

    void ApplyMoveAlongPath()
    {
        BeginPositionStep();
        float p = Mathf.Clamp01(easing(0F, 1F, progress));
        SetPosition(spline.Interpolate(p));
        if (argumentTable.Contains(OrientToPathKey) && argumentTable[OrientToPathKey] is bool &&
            (bool)argumentTable[OrientToPathKey])
        {
            float lookAhead = argumentTable.Contains(LookAheadKey) ? (float)argumentTable[LookAheadKey]
                                                                   : TweenDefaults.DefaultLookAhead;
            float q = Mathf.Clamp01(easing(0F, 1F, Mathf.Min(1F, progress + lookAhead)));
            argumentTable[LookTargetKey] = spline.Interpolate(q);
        }
        EndPositionStep();
    }

    // Relative moves add only the change since the last step, so other motion is kept.
    // Under a look target the move follows the heading the object had at the set-up.
    void ApplyPositionBy()
    {
        BeginPositionStep();
        bool keepHeading = argumentTable.Contains(LookTargetKey);
        Vector3 heading = Vector3.zero;
        if (keepHeading)
        {
            heading = ownTransform.eulerAngles;
            ownTransform.eulerAngles = vec3Values[4];
        }
        vec3Values[2] = EaseVector3(vec3Values[0], vec3Values[1]);
        ownTransform.Translate(vec3Values[2] - vec3Values[3], moveSpace);
        vec3Values[3] = vec3Values[2];
        if (keepHeading)
            ownTransform.eulerAngles = heading;
        EndPositionStep();
    }

    void ApplyAudio()
    {
        vec2Values[2] = EaseVector2(vec2Values[0], vec2Values[1]);
        Vector2 shown = progress == 1F ? vec2Values[1] : vec2Values[2];
        audioSource.volume = shown.x;
        audioSource.pitch = shown.y;
    }

    // The clip is played when the run begins.
    void ApplyAudioPlay()
    {
    }

    void ApplyScale()
    {
        vec3Values[2] = EaseVector3(vec3Values[0], vec3Values[1]);
        ownTransform.localScale = progress == 1F ? vec3Values[1] : vec3Values[2];
    }

    void SetRotation(Vector3 eulerAngles)
    {
        if (useLocalSpace)
            ownTransform.localRotation = Quaternion.Euler(eulerAngles);
        else
            ownTransform.rotation = Quaternion.Euler(eulerAngles);
    }

    void ApplyLook()
    {
        vec3Values[2] = EaseVector3(vec3Values[0], vec3Values[1]);
        SetRotation(vec3Values[2]);
    }

    void ApplyRotationTo()
    {
        BeginRotationStep();
        vec3Values[2] = EaseVector3(vec3Values[0], vec3Values[1]);
        SetRotation(progress == 1F ? vec3Values[1] : vec3Values[2]);
        EndRotationStep();
    }

    void ApplyRotationBy()
    {
        BeginRotationStep();
        vec3Values[2] = EaseVector3(vec3Values[0], vec3Values[1]);
        ownTransform.Rotate(vec3Values[2] - vec3Values[3], moveSpace);
        vec3Values[3] = vec3Values[2];
        EndRotationStep();
    }

    // A random offset of up to the amount, fading linearly to nothing at the end of the pass.
    Vector3 ShakeOffset()
    {
        Vector3 amount = vec3Values[1];
        float k = 1F - progress;
        return new Vector3(Random.Range(-amount.x * k, amount.x * k), Random.Range(-amount.y * k, amount.y * k),
                           Random.Range(-amount.z * k, amount.z * k));
    }

    void ApplyPositionShake()
    {
        BeginPositionStep();
        bool keepHeading = argumentTable.Contains(LookTargetKey);
        Vector3 heading = Vector3.zero;
        if (keepHeading)
        {
            heading = ownTransform.eulerAngles;
            ownTransform.eulerAngles = vec3Values[3];
        }
        ownTransform.position = vec3Values[0];
        vec3Values[2] = ShakeOffset();
        ownTransform.Translate(vec3Values[2], moveSpace);
        if (keepHeading)
            ownTransform.eulerAngles = heading;
        EndPositionStep();
    }

    void ApplyScaleShake()
    {
        ownTransform.localScale = vec3Values[0];
        vec3Values[2] = ShakeOffset();
        ownTransform.localScale = vec3Values[0] + vec3Values[2];
    }

    void ApplyRotationShake()
    {
        BeginRotationStep();
        ownTransform.eulerAngles = vec3Values[0];
        vec3Values[2] = ShakeOffset();
        ownTransform.Rotate(vec3Values[2], moveSpace);
        EndRotationStep();
    }

    // Each component of the amount swings by the punch curve; a zero component stays put.
    void PunchCurrent()
    {
        Vector3 amount = vec3Values[1];
        Vector3 current = vec3Values[2];
        if (amount.x > 0F)
            current.x = PunchCurve(amount.x, progress);
        else if (amount.x < 0F)
            current.x = -PunchCurve(Mathf.Abs(amount.x), progress);
        if (amount.y > 0F)
            current.y = PunchCurve(amount.y, progress);
        else if (amount.y < 0F)
            current.y = -PunchCurve(Mathf.Abs(amount.y), progress);
        if (amount.z > 0F)
            current.z = PunchCurve(amount.z, progress);
        else if (amount.z < 0F)
            current.z = -PunchCurve(Mathf.Abs(amount.z), progress);
        vec3Values[2] = current;
    }

    void ApplyPositionPunch()
    {
        BeginPositionStep();
        bool keepHeading = argumentTable.Contains(LookTargetKey);
        Vector3 heading = Vector3.zero;
        if (keepHeading)
        {
            heading = ownTransform.eulerAngles;
            ownTransform.eulerAngles = vec3Values[4];
        }
        PunchCurrent();
        ownTransform.Translate(vec3Values[2] - vec3Values[3], moveSpace);
        vec3Values[3] = vec3Values[2];
        if (keepHeading)
            ownTransform.eulerAngles = heading;
        EndPositionStep();
    }

    void ApplyRotationPunch()
    {
        BeginRotationStep();
        PunchCurrent();
        ownTransform.Rotate(vec3Values[2] - vec3Values[3], moveSpace);
        vec3Values[3] = vec3Values[2];
        EndRotationStep();
    }

    void ApplyScalePunch()
    {
        PunchCurrent();
        ownTransform.localScale = vec3Values[0] + vec3Values[2];
    }
}
