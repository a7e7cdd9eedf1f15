using System.Collections;
using System.Collections.Generic;
using TolvuEngine;

// Stopping, pausing, resuming and counting running tweens: on one object (with its descendants
// when asked) or over the whole registry, narrowed by a kind filter (the kind followed by the
// mode begins with it, in any letter case) or by a name (exactly).
public partial class TweenComponent
{
    delegate void TweenAction(TweenComponent tween);

    static readonly TweenAction kStop = StopOne;
    static readonly TweenAction kPause = PauseOne;
    static readonly TweenAction kResume = ResumeOne;

    static void StopOne(TweenComponent tween)
    {
        tween.RemoveAndDestroy();
    }

    // A tween still waiting out its delay (the first or a loop's between passes) keeps the
    // rest of it. Pausing a paused tween changes nothing: shortening its delay again would
    // count the same wait twice.
    static void PauseOne(TweenComponent tween)
    {
        if (tween.paused)
            return;
        if (tween.delay > 0F)
        {
            tween.delay -= Time.time - tween.delayStartTime;
            tween.StopCoroutine("DelayRoutine");
            tween.StopCoroutine("RestartRoutine");
            tween.waitOnResume = !tween.running;
        }
        tween.paused = true;
        tween.enabled = false;
    }

    // The enable handler carries on: the rest of the delay, or the run where it stood.
    static void ResumeOne(TweenComponent tween)
    {
        tween.enabled = true;
    }

    static bool MatchesKind(string kind, string mode, string filter)
    {
        string combined = (kind ?? "") + (mode ?? "");
        if (combined.Length < filter.Length)
            return false;
        return combined.Substring(0, filter.Length).ToLower() == filter.ToLower();
    }

    // Each tween component of the object, in component order, that passes the filter (none:
    // all); then, with descendants, the same on each child's object, depth first.
    static void ForEachTween(GameObject target, string kindFilter, string name, bool descendants, TweenAction action)
    {
        Component[] tweens = target.GetComponents(typeof(TweenComponent));
        foreach (Component component in tweens)
        {
            TweenComponent tween = (TweenComponent)component;
            if (kindFilter != null && !MatchesKind(tween.tweenKind, tween.tweenMode, kindFilter))
                continue;
            if (name != null && tween.tweenName != name)
                continue;
            action(tween);
        }
        if (!descendants)
            return;
        Transform own = target.transform;
        int count = own.childCount;
        for (int i = 0; i < count; ++i)
            ForEachTween(own.GetChild(i).gameObject, kindFilter, name, true, action);
    }

    // The registry's tables whose object is gone are dropped; the target of each other table,
    // one entry per table, in registry order.
    static List<GameObject> RegistryTargets()
    {
        DropTablesOfDestroyedObjects();
        List<GameObject> targets = new List<GameObject>(registry.Count);
        foreach (Hashtable table in registry)
            targets.Add((GameObject)table[TargetObjectKey]);
        return targets;
    }

    static void DropTablesOfDestroyedObjects()
    {
        registry.RemoveAll(delegate(Hashtable table) {
            GameObject target = table[TargetObjectKey] as GameObject;
            return !target;
        });
    }

    static void OnRegistryTargets(string kindFilter, string name, TweenAction action)
    {
        foreach (GameObject target in RegistryTargets())
            if (target)
                ForEachTween(target, kindFilter, name, false, action);
    }

    // ---- stop

    // Every registered tween, and the registry emptied.
    public static void StopTweens()
    {
        OnRegistryTargets(null, null, kStop);
        registry.Clear();
    }

    public static void StopTweens(string kindFilter) { OnRegistryTargets(kindFilter, null, kStop); }

    public static void StopTweensNamed(string name) { OnRegistryTargets(null, name, kStop); }

    public static void StopTweens(GameObject target) { ForEachTween(target, null, null, false, kStop); }

    public static void StopTweens(GameObject target, bool descendants) { ForEachTween(target, null, null, descendants, kStop); }

    public static void StopTweens(GameObject target, string kindFilter) { ForEachTween(target, kindFilter, null, false, kStop); }

    public static void StopTweens(GameObject target, string kindFilter, bool descendants)
    {
        ForEachTween(target, kindFilter, null, descendants, kStop);
    }

    public static void StopTweensNamed(GameObject target, string name) { ForEachTween(target, null, name, false, kStop); }

    public static void StopTweensNamed(GameObject target, string name, bool descendants)
    {
        ForEachTween(target, null, name, descendants, kStop);
    }

    // ---- pause and resume

    // Walks the registry by index: neither pausing nor resuming changes it.
    static void OnEachRegistryTable(TweenAction action)
    {
        DropTablesOfDestroyedObjects();
        for (int i = 0; i < registry.Count; ++i)
        {
            GameObject target = (GameObject)registry[i][TargetObjectKey];
            if (target)
                ForEachTween(target, null, null, false, action);
        }
    }

    public static void PauseTweens() { OnEachRegistryTable(kPause); }

    public static void PauseTweens(string kindFilter) { OnRegistryTargets(kindFilter, null, kPause); }

    public static void PauseTweens(GameObject target) { ForEachTween(target, null, null, false, kPause); }

    public static void PauseTweens(GameObject target, bool descendants) { ForEachTween(target, null, null, descendants, kPause); }

    public static void PauseTweens(GameObject target, string kindFilter) { ForEachTween(target, kindFilter, null, false, kPause); }

    public static void PauseTweens(GameObject target, string kindFilter, bool descendants)
    {
        ForEachTween(target, kindFilter, null, descendants, kPause);
    }

    public static void ResumeTweens() { OnEachRegistryTable(kResume); }

    public static void ResumeTweens(string kindFilter) { OnRegistryTargets(kindFilter, null, kResume); }

    public static void ResumeTweens(GameObject target) { ForEachTween(target, null, null, false, kResume); }

    public static void ResumeTweens(GameObject target, bool descendants) { ForEachTween(target, null, null, descendants, kResume); }

    public static void ResumeTweens(GameObject target, string kindFilter) { ForEachTween(target, kindFilter, null, false, kResume); }

    public static void ResumeTweens(GameObject target, string kindFilter, bool descendants)
    {
        ForEachTween(target, kindFilter, null, descendants, kResume);
    }

    // ---- count (paused tweens count too)

    public static int CountTweens()
    {
        DropTablesOfDestroyedObjects();
        return registry.Count;
    }

    public static int CountTweens(string kindFilter)
    {
        DropTablesOfDestroyedObjects();
        int count = 0;
        foreach (Hashtable table in registry)
            if (MatchesKind(table[KindKey] as string, table[ModeKey] as string, kindFilter))
                ++count;
        return count;
    }

    public static int CountTweens(GameObject target)
    {
        return target.GetComponents(typeof(TweenComponent)).Length;
    }

    public static int CountTweens(GameObject target, string kindFilter)
    {
        int count = 0;
        foreach (Component component in target.GetComponents(typeof(TweenComponent)))
        {
            TweenComponent tween = (TweenComponent)component;
            if (MatchesKind(tween.tweenKind, tween.tweenMode, kindFilter))
                ++count;
        }
        return count;
    }
}
