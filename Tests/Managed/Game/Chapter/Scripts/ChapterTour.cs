using System.Collections.Generic;
using TolvuEngine;

// Tours the game's sixteen scenes from its menu: loads each by build index, then by name, and in
// each checks that every name its scripts look up is there with the components they expect:
// exactly once for a name found by GameObject.Find or by tag, as a child for a child's name.
// It logs "ChapterTour <index> <name>: ..." for each scene and "ChapterTour problem: ..." for
// each fault, then "ChapterTour done".
public class ChapterTour : MonoBehaviour
{
    static bool s_Touring;

    static readonly string[] Scenes = {
        GameNames.MenuScene, "Level01", "Level02", "Level03", "Level04", "Level05", "Level06", "Level07", "Level08",
        "Level09", "Level10", GameNames.LevelDoneScene, GameNames.GameOverScene, GameNames.LevelSelectScene,
        GameNames.OptionsScene, GameNames.UnnumberedScene};

    // The step: 2k loads scene k by index, 2k + 1 by name; each is checked a few frames later.
    int m_Step = -1;
    int m_Wait;

    void Awake()
    {
        if (s_Touring)
        {
            Destroy(gameObject);
            return;
        }
        s_Touring = true;
        DontDestroyOnLoad(gameObject);
    }

    void Update()
    {
        if (++m_Wait < 4)
            return;
        m_Wait = 0;
        if (m_Step >= 0)
            Check(m_Step / 2);
        ++m_Step;
        if (m_Step >= 2 * Scenes.Length)
        {
            Debug.Log("ChapterTour done");
            Application.Quit();
            enabled = false;
            return;
        }
        int index = m_Step / 2;
        // The session's level gives the caption its number, as the level select sets it.
        if (index >= 1 && index <= 10)
            GameSession.Instance.level = index;
        if (m_Step % 2 == 0)
            Application.LoadLevel(index);
        else
            Application.LoadLevel(Scenes[index]);
    }

    static void Problem(string what) { Debug.Log("ChapterTour problem: " + what); }

    // The active game objects of the scene by name.
    static Dictionary<string, List<GameObject>> ObjectsByName()
    {
        Dictionary<string, List<GameObject>> byName = new Dictionary<string, List<GameObject>>();
        foreach (Object found in Object.FindObjectsOfType(typeof(GameObject)))
        {
            GameObject go = (GameObject)found;
            List<GameObject> list;
            if (!byName.TryGetValue(go.name, out list))
                byName[go.name] = list = new List<GameObject>();
            list.Add(go);
        }
        return byName;
    }

    static bool Has(GameObject go, string component) { return go.GetComponent(component) != null; }

    // A name found by GameObject.Find: exactly one object, with the components.
    static GameObject One(Dictionary<string, List<GameObject>> byName, string looker, string name, params string[] components)
    {
        List<GameObject> list;
        int count = byName.TryGetValue(name, out list) ? list.Count : 0;
        if (count != 1)
        {
            Problem(looker + " finds \"" + name + "\": " + count + " objects");
            return null;
        }
        foreach (string component in components)
            if (!Has(list[0], component))
                Problem(looker + " finds \"" + name + "\" without a " + component);
        return list[0];
    }

    // A child's name looked up under the object.
    static void Child(GameObject parent, string looker, string name, params string[] components)
    {
        Transform child = parent.transform.Find(name);
        if (child == null)
        {
            Problem(looker + " on \"" + parent.name + "\" finds no child \"" + name + "\"");
            return;
        }
        foreach (string component in components)
            if (!Has(child.gameObject, component))
                Problem(looker + " on \"" + parent.name + "\" finds its child \"" + name + "\" without a " + component);
    }

    static List<T> All<T>() where T : Component
    {
        List<T> list = new List<T>();
        foreach (Object found in Object.FindObjectsOfType(typeof(T)))
            list.Add((T)found);
        return list;
    }

    void Check(int index)
    {
        string name = Scenes[index];
        if (Application.loadedLevel != index || Application.loadedLevelName != name)
            Problem("scene " + index + " " + name + " loaded as " + Application.loadedLevel + " " + Application.loadedLevelName);
        Dictionary<string, List<GameObject>> byName = ObjectsByName();
        int checks = 0;
        foreach (LevelController c in All<LevelController>())
        {
            ++checks;
            One(byName, "LevelController", GameNames.DestinationName);
            One(byName, "LevelController", GameNames.ActorName, "PhysicsActor", "Rigidbody", "Collider");
            One(byName, "LevelController", GameNames.CameraRigName, "FollowCamera", "Camera");
            One(byName, "LevelController", GameNames.PauseButtonName, "GUITexture");
            GameObject hud = One(byName, "LevelController", GameNames.HudName, "HudOverlay", "AccelerometerInput", "TouchGesture");
            One(byName, "FollowCamera", GameNames.ControllerName, "LevelController");
            GameObject[] tagged = GameObject.FindGameObjectsWithTag(GameNames.CoordinatorTag);
            if (tagged.Length != 1 || !Has(tagged[0], "PuzzleCoordinator") || !Has(tagged[0], "TrajectoryPreview"))
                Problem("LevelController finds " + tagged.Length + " objects tagged " + GameNames.CoordinatorTag);
            if (c.pauseMenuPrefab == null || ((GameObject)c.pauseMenuPrefab).GetComponent("PauseMenu") == null)
                Problem("LevelController has no pause menu to copy");
            if (hud != null)
            {
                // In touch mode the display has destroyed the arrows' textures at its start.
                foreach (string button in new string[] {GameNames.ActionButtonName, GameNames.SecondButtonName})
                    Child(hud, "HudOverlay", button, "GUITexture");
                foreach (string button in new string[] {GameNames.LeftButtonName, GameNames.RightButtonName,
                                                        GameNames.UpButtonName, GameNames.DownButtonName})
                    Child(hud, "HudOverlay", button);
            }
            string caption = c.Caption();
            Debug.Log("ChapterTour " + index + " " + name + ": caption " + (caption != null ? "\"" + caption + "\"" : "none"));
        }
        foreach (PuzzleCoordinator c in All<PuzzleCoordinator>())
        {
            ++checks;
            One(byName, "PuzzleCoordinator", GameNames.WeightName, "DragHandle", "Rigidbody", "Collider");
            One(byName, "PuzzleCoordinator", GameNames.PivotHandleName, "HingeDragHandle", "Rigidbody", "Collider");
            One(byName, "PuzzleCoordinator", GameNames.PlankName, "FreezablePiece", "Rigidbody", "HingeJoint", "Collider");
            One(byName, "PuzzleCoordinator", GameNames.ReleaseTriggerName, "Collider");
        }
        foreach (PhysicsActor a in All<PhysicsActor>())
        {
            ++checks;
            One(byName, "PhysicsActor", GameNames.ActorMarkerName, "Renderer");
            Child(a.gameObject, "LinkedBodyController", GameNames.GripName);
        }
        foreach (LinkedBodyController r in All<LinkedBodyController>())
        {
            ++checks;
            One(byName, "LinkedBodyController", GameNames.GripName);
        }
        foreach (GoalZone g in All<GoalZone>())
        {
            ++checks;
            Child(g.gameObject, "GoalZone", GameNames.NextMarkerName);
        }
        foreach (TriggerZone p in All<TriggerZone>())
        {
            ++checks;
            Child(p.gameObject, "TriggerZone", GameNames.PadSurfaceName, "Collider");
            if (p.animation == null || p.animation[GameNames.PadAnimationName] == null)
                Problem("TriggerZone on \"" + p.name + "\" has no " + GameNames.PadAnimationName + " clip");
        }
        foreach (MainMenu m in All<MainMenu>())
        {
            ++checks;
            Child(m.gameObject, "MainMenu", GameNames.HighlightChildName, "Renderer");
        }
        foreach (RetryMenuButtons b in All<RetryMenuButtons>())
        {
            ++checks;
            One(byName, "RetryMenuButtons", GameNames.RetryButtonName, "Collider");
            One(byName, "RetryMenuButtons", GameNames.MenuButtonName, "Collider");
        }
        foreach (NextLevelButton b in All<NextLevelButton>())
        {
            ++checks;
            One(byName, "NextLevelButton", GameNames.NextButtonName, "Collider");
        }
        foreach (LevelSelect s in All<LevelSelect>())
        {
            ++checks;
            for (int level = 1; level <= 10; ++level)
                One(byName, "LevelSelect", GameNames.LevelButtonPrefix + level, "LevelButton", "Collider");
        }
        foreach (LevelButton b in All<LevelButton>())
        {
            ++checks;
            One(byName, "LevelButton", GameNames.LevelSelectName, "LevelSelect");
        }
        foreach (OptionButton b in All<OptionButton>())
        {
            ++checks;
            One(byName, "OptionButton", GameNames.OptionsScene, "OptionSwitcher");
        }
        Debug.Log("ChapterTour " + index + " " + name + ": " + checks + " behaviours checked");
    }
}
