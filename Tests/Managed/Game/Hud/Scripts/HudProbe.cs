using System.IO;
using TolvuEngine;

// Sets the control mode before the display lays itself out, logs the display's bits and the
// gesture reader's values after every frame, and the buttons' rectangles at the start and
// after a toggle of the control mode at toggleFrame. In the first scene, a file
// "HudScene.txt" beside the data names another scene to go to at once.
public class HudProbe : MonoBehaviour
{
    public int buttonMode;
    public int toggleFrame = -1;

    static readonly string[] s_Buttons = { GameNames.ActionButtonName, GameNames.SecondButtonName,
                                           GameNames.LeftButtonName, GameNames.RightButtonName,
                                           GameNames.UpButtonName, GameNames.DownButtonName };
    HudOverlay hud;

    // The player's frame number, as input scripts count frames (from 0).
    static int PlayerFrame
    {
        get { return Time.frameCount - 1; }
    }

    TouchGesture gesture;
    LevelController controller;

    void Awake()
    {
        FlagSet flags = GameSession.Instance.flags;
        flags.ClearAll();
        if (buttonMode != 0)
            flags.Set((int)FlagSet.SessionFlag.ButtonControls);
    }

    void Start()
    {
        string path = Path.Combine(Path.Combine(Application.dataPath, ".."), "HudScene.txt");
        if (Application.loadedLevel == 0 && File.Exists(path) && File.ReadAllText(path).Trim() != Application.loadedLevelName)
        {
            Application.LoadLevel(File.ReadAllText(path).Trim());
            return;
        }
        GameObject hudObject = GameObject.Find(GameNames.HudName);
        hud = hudObject.GetComponent<HudOverlay>();
        gesture = hudObject.GetComponent<TouchGesture>();
        controller = GameObject.Find(GameNames.ControllerName).GetComponent<LevelController>();
        LogLayout();
    }

    void LogLayout()
    {
        Debug.Log("HudProbe " + PlayerFrame + ": buttons " + hud.buttonCount);
        foreach (string button in s_Buttons)
        {
            GUITexture texture = hud.transform.Find(button).GetComponent<GUITexture>();
            Rect r = texture != null ? texture.pixelInset : new Rect(0, 0, 0, 0);
            Debug.Log("HudProbe " + PlayerFrame + ": " + button + " " +
                      (texture != null ? r.x + " " + r.y + " " + r.width + " " + r.height : "none"));
        }
    }

    void Update()
    {
        if (hud != null && PlayerFrame == toggleFrame)
        {
            GameSession.Instance.flags.Toggle((int)FlagSet.SessionFlag.ButtonControls);
            hud.Layout();
            LogLayout();
        }
    }

    void LateUpdate()
    {
        if (hud == null)
            return;
        GUITexture action = hud.transform.Find(GameNames.ActionButtonName).GetComponent<GUITexture>();
        Debug.Log("HudProbe " + PlayerFrame + ": held " + hud.heldBits + " pressed " + hud.pressedBits +
                  " released " + hud.releasedBits + " any " + hud.AnyTouched() + " drag " + gesture.dragDelta.x +
                  " " + gesture.dragDelta.y + " pinch " + gesture.pinchDelta + " taps " + gesture.tapCount +
                  " halted " + controller.halted + " colour " + action.color.r);
    }
}
