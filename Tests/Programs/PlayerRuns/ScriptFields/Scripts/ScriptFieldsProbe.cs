using System;
using System.Collections.Generic;
using System.Globalization;
using TolvuEngine;

[Serializable]
public class ScriptFieldsStage
{
    public int number = 1;
    public string title = "untitled";
    public float[] weights;
}

public enum ScriptFieldsMode { Idle, Walk, Run }

// Reports at Awake every field the level sets, one line each, so a run shows what arrived.
public class ScriptFieldsProbe : MonoBehaviour
{
    public int count;
    public bool flag;
    public float speed = 1;
    public double precise;
    public string label = "unset";
    public Vector3 offset;
    public Color tint;
    public Quaternion turn;
    public Rect area;
    public LayerMask mask;
    public ScriptFieldsMode mode;
    public Transform target;
    public ScriptFieldsProbe partner;
    public int[] steps;
    public List<string> names;
    public ScriptFieldsStage stage;
    public List<ScriptFieldsStage> stages;
    [SerializeField] private int hidden = 5;
    // The level leaves it out: the script's own value is stored.
    public int untouched = 99;

    static string F(float value) { return value.ToString("R", CultureInfo.InvariantCulture); }
    static string F(double value) { return value.ToString("R", CultureInfo.InvariantCulture); }

    void Report(string field, string value)
    {
        Debug.Log("ScriptFieldsProbe " + label + " " + field + ": " + value);
    }

    static string Join(float[] values)
    {
        if (values == null)
            return "null";
        string text = "";
        foreach (float value in values)
            text += (text.Length == 0 ? "" : ",") + F(value);
        return "[" + text + "]";
    }

    static string Describe(ScriptFieldsStage s)
    {
        return s == null ? "null" : s.number + " " + s.title + " " + Join(s.weights);
    }

    void Awake()
    {
        Report("count", count.ToString());
        Report("flag", flag ? "true" : "false");
        Report("speed", F(speed));
        Report("precise", F(precise));
        Report("offset", F(offset.x) + " " + F(offset.y) + " " + F(offset.z));
        Report("tint", F(tint.r) + " " + F(tint.g) + " " + F(tint.b) + " " + F(tint.a));
        Report("turn", F(turn.x) + " " + F(turn.y) + " " + F(turn.z) + " " + F(turn.w));
        Report("area", F(area.x) + " " + F(area.y) + " " + F(area.width) + " " + F(area.height));
        Report("mask", mask.value.ToString());
        Report("mode", mode.ToString());
        Report("target", target == null ? "null" : F(target.position.x) + " " + F(target.position.y) + " " +
                                                   F(target.position.z));
        Report("partner", partner == null ? "null" : partner.label);
        string stepText = "";
        if (steps != null)
            foreach (int step in steps)
                stepText += (stepText.Length == 0 ? "" : ",") + step;
        Report("steps", steps == null ? "null" : "[" + stepText + "]");
        Report("names", names == null ? "null" : names.Count + " [" + string.Join(",", names.ToArray()) + "]");
        Report("stage", Describe(stage));
        string stageText = "";
        if (stages != null)
            foreach (ScriptFieldsStage s in stages)
                stageText += (stageText.Length == 0 ? "" : "; ") + Describe(s);
        Report("stages", stages == null ? "null" : stages.Count + " [" + stageText + "]");
        Report("hidden", hidden.ToString());
        Report("untouched", untouched.ToString());
    }
}
