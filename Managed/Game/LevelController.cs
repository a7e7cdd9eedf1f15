using TolvuEngine;

// The level's controller: wires the level together at start, runs the attempt cycle (the
// start countdown in overview, the set-up, the start button, the flight, and the end that
// succeeds or resets), halts the level for the pause menu and draws the caption.
public class LevelController : MonoBehaviour
{
    public Object pauseMenuPrefab;
    public float startDelay = 3f;
    public float endDelay = 2f;

    // The lever's root, found by its tag when the level leaves it empty.
    public GameObject coordinatorObject;
    public GameObject destination;
    // The goal of the attempt's success, and the end countdown: -1 idle, 0 ends this frame.
    public GameObject goalObject;
    public float endTimer = -1f;
    public bool endSuccess;

    GameObject actorObject;
    GameObject cameraObject;
    GameObject pauseButton;
    GameSession game;
    FollowCamera followCamera;
    PuzzleCoordinator m_Coordinator;
    PhysicsActor actor;
    GUITexture pauseTexture;
    HudOverlay hud;
    // The attempt's state: the start button was released; the actor has been launched; the
    // level is halted under the pause menu.
    public bool attemptStarted;
    public bool running;
    public bool halted;
    // A level object was missing at start: the controller does nothing.
    bool inert = true;

    // The caption, made again only when the chapter or the level changes.
    string caption;
    int captionChapter = -1;
    int captionLevel = -1;
    static readonly Rect captionRect = new Rect(70, 5, 200, 40);

    void Start()
    {
        game = GameSession.Instance;
        SessionKeeper keeper = game.Register(this);
        if (keeper == null)
        {
            // The keeper survives level loads with everything on its game object, so it gets a
            // game object of its own: on the controller's, the controller would survive too.
            Component added = new GameObject(GameNames.KeeperClassName).AddComponent(GameNames.KeeperClassName);
            keeper = added as SessionKeeper;
            if (keeper != null)
            {
                game.keeper = keeper;
                keeper.tries = 3;
            }
        }
        if (keeper != null)
            Debug.Log("LevelController: " + keeper.tries + " tries left");

        Debug.Log("LevelController: finding the level's objects");
        destination = RequireObject(GameObject.Find(GameNames.DestinationName), GameNames.DestinationName);
        if (coordinatorObject == null)
            coordinatorObject = GameObject.FindGameObjectWithTag(GameNames.CoordinatorTag);
        RequireObject(coordinatorObject, "tagged " + GameNames.CoordinatorTag);
        m_Coordinator = RequireComponent(coordinatorObject, "PuzzleCoordinator") as PuzzleCoordinator;
        actorObject = RequireObject(GameObject.Find(GameNames.ActorName), GameNames.ActorName);
        actor = RequireComponent(actorObject, "PhysicsActor") as PhysicsActor;
        cameraObject = RequireObject(GameObject.Find(GameNames.CameraRigName), GameNames.CameraRigName);
        followCamera = RequireComponent(cameraObject, "FollowCamera") as FollowCamera;
        pauseButton = RequireObject(GameObject.Find(GameNames.PauseButtonName), GameNames.PauseButtonName);
        pauseTexture = RequireComponent(pauseButton, "GUITexture") as GUITexture;
        GameObject hudObject = RequireObject(GameObject.Find(GameNames.HudName), GameNames.HudName);
        hud = RequireComponent(hudObject, "HudOverlay") as HudOverlay;
        AccelerometerInput tilt = RequireComponent(hudObject, "AccelerometerInput") as AccelerometerInput;
        if (missing != null)
        {
            Debug.Log("LevelController: the scene \"" + Application.loadedLevelName + "\" has no " + missing +
                      "; the level does not run");
            return;
        }
        inert = false;

        coordinator.FindPieces();
        actor.Init();
        followCamera.Setup();
        followCamera.ToggleView();
        Vector3 offset = followCamera.followOffset;
        if (game.cameraDepth == 0f)
            game.cameraDepth = offset.z;
        else
            followCamera.followOffset = new Vector3(offset.x, offset.y, game.cameraDepth);
        game.hud = hud;
        game.tilt = tilt;
    }

    // The first missing object's description, for the one line that says so.
    string missing;

    GameObject RequireObject(GameObject found, string description)
    {
        if (found == null && missing == null)
            missing = "object " + description;
        return found;
    }

    Component RequireComponent(GameObject owner, string componentClass)
    {
        if (owner == null)
            return null;
        Component found = owner.GetComponent(componentClass);
        if (found == null && missing == null)
            missing = componentClass + " on " + owner.name;
        return found;
    }

    // The frame step: the back button, the pause button and the two countdowns.
    void Update()
    {
        if (inert || halted)
            return;
        if (Input.GetButtonUp(GameNames.BackButton))
            game.ReturnToMenu();
        if (Input.touchCount > 0)
        {
            Vector2 touch = Input.GetTouch(0).position;
            if (pauseTexture.HitTest(new Vector3(touch.x, touch.y, 0f)))
                Halt();
        }
        if (startDelay > 0f)
        {
            startDelay -= Time.deltaTime;
            if (startDelay <= 0f)
            {
                startDelay = 0f;
                game.started = true;
                followCamera.ToggleView();
            }
        }
        if (endTimer > 0f)
            endTimer = Mathf.Max(0f, endTimer - Time.deltaTime);
        if (endTimer == 0f)
        {
            if (endSuccess)
                SucceedAttempt();
            else
                FailAttempt();
        }
    }

    // The button step, after the display has read this frame's touches.
    void LateUpdate()
    {
        if (inert || halted)
            return;
        if (running)
        {
            if (hud.WasReleased(1))
                FailAttempt();
            return;
        }
        if (startDelay != 0f)
            return;
        if (hud.WasReleased(0))
        {
            followCamera.panOffset = 0f;
            attemptStarted = true;
            coordinator.StartAttempt();
        }
        else if (hud.WasReleased(1))
            followCamera.ToggleView();
    }

    // The caption of the level: "Chapter c Level l" in the numbered levels, the unnumbered
    // scene's own label there, none elsewhere. Made again only when the numbers change.
    public string Caption()
    {
        int index = Application.loadedLevel;
        if (index > 0 && index <= game.levelsPerChapter)
        {
            if (game.chapter != captionChapter || game.level != captionLevel)
            {
                captionChapter = game.chapter;
                captionLevel = game.level;
                caption = GameNames.ChapterLabel + captionChapter + GameNames.LevelLabel + captionLevel;
            }
            return caption;
        }
        return Application.loadedLevelName == GameNames.UnnumberedScene ? GameNames.UnnumberedLabel : null;
    }

    // Where the caption is drawn, in screen pixels, by the immediate-mode GUI's label.
    public static Rect CaptionRect
    {
        get { return captionRect; }
    }

    void OnGUI()
    {
        if (game == null)
            return;
        string text = Caption();
        if (text != null)
            GUI.Label(captionRect, text);
    }

    public void EndAttempt(bool immediate, bool success)
    {
        endSuccess = success;
        endTimer = immediate ? 0f : endDelay;
    }

    public void GoalReached(GameObject goal)
    {
        Debug.Log("LevelController: a goal is reached");
        goalObject = goal;
        EndAttempt(false, true);
    }

    public void ReachExit()
    {
        SessionKeeper keeper = game.keeper;
        Debug.Log("LevelController: the exit is reached with " + (keeper != null ? keeper.tries.ToString() : "no") + " tries left");
        game.FinishLevel();
    }

    // Halts the level under one pause menu; a halted level is not halted again.
    public void Halt()
    {
        if (halted)
            return;
        halted = true;
        if (pauseMenuPrefab == null)
            return;
        // The data has no prefab assets: the menu's template is an inactive object of the level.
        GameObject menu = Instantiate(pauseMenuPrefab) as GameObject;
        if (menu != null)
            menu.SetActiveRecursively(true);
    }

    // The lever's coordinator, looked up on first use for the scripts that run before the start.
    public PuzzleCoordinator coordinator
    {
        get
        {
            if (m_Coordinator == null && coordinatorObject == null)
                coordinatorObject = GameObject.FindWithTag(GameNames.CoordinatorTag);
            if (m_Coordinator == null && coordinatorObject != null)
                m_Coordinator = coordinatorObject.GetComponent<PuzzleCoordinator>();
            return m_Coordinator;
        }
    }

    Vector3 PlankPosition()
    {
        PuzzleCoordinator found = coordinator;
        return found != null && found.plank != null ? found.plank.transform.position : transform.position;
    }

    Vector3 DestinationPosition()
    {
        if (destination == null)
            destination = GameObject.Find(GameNames.DestinationName);
        return destination != null ? destination.transform.position : transform.position;
    }

    // Halfway between the plank and the destination, and their distance: the overview's frame.
    public Vector3 OverviewCenter() { return (PlankPosition() + DestinationPosition()) * 0.5f; }

    public float OverviewSpan() { return (PlankPosition() - DestinationPosition()).magnitude; }

    public Vector3 SpawnPoint()
    {
        PuzzleCoordinator found = coordinator;
        return found != null ? found.SpawnPoint() : transform.position;
    }

    public bool IsEnding()
    {
        return endTimer > 0f;
    }

    void FailAttempt()
    {
        Debug.Log("LevelController: the attempt failed");
        endTimer = -1f;
        game.attemptStarted = false;
        game.running = false;
        endSuccess = false;
        if (coordinatorObject != null)
            ResetPieces();
    }

    void SucceedAttempt()
    {
        Debug.Log("LevelController: the attempt succeeded at " +
                  (goalObject != null ? goalObject.transform.position.ToString() : "no goal"));
        endTimer = -1f;
        game.attemptStarted = false;
        game.running = false;
        endSuccess = false;
        if (coordinatorObject == null)
            return;
        GoalZone goal = goalObject != null ? goalObject.GetComponent<GoalZone>() : null;
        if (goal == null)
        {
            // Nowhere to move the lever: the pieces go home as after a failure.
            Debug.Log("LevelController: a success without a goal resets the attempt in place");
            ResetPieces();
            return;
        }
        coordinator.MoveTo(goal.NextPosition());
        actor.ResetActor();
        followCamera.ComputeOverview();
        followCamera.ResetPan();
        goal.RemoveMarker();
    }

    void ResetPieces()
    {
        coordinator.ResetAll();
        actor.ResetActor();
        followCamera.ResetPan();
    }
}
