using TolvuEngine;

// A name field in the built-in skin; logs the name each time the keyboard is done with it.
// In its first repaint it also draws an editor over a short and a long text with the caret at
// the end, and logs how far each scrolled against the caret and the field's inner width.
public class GUITextFieldShowcase : MonoBehaviour
{
    string m_Name = "";
    bool m_Measured;

    void OnGUI()
    {
        bool wasChanged = GUI.changed;
        GUI.changed = false;
        m_Name = GUI.TextField(new Rect(20, 20, 200, 30), m_Name, 12);
        if (GUI.changed)
            Debug.Log("GUITextFieldShowcase name '" + m_Name + "' in frame " + Time.frameCount);
        GUI.changed |= wasChanged;

        if (Event.current.type == EventType.Repaint && !m_Measured)
        {
            m_Measured = true;
            Scroll("short", "ab");
            Scroll("long", "a rather long line of text for a small field");
        }
    }

    void Scroll(string name, string text)
    {
        TextFieldEditor editor = new TextFieldEditor();
        editor.style = GUI.skin.textField;
        editor.position = new Rect(20, 300, 60, 24);
        editor.content.text = text;
        editor.caretIndex = editor.anchorIndex = text.Length;
        editor.DrawField(text);
        Rect inner = editor.style.padding.Remove(editor.position);
        Debug.Log(string.Format("GUITextFieldShowcase {0} scroll {1} caret {2} inner {3} width {4}", name,
                                editor.textScroll.x, editor.caretPixelPosition.x, inner.width,
                                editor.style.CalcSize(editor.content).x));
    }
}
