using System;
using System.Collections;
using TolvuEngine;

// The key equality of the tables the library makes. A key is found as in a plain table (equal
// keys by their own Equals); a string key is hashed from its length and three of its
// characters instead of all of them: a launch looks up about twenty keys, and hashing every
// character was most of each lookup's cost. Keys that share those characters only share a
// bucket chain.
sealed class ArgumentKeyComparer : IEqualityComparer
{
    internal static readonly ArgumentKeyComparer Instance = new ArgumentKeyComparer();

    public new bool Equals(object x, object y)
    {
        if (ReferenceEquals(x, y))
            return true;
        return x != null && x.Equals(y);
    }

    public int GetHashCode(object key)
    {
        string text = key as string;
        if (text == null)
            return key.GetHashCode();
        int length = text.Length;
        if (length == 0)
            return 0;
        return ((length * 31 + text[0]) * 31 + text[length >> 1]) * 31 + text[length - 1];
    }
}

// Argument tables: built from alternating keys and values, normalised (lower-case keys, float
// numbers) and read into a tween's fields, the gaps filled from TweenDefaults.
public partial class TweenComponent
{
    // An empty table of the library's own, with room for the entries given.
    internal static Hashtable NewArgumentTable(int capacity)
    {
        return new Hashtable(capacity, ArgumentKeyComparer.Instance);
    }

    // A table of the pairs (key, value, key, value, ...); null, with an error logged, when the
    // count is odd. A key given twice fails as the hash table fails.
    public static Hashtable BuildArgumentTable(params object[] args)
    {
        int length = args != null ? args.Length : 0;
        Hashtable table = NewArgumentTable(length / 2);
        if (length % 2 != 0)
        {
            Debug.LogError(OddArgumentCountMessage);
            return null;
        }
        for (int i = 0; i < length - 1; i += 2)
            table.Add(args[i], args[i + 1]);
        return table;
    }

    // A new table with the keys' texts in lower case. The numbers of the caller's own table
    // become floats in place (integers and doubles both). Two keys that differ only in letter
    // case collide, which fails as the hash table fails.
    public static Hashtable NormalizeArguments(Hashtable args)
    {
        Hashtable result = NewArgumentTable(args.Count);
        TurnNumbersIntoFloats(args);
        IDictionaryEnumerator entry = args.GetEnumerator();
        while (entry.MoveNext())
            result.Add(LowerCaseText(entry.Key), entry.Value);
        return result;
    }

    // The caller's integers and doubles become floats in place; the keys to change are taken
    // first, since a table cannot change while it is walked.
    static void TurnNumbersIntoFloats(Hashtable args)
    {
        object[] numbers = null;
        int count = 0;
        IDictionaryEnumerator entry = args.GetEnumerator();
        while (entry.MoveNext())
        {
            object value = entry.Value;
            if (value is int || value is double)
            {
                if (numbers == null)
                    numbers = new object[args.Count];
                numbers[count++] = entry.Key;
            }
        }
        for (int i = 0; i < count; ++i)
        {
            object value = args[numbers[i]];
            args[numbers[i]] = value is int ? (float)(int)value : (float)(double)value;
        }
    }

    // A key's text in lower case; a text that is lower case already is kept as it is.
    static string LowerCaseText(object key)
    {
        string text = key as string;
        if (text == null)
            return key.ToString().ToLowerInvariant();
        for (int i = 0; i < text.Length; ++i)
        {
            char c = text[i];
            if ((c >= 'A' && c <= 'Z') || c > '\x7f')
                return text.ToLowerInvariant();
        }
        return text;
    }

    // Finds this component's table (the newest for its game object) and fills the shared
    // settings from it. A value of the wrong type under a string, float or bool key throws
    // the runtime's cast error, which ends loading: later fields keep their zeros.
    internal void LoadFromArguments()
    {
        GameObject own = gameObject;
        foreach (Hashtable table in registry)
        {
            GameObject target = table[TargetObjectKey] as GameObject;
            if (target != null && target == own)
            {
                argumentTable = table;
                break;
            }
        }
        if (argumentTable == null)
            return;

        tweenId = (string)argumentTable[IdKey];
        tweenKind = (string)argumentTable[KindKey];
        tweenName = (string)argumentTable[NameKey];
        tweenMode = (string)argumentTable[ModeKey];
        duration = argumentTable.Contains(TimeKey) ? (float)argumentTable[TimeKey] : TweenDefaults.DefaultDuration;
        physicsDriven = rigidbody != null;
        delay = argumentTable.Contains(DelayKey) ? (float)argumentTable[DelayKey] : TweenDefaults.DefaultDelay;

        materialColorName = ReadSetting(MaterialColorNameKey, BadMaterialColorNameMessage, (MaterialColorName)0,
                                        TweenDefaults.DefaultMaterialColorName);
        loopMode = ReadSetting(LoopModeKey, BadLoopModeMessage, LoopMode.None, LoopMode.None);
        easeType = ReadSetting(EaseTypeKey, BadEaseTypeMessage, TweenDefaults.DefaultEaseType,
                               TweenDefaults.DefaultEaseType);
        moveSpace = ReadSetting(MoveSpaceKey, BadMoveSpaceMessage, TweenDefaults.DefaultMoveSpace,
                                TweenDefaults.DefaultMoveSpace);

        useLocalSpace = argumentTable.Contains(LocalSpaceKey) ? (bool)argumentTable[LocalSpaceKey]
                                                              : TweenDefaults.DefaultLocalSpace;
        realTimeMode = argumentTable.Contains(RealTimeKey) ? (bool)argumentTable[RealTimeKey]
                                                           : TweenDefaults.DefaultRealTime;
        SelectEasing();
    }

    // An enumeration setting: the value itself, or a member named by a string in any letter
    // case. Anything else (a misspelt name, a value of another type) is warned about and gives
    // the fallback; an absent key gives the default.
    T ReadSetting<T>(string key, string badMessage, T fallback, T absent) where T : struct
    {
        if (!argumentTable.Contains(key))
            return absent;
        object value = argumentTable[key];
        if (value is T)
            return (T)value;
        string name = value as string;
        if (name != null)
        {
            foreach (string member in Enum.GetNames(typeof(T)))
                if (string.Equals(member, name, StringComparison.OrdinalIgnoreCase))
                    return (T)Enum.Parse(typeof(T), member);
        }
        Debug.LogWarning(badMessage);
        return fallback;
    }
}
