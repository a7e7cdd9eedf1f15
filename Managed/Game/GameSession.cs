using TolvuEngine;

// The game's progress, in memory only: chapters of ten levels, the scene flow between the
// menu, the levels and the result scenes, the tries through the level-surviving keeper, the
// option bits, and the components a level's scripts share.
public class GameSession
{
    static GameSession s_Instance;

    SessionKeeper m_Keeper;
    LevelController m_Controller;
    FlagSet m_Flags;
    HudOverlay m_Hud;
    AccelerometerInput m_Tilt;
    bool m_Started;
    int m_Level;
    int m_Chapter;
    int m_LevelsPerChapter;
    int m_ChapterCount;
    float m_CameraDepth;

    public static GameSession Instance
    {
        get
        {
            if (s_Instance == null)
                new GameSession();
            return s_Instance;
        }
    }

    GameSession()
    {
        Debug.Log("GameSession: a new game");
        if (s_Instance != null)
            return;
        s_Instance = this;
        m_Flags = new FlagSet();
        m_LevelsPerChapter = 10;
        m_ChapterCount = 1;
        m_Chapter = 1;
        m_Level = Application.loadedLevel;
    }

    public int SceneIndex(int level, int chapter)
    {
        return level + (chapter - 1) * m_LevelsPerChapter;
    }

    public void NextLevel()
    {
        m_Level += 1;
        if (m_Level > m_LevelsPerChapter)
        {
            ReturnToMenu();
            return;
        }
        Debug.Log("GameSession: next level " + m_Level);
        Application.LoadLevel(SceneIndex(m_Level, m_Chapter));
    }

    public void RestartLevel()
    {
        if (m_Keeper == null)
        {
            Debug.Log("GameSession: no level to restart, the tries have no keeper yet");
            return;
        }
        Debug.Log("GameSession: restart level " + m_Level);
        m_Keeper.tries = 3;
        Application.LoadLevel(SceneIndex(m_Level, m_Chapter));
    }

    public void LoadLevel(int level, int chapter)
    {
        Debug.Log("GameSession: load level " + level);
        m_Level = level;
        m_Chapter = chapter;
        Application.LoadLevel(SceneIndex(level, chapter));
    }

    public void OpenUnnumberedScene()
    {
        Debug.Log("GameSession: open " + GameNames.UnnumberedScene);
        Application.LoadLevel(GameNames.UnnumberedScene);
    }

    // Answers the keeper of the tries, none before the first level made it.
    public SessionKeeper Register(LevelController controller)
    {
        m_Controller = controller;
        m_Started = false;
        controller.attemptStarted = false;
        controller.running = false;
        return m_Keeper;
    }

    public void FinishLevel()
    {
        if (Application.loadedLevelName == GameNames.UnnumberedScene)
        {
            if (m_Controller == null)
            {
                Debug.Log("GameSession: a finish without a level controller is ignored");
                return;
            }
            m_Controller.EndAttempt(false, false);
        }
        else if (m_Level == m_LevelsPerChapter && m_Chapter == m_ChapterCount)
            ReturnToMenu(); // a game begun again from the menu has its three tries
        else
            Application.LoadLevel(GameNames.LevelDoneScene);
    }

    public void LoseTry()
    {
        if (m_Keeper == null)
        {
            Debug.Log("GameSession: a lost try without a keeper of the tries is ignored");
            return;
        }
        if (!m_Keeper.LoseTry())
        {
            Application.LoadLevel(GameNames.GameOverScene);
            return;
        }
        if (m_Controller == null)
        {
            Debug.Log("GameSession: a lost try without a level controller restarts nothing");
            return;
        }
        m_Controller.EndAttempt(false, false);
    }

    public void ReturnToMenu()
    {
        if (m_Keeper != null)
            m_Keeper.tries = 3;
        Application.LoadLevel(GameNames.MenuScene);
    }

    public Vector3 SpawnPoint()
    {
        if (m_Controller == null)
        {
            Debug.Log("GameSession: no level controller has a spawn point");
            return Vector3.zero;
        }
        return m_Controller.SpawnPoint();
    }

    public SessionKeeper keeper { get { return m_Keeper; } set { m_Keeper = value; } }
    public LevelController controller { get { return m_Controller; } set { m_Controller = value; } }
    public HudOverlay hud { get { return m_Hud; } set { m_Hud = value; } }
    public AccelerometerInput tilt { get { return m_Tilt; } set { m_Tilt = value; } }
    public bool started { get { return m_Started; } set { m_Started = value; } }
    public int level { get { return m_Level; } set { m_Level = value; } }
    public int chapter { get { return m_Chapter; } set { m_Chapter = value; } }
    public int levelsPerChapter { get { return m_LevelsPerChapter; } set { m_LevelsPerChapter = value; } }
    public int chapterCount { get { return m_ChapterCount; } set { m_ChapterCount = value; } }
    public float cameraDepth { get { return m_CameraDepth; } set { m_CameraDepth = value; } }
    public FlagSet flags { get { return m_Flags; } }
    public bool ButtonControls { get { return m_Flags.IsSet(FlagSet.SessionFlag.ButtonControls); } }

    // The registered controller's attempt flags.
    public bool attemptStarted
    {
        get { return m_Controller != null && m_Controller.attemptStarted; }
        set { if (m_Controller != null) m_Controller.attemptStarted = value; }
    }

    public bool running
    {
        get { return m_Controller != null && m_Controller.running; }
        set { if (m_Controller != null) m_Controller.running = value; }
    }
}
