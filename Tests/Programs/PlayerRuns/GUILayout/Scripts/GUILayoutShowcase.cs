using TolvuEngine;

// A menu in the built-in skin: a button at a fixed rect and a laid-out column in a fixed area
// (a label, two buttons, a toggle, a text field and a slider). Logs every press, and in its
// first repaint the column's rects and what the skin measures for each control.
public class GUILayoutShowcase : MonoBehaviour
{
    bool m_Sound;
    string m_Name = "";
    float m_Volume;
    bool m_Logged;

    void OnGUI()
    {
        if (GUI.Button(new Rect(200, 400, 100, 40), "Quit"))
            Debug.Log("GUILayoutShowcase quit pressed");
        bool first = Event.current.type == EventType.Repaint && !m_Logged;
        string rects = "";
        GUIAutoLayout.BeginFixedArea(new Rect(20, 100, 200, 320));
        GUIAutoLayout.Label("Main menu");
        rects += R(GUIAutoLayoutCore.GetLastRect());
        if (GUIAutoLayout.Button("Play"))
            Debug.Log("GUILayoutShowcase play pressed");
        rects += R(GUIAutoLayoutCore.GetLastRect());
        if (GUIAutoLayout.Button("Options"))
            Debug.Log("GUILayoutShowcase options pressed in frame " + Time.frameCount);
        rects += R(GUIAutoLayoutCore.GetLastRect());
        m_Sound = GUIAutoLayout.Toggle(m_Sound, "Sound");
        rects += R(GUIAutoLayoutCore.GetLastRect());
        m_Name = GUIAutoLayout.TextField(m_Name);
        rects += R(GUIAutoLayoutCore.GetLastRect());
        m_Volume = GUIAutoLayout.HorizontalSlider(m_Volume, 0, 1);
        rects += R(GUIAutoLayoutCore.GetLastRect());
        GUIAutoLayout.EndFixedArea();
        // Off the screen: a word-wrapped label in a 100 px column.
        GUIStyle wrap = new GUIStyle(GUI.skin.label);
        wrap.wordWrap = true;
        GUIItemContent words = new GUIItemContent("one two three four five six seven eight nine ten");
        GUIAutoLayout.BeginFixedArea(new Rect(1000, 0, 100, 300));
        GUIAutoLayout.Label(words, wrap);
        Rect wrapped = GUIAutoLayoutCore.GetLastRect();
        GUIAutoLayout.EndFixedArea();
        if (!first)
            return;
        Debug.Log(string.Format("GUILayoutShowcase wrapped width {0} height {1} at that width {2} on one line {3}",
                                wrapped.width, wrapped.height, wrap.CalcHeight(words, wrapped.width),
                                wrap.CalcHeight(words, 10000)));
        m_Logged = true;
        GUISkin skin = GUI.skin;
        Debug.Log("GUILayoutShowcase rects" + rects);
        Debug.Log(string.Format("GUILayoutShowcase heights {0} {1} {2} {3} {4} {5}",
                                skin.label.CalcHeight(new GUIItemContent("Main menu"), 200),
                                skin.button.CalcSize(new GUIItemContent("Play")).y,
                                skin.button.CalcSize(new GUIItemContent("Options")).y,
                                skin.toggle.CalcSize(new GUIItemContent("Sound")).y,
                                skin.textField.CalcSize(new GUIItemContent("")).y,
                                skin.horizontalSlider.CalcSize(new GUIItemContent("mmmm")).y));
    }

    static string R(Rect r) { return string.Format(" {0} {1} {2} {3}", r.x, r.y, r.width, r.height); }
}
