using System.IO;
using TolvuEngine;

// Logs what the touch buttons did: in a level select the armed level and its delay after every
// frame, in a numbered level the frame it started in, in the options the option bits 1 and 2.
// Under a pause menu it halts the level in its first frame and logs whether the level is
// halted and where the menu is. In the first scene, a file "PickScene.txt" beside the data names another scene to go to.
public class PickProbe : MonoBehaviour
{
    public string kind;
    LevelSelect select;
    bool halted;

    // The player's frame number, as input scripts count frames (from 0).
    static int PlayerFrame
    {
        get { return Time.frameCount - 1; }
    }

    void Start()
    {
        string path = Path.Combine(Path.Combine(Application.dataPath, ".."), "PickScene.txt");
        string wanted = File.Exists(path) ? File.ReadAllText(path).Trim() : "";
        if (Application.loadedLevel == 0 && wanted != "" && wanted != Application.loadedLevelName)
        {
            Application.LoadLevel(wanted);
            return;
        }
        Debug.Log("PickProbe " + PlayerFrame + ": scene " + Application.loadedLevelName);
        GameObject owner = GameObject.Find(GameNames.LevelSelectName);
        select = owner != null ? owner.GetComponent<LevelSelect>() : null;
    }

    void Update()
    {
        LevelController controller = GameSession.Instance.controller;
        if (kind == "pause" && !halted && controller != null)
        {
            halted = true;
            controller.halted = true;
        }
    }

    void LateUpdate()
    {
        if (kind == "pause")
        {
            LevelController controller = GameSession.Instance.controller;
            GameObject menu = GameObject.Find("PauseMenu");
            Debug.Log("PickProbe " + PlayerFrame + ": halted " + (controller != null && controller.halted) + " menu " +
                      (menu != null ? menu.transform.position.ToString() : "gone"));
            Camera main = Camera.main;
            if (menu != null && main != null)
                Debug.Log("PickProbe " + PlayerFrame + ": facing the camera " +
                          (Quaternion.Angle(menu.transform.rotation, main.transform.rotation) < 0.01f));
        }
        if (kind == "select" && select != null)
            Debug.Log("PickProbe " + PlayerFrame + ": armed " + select.level + " delay " + (select.delay > 0 ? "on" : "off"));
        else if (kind == "options")
        {
            FlagSet flags = GameSession.Instance.flags;
            Debug.Log("PickProbe " + PlayerFrame + ": bits " + flags.IsSet(1) + " " + flags.IsSet(2));
        }
    }
}
