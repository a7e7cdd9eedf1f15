using TolvuEngine;

// The game's progress, one instance per process, and the level's shared components.
public sealed class GameSession
{
    static GameSession s_Instance;

    SessionKeeper m_Keeper;
    LevelController m_Controller;
    HudOverlay m_Hud;
    AccelerometerInput m_Tilt;
    readonly FlagSet m_Flags = new FlagSet();
    bool m_Started;
    int m_Level;
    int m_Chapter = 1;
    int m_LevelsPerChapter = 10;
    int m_ChapterCount = 1;
    float m_CameraDepth;

    GameSession()
    {
        m_Level = Application.loadedLevel;
    }

    public static GameSession Instance
    {
        get
        {
            if (s_Instance == null)
                s_Instance = new GameSession();
            return s_Instance;
        }
    }

    public SessionKeeper keeper { get { return m_Keeper; } set { m_Keeper = value; } }
    public LevelController controller { get { return m_Controller; } set { m_Controller = value; } }
    public HudOverlay hud { get { return m_Hud; } set { m_Hud = value; } }
    public AccelerometerInput tilt { get { return m_Tilt; } set { m_Tilt = value; } }
    public FlagSet flags { get { return m_Flags; } }
    public bool started { get { return m_Started; } set { m_Started = value; } }
    public int level { get { return m_Level; } set { m_Level = value; } }
    public int chapter { get { return m_Chapter; } set { m_Chapter = value; } }
    public int levelsPerChapter { get { return m_LevelsPerChapter; } set { m_LevelsPerChapter = value; } }
    public int chapterCount { get { return m_ChapterCount; } set { m_ChapterCount = value; } }
    public float cameraDepth { get { return m_CameraDepth; } set { m_CameraDepth = value; } }

    // With tries left the attempt ends as a failure after the controller's end delay.
    public void LoseTry()
    {
        if (m_Keeper != null && !m_Keeper.LoseTry())
        {
            Application.LoadLevel(GameNames.GameOverScene);
            return;
        }
        if (m_Controller != null)
            m_Controller.EndAttempt(false, false);
    }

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

    public bool ButtonControls { get { return m_Flags.IsSet(FlagSet.SessionFlag.ButtonControls); } }
}
