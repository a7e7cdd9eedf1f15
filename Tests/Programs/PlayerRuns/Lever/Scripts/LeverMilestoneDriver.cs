using TolvuEngine;

// Does the level controller's part for three attempts: each sets the weight's height (offset
// -1.2, 0, +1.2 from its home), presses start, waits for the thrown actor to come back down to
// the height it was thrown from, logs where, and puts the lever back.
public class LeverMilestoneDriver : MonoBehaviour
{
    static readonly float[] s_Heights = {-1.2f, 0, 1.2f};

    // The actor's centre when it rests on the plank.
    const float LaunchHeight = 3;

    PuzzleCoordinator m_Coordinator;
    PhysicsActor m_Actor;
    LevelController m_Controller;
    int m_Attempt;
    int m_Phase;
    float m_Peak;
    int m_FlightSteps;

    void Start()
    {
        GameSession game = GameSession.Instance;
        m_Controller = GameObject.Find(GameNames.ControllerName).GetComponent<LevelController>();
        GameObject hud = GameObject.Find(GameNames.HudName);
        game.controller = m_Controller;
        game.hud = hud.GetComponent<HudOverlay>();
        game.tilt = hud.GetComponent<AccelerometerInput>();
        // Buttons steer, and none is held: the flight is the throw's alone.
        game.flags.Set((int)FlagSet.SessionFlag.ButtonControls);
        game.started = true;
        m_Coordinator = m_Controller.coordinator;
        m_Coordinator.FindPieces();
        m_Actor = GameObject.Find(GameNames.ActorName).GetComponent<PhysicsActor>();
        m_Actor.Init();
    }

    void Update()
    {
        if (m_Attempt >= s_Heights.Length)
            return;
        if (m_Phase == 0)
        {
            m_Coordinator.weightHandle.Move(s_Heights[m_Attempt]);
            m_Phase = 1;
        }
        else if (m_Phase == 1)
        {
            m_Controller.attemptStarted = true;
            m_Coordinator.StartAttempt();
            m_Peak = -1000;
            m_FlightSteps = 0;
            m_Phase = 2;
        }
    }

    void FixedUpdate()
    {
        if (m_Phase != 2)
            return;
        Vector3 p = m_Actor.transform.position;
        m_Peak = Mathf.Max(m_Peak, p.y);
        m_FlightSteps++;
        bool landed = m_Controller.running && m_Peak > LaunchHeight + 0.5f && p.y <= LaunchHeight;
        if (!landed && m_FlightSteps < 600)
            return;
        if (landed)
            Debug.Log(string.Format("LeverMilestone landing {0} height {1:R} x {2:R} peak {3:R}", m_Attempt,
                                    s_Heights[m_Attempt], p.x, m_Peak));
        else
            Debug.Log("LeverMilestone no landing " + m_Attempt + " peak " + m_Peak);
        m_Controller.running = false;
        m_Controller.attemptStarted = false;
        m_Coordinator.ResetAll();
        m_Actor.ResetActor();
        m_Attempt++;
        m_Phase = 0;
        if (m_Attempt == s_Heights.Length)
            Debug.Log("LeverMilestone done");
    }
}
