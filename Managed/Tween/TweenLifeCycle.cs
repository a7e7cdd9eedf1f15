using System.Collections;
using TolvuEngine;

// The life of one tween: launched into the registry and attached, loaded on Awake, waiting out
// its delay, stepped every frame (or fixed step on a rigid body), finishing, looping and
// removing itself. Progress reaches scripts as named messages.
public partial class TweenComponent
{
    // 61 characters; the random index never reaches the last.
    internal const string kIdAlphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ012345678";
    const int kIdLength = 15;

    // Completes the table with an id and the target when they are missing, registers it as the
    // newest and attaches a component, which loads the table before this returns.
    public static void RegisterAndAttach(GameObject target, Hashtable args)
    {
        if (!args.Contains(IdKey))
            args[IdKey] = MakeRandomId();
        if (!args.Contains(TargetObjectKey))
            args[TargetObjectKey] = target;
        RegisterCompletedAndAttach(target, args);
    }

    // The rest of the launch, for a table that has its id and target.
    static void RegisterCompletedAndAttach(GameObject target, Hashtable args)
    {
        registry.Insert(0, args);
        target.AddComponent(typeof(TweenComponent));
    }

    // Each thread's characters of the id being drawn: only the string is new for each id.
    [System.ThreadStatic]
    static char[] s_IdCharacters;

    // The characters drawn one by one, in order, into one string.
    public static string MakeRandomId()
    {
        char[] id = s_IdCharacters;
        if (id == null)
            s_IdCharacters = id = new char[kIdLength];
        for (int i = 0; i < kIdLength; ++i)
            id[i] = kIdAlphabet[Random.Range(0, kIdAlphabet.Length - 1)];
        return new string(id);
    }

    void Awake()
    {
        ownTransform = transform;
        LoadFromArguments();
        passDelay = delay;
        realTimeMark = Time.realtimeSinceStartup;
        // Only a launch gives a component its table: one attached otherwise cannot run.
        if (argumentTable == null)
            Destroy(this);
    }

    IEnumerator Start()
    {
        if (delay > 0F)
            yield return StartCoroutine("DelayRoutine");
        BeginRun();
    }

    IEnumerator DelayRoutine()
    {
        delayStartTime = Time.time;
        yield return new WaitForSeconds(delay);
        if (resumePending)
        {
            resumePending = false;
            BeginRun();
        }
    }

    void StartDelayRoutine()
    {
        StartCoroutine("DelayRoutine");
    }

    // Each pass rests the table's delay again, whatever a pause left of an earlier wait.
    IEnumerator RestartRoutine()
    {
        delay = passDelay;
        if (delay > 0F)
        {
            delayStartTime = Time.time;
            yield return new WaitForSeconds(delay);
        }
        BeginRun();
    }

    void BeginRun()
    {
        DispatchCallback(StartMessageKey);
        if (!restarting)
        {
            ResolveDuplicates();
            try
            {
                SetUpTween();
            }
            catch (System.Exception)
            {
                // A set-up stopped by a wrong-typed argument leaves no step: the run ends at
                // its first frame without applying anything.
                applyStep = null;
                running = true;
                throw;
            }
        }
        if (tweenKind == AudioPlayKind && audioSource != null)
            audioSource.PlayOneShot(audioSource.clip);
        // A run that begins after a wait measures real time from here, not from before it.
        realTimeMark = Time.realtimeSinceStartup;
        running = true;
    }

    void Update()
    {
        if (running && !physicsDriven)
            Drive();
    }

    void FixedUpdate()
    {
        if (running && physicsDriven)
            Drive();
    }

    // The pass that completes is applied at the progress reached in the previous frame; the
    // exact end is written one frame later, by FinishRun.
    void Drive()
    {
        if (applyStep == null)
        {
            // The set-up knew neither kind nor mode, or stopped at an error.
            Debug.LogError(NoApplyStepMessage + ": kind " + Describe(tweenKind) + ", mode " + Describe(tweenMode));
            running = false;
            RemoveAndDestroy();
            return;
        }
        bool done = backwards ? !(progress > 0F) : !(progress < 1F);
        if (done)
            FinishRun();
        else
            StepFrame();
    }

    static string Describe(string text) { return text != null ? "\"" + text + "\"" : "none"; }

    void StepFrame()
    {
        applyStep();
        DispatchCallback(UpdateMessageKey);
        AdvanceTime();
    }

    void AdvanceTime()
    {
        // The real-time mark matters only to real-time runs (a run's mode is fixed when it
        // loads, and every run or resumption renews the mark), so frame-time runs skip the
        // clock.
        if (realTimeMode)
        {
            float now = Time.realtimeSinceStartup;
            elapsed += now - realTimeMark;
            realTimeMark = now;
        }
        else
            elapsed += Time.deltaTime;
        progress = backwards ? 1F - elapsed / duration : elapsed / duration;
    }

    void FinishRun()
    {
        running = false;
        progress = progress > 0.5F ? 1F : 0F;
        applyStep();
        if (tweenKind == ValueKind)
            DispatchCallback(UpdateMessageKey);
        if (loopMode == LoopMode.None)
            RemoveAndDestroy();
        else
            HandleLoop();
        DispatchCallback(CompleteMessageKey);
    }

    void HandleLoop()
    {
        switch (loopMode)
        {
            // A pass that follows is never set up again, even when a pause interrupts the rest
            // before it and the resumption begins it.
            case LoopMode.Restart:
                progress = 0F;
                elapsed = 0F;
                applyStep();
                restarting = true;
                StartCoroutine("RestartRoutine");
                break;
            case LoopMode.PingPong:
                backwards = !backwards;
                elapsed = 0F;
                restarting = true;
                StartCoroutine("RestartRoutine");
                break;
        }
    }

    void LateUpdate()
    {
        if (running && argumentTable.Contains(LookTargetKey) &&
            (tweenKind == MoveKind || tweenKind == ShakeKind || tweenKind == PunchKind))
            DampLookStep(gameObject, argumentTable);
    }

    void OnEnable()
    {
        if (!paused)
            return;
        paused = false;
        realTimeMark = Time.realtimeSinceStartup;
        if (delay > 0F || waitOnResume)
        {
            waitOnResume = false;
            resumePending = true;
            StartDelayRoutine();
        }
    }

    internal void DispatchCallback(string messageKey)
    {
        if (!argumentTable.Contains(messageKey) || argumentTable.Contains(FromParentKey))
            return;
        string receiverKey = messageKey + TargetObjectKey;
        GameObject receiver = argumentTable.Contains(receiverKey) ? argumentTable[receiverKey] as GameObject : gameObject;
        string message = argumentTable[messageKey] as string;
        if (message == null)
        {
            Debug.LogError(MessageNameNotStringMessage);
            RemoveAndDestroy();
            return;
        }
        if (receiver != null)
            receiver.SendMessage(message, argumentTable[messageKey + ParameterSuffix], SendMessageOptions.DontRequireReceiver);
    }

    internal void RemoveAndDestroy()
    {
        for (int i = 0; i < registry.Count; ++i)
        {
            if ((string)registry[i][IdKey] == tweenId)
            {
                registry.RemoveAt(i);
                break;
            }
        }
        Destroy(this);
    }

    // Ends an older tween that does the same on this object: the same kind and mode with any
    // other argument (the id aside) replaces it; an exact repetition removes the newer one.
    void ResolveDuplicates()
    {
        Component[] tweens = GetComponents(typeof(TweenComponent));
        foreach (Component component in tweens)
        {
            TweenComponent other = (TweenComponent)component;
            if (other.tweenKind == ValueKind)
                return;
            if (!other.running || other.tweenKind != tweenKind)
                continue;
            if (other.tweenMode != tweenMode)
                return;
            if (other.argumentTable.Count != argumentTable.Count)
            {
                other.RemoveAndDestroy();
                return;
            }
            foreach (DictionaryEntry entry in argumentTable)
            {
                if (!other.argumentTable.Contains(entry.Key) ||
                    (!Equals(other.argumentTable[entry.Key], entry.Value) && !IdKey.Equals(entry.Key)))
                {
                    other.RemoveAndDestroy();
                    return;
                }
            }
            RemoveAndDestroy();
        }
    }
}
