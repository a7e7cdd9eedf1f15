using TolvuEngine;

// A menu in the built-in skin: a button, a toggle, a label and a box. Logs each press of the
// button and each change of the toggle with the frame it came in.
public class GUIControlsShowcase : MonoBehaviour
{
    bool m_Sound;

    void OnGUI()
    {
        if (GUI.Button(new Rect(20, 20, 120, 40), "Play"))
            Debug.Log("GUIControlsShowcase pressed in frame " + Time.frameCount);
        bool sound = GUI.Toggle(new Rect(20, 80, 160, 30), m_Sound, "Sound");
        if (sound != m_Sound)
        {
            m_Sound = sound;
            Debug.Log("GUIControlsShowcase sound " + sound + " changed " + GUI.changed);
        }
        GUI.Label(new Rect(20, 130, 200, 30), "Level 1");
        GUI.Box(new Rect(20, 180, 200, 100), "Scores");
    }
}
