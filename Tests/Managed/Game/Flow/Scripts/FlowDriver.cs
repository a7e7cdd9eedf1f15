using System.IO;
using TolvuEngine;

// Drives the game's flow from a program the test writes beside the bundle's data
// ("FlowProgram.txt": lines "<scene>:<visit> <frame> <command> [arguments]", the frame counted
// from 0 at the scene's first update, the visit from 1 at the scene's first load): every scene
// has one, after its level's objects, so its steps run after the controller's. It clears the
// stub display's released bits each frame before running the frame's commands, and logs the
// state of the flow after every frame, with the frame.
public class FlowDriver : MonoBehaviour
{
    static string[][] program;
    static System.Collections.Generic.Dictionary<string, int> visits = new System.Collections.Generic.Dictionary<string, int>();
    HudOverlay hud;
    LevelController controller;
    string key;
    int firstFrame;

    static void Load()
    {
        string path = Path.Combine(Path.Combine(Application.dataPath, ".."), "FlowProgram.txt");
        string[] lines = File.Exists(path) ? File.ReadAllLines(path) : new string[0];
        program = new string[lines.Length][];
        for (int i = 0; i < lines.Length; ++i)
            program[i] = lines[i].Split(new char[] { ' ' }, System.StringSplitOptions.RemoveEmptyEntries);
    }

    static string TriesText()
    {
        SessionKeeper keeper = GameSession.Instance.keeper;
        return keeper != null ? keeper.tries.ToString() : "none";
    }

    void Start()
    {
        if (program == null)
            Load();
        GameObject hudObject = GameObject.Find(GameNames.HudName);
        hud = hudObject != null ? hudObject.GetComponent<HudOverlay>() : null;
        GameObject controllerObject = GameObject.Find(GameNames.ControllerName);
        controller = controllerObject != null ? controllerObject.GetComponent<LevelController>() : null;
        string scene = Application.loadedLevelName;
        int visit;
        visits.TryGetValue(scene, out visit);
        visits[scene] = ++visit;
        key = scene + ":" + visit;
        firstFrame = Time.frameCount;
        Debug.Log("FlowDriver " + key + " 0: scene " + Application.loadedLevelName + " index " +
                  Application.loadedLevel + " level " + GameSession.Instance.level + " tries " + TriesText());
    }

    void Update()
    {
        if (hud != null)
            hud.releasedBits = 0;
        string frame = (Time.frameCount - firstFrame).ToString();
        foreach (string[] line in program)
            if (line.Length >= 3 && line[0] == key && line[1] == frame)
                Run(line);
    }

    void Run(string[] line)
    {
        GameSession game = GameSession.Instance;
        Debug.Log("FlowDriver " + key + " " + line[1] + ": " + string.Join(" ", line, 2, line.Length - 2));
        switch (line[2])
        {
        case "release": BitHelper.Instance.Set(ref hud.releasedBits, int.Parse(line[3])); break;
        case "loseTry": game.LoseTry(); break;
        case "restart": game.RestartLevel(); break;
        case "menu": game.ReturnToMenu(); break;
        case "next": game.NextLevel(); break;
        case "finish": game.FinishLevel(); break;
        case "load": game.LoadLevel(int.Parse(line[3]), int.Parse(line[4])); break;
        case "practice": game.OpenUnnumberedScene(); break;
        case "level": game.level = int.Parse(line[3]); break;
        case "tries": game.keeper.tries = int.Parse(line[3]); break;
        case "end": controller.EndAttempt(line[3] == "immediate", line[4] == "success"); break;
        case "goal": controller.GoalReached(GameObject.Find("Goal")); break;
        case "halt": controller.Halt(); break;
        case "resume": controller.halted = false; break;
        case "running": game.running = line[3] == "true"; break;
        case "caption":
            string caption = controller.Caption();
            GameObject actorObject = GameObject.Find(GameNames.ActorName);
            string tries = actorObject != null ? actorObject.GetComponent<PhysicsActor>().TriesCaption() : null;
            Debug.Log("FlowDriver caption " + (caption != null ? "\"" + caption + "\"" : "none") + " tries " +
                      (tries != null ? "\"" + tries + "\"" : "none"));
            break;
        case "sceneIndex":
            Debug.Log("FlowDriver sceneIndex " + line[3] + " " + line[4] + " = " +
                      game.SceneIndex(int.Parse(line[3]), int.Parse(line[4])));
            break;
        case "bits":
            FlagSet flags = new FlagSet();
            flags.Set(int.Parse(line[3]));
            string answers = "";
            for (int k = 4; k < line.Length; ++k)
                answers += " " + line[k] + "=" + flags.IsSet(int.Parse(line[k]));
            Debug.Log("FlowDriver bits set " + line[3] + ":" + answers);
            break;
        default: Debug.Log("FlowDriver: unknown command " + line[2]); break;
        }
    }

    void LateUpdate()
    {
        if (controller == null)
            return;
        GameSession game = GameSession.Instance;
        Debug.Log("FlowDriver " + key + " " + (Time.frameCount - firstFrame) + ": started " + game.started + " attempt " + controller.attemptStarted +
                  " running " + controller.running + " halted " + controller.halted + " ending " + controller.IsEnding() +
                  " tries " + TriesText());
    }
}
