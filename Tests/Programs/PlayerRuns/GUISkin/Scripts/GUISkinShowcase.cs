using TolvuEngine;

// Draws the built-in skin's box, a button off and on, and a label cut by a pushed clip in
// every repaint; logs the skin's name and the styles once.
public class GUISkinShowcase : MonoBehaviour
{
    bool m_Logged;

    void OnGUI()
    {
        if (Event.current.type != EventType.Repaint)
            return;
        GUISkin skin = GUI.skin;
        skin.box.Draw(new Rect(20, 20, 200, 100), GUIItemContent.Temp("Box"), false, false, false, false);
        skin.button.Draw(new Rect(20, 140, 120, 30), GUIItemContent.Temp("Off"), false, false, false, false);
        skin.button.Draw(new Rect(160, 140, 120, 30), GUIItemContent.Temp("On"), false, false, true, false);
        GUIClip.Push(new Rect(20, 200, 100, 40));
        skin.label.Draw(new Rect(0, 0, 300, 40), GUIItemContent.Temp("WWWWWWWWWWWWWWWWWWWW"), false, false, false, false);
        GUIClip.Pop();
        if (!m_Logged)
        {
            m_Logged = true;
            Debug.Log("GUISkinShowcase skin " + skin.name + " box border " + skin.box.border + " label line " +
                      skin.label.lineHeight);
        }
    }
}
