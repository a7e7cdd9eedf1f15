using TolvuEngine;

// Plays the milestone level as a player would, with the arrow buttons: once the countdown is
// over and no attempt is on or ending, it waits ten frames for the lever to settle and releases
// the start button (the stub display's bit 0) for one frame; once the thrown actor is 1.5
// above the plank it holds the right arrow (bit 3) for one frame, which sends it on towards the
// goal or the exit. It logs the plank's place at each throw and the
// scene it starts in.
public class MilestoneDriver : MonoBehaviour
{
    // Frames the lever settles before each throw; a file "MilestoneSettle.txt" beside the data
    // may give more, for a still frame of the follow view.
    int SettleFrames = 10;

    HudOverlay m_Hud;
    LevelController m_Controller;
    int m_Throws;
    const float PushHeight = 1.5f;

    int m_IdleFrames;
    bool m_Pushed;

    void Start()
    {
        string settle = System.IO.Path.Combine(System.IO.Path.Combine(Application.dataPath, ".."), "MilestoneSettle.txt");
        if (System.IO.File.Exists(settle))
            SettleFrames = int.Parse(System.IO.File.ReadAllText(settle).Trim());
        Debug.Log("MilestoneDriver in " + Application.loadedLevelName);
        GameObject hud = GameObject.Find(GameNames.HudName);
        m_Hud = hud != null ? hud.GetComponent<HudOverlay>() : null;
        GameObject controller = GameObject.Find(GameNames.ControllerName);
        m_Controller = controller != null ? controller.GetComponent<LevelController>() : null;
        GameSession.Instance.flags.Set((int)FlagSet.SessionFlag.ButtonControls);
    }

    void Update()
    {
        if (m_Hud == null || m_Controller == null)
            return;
        m_Hud.releasedBits = 0;
        m_Hud.heldBits = 0;
        Vector3 plank = m_Controller.coordinator.plank.transform.position;
        if (m_Controller.running && !m_Pushed && GameObject.Find(GameNames.ActorName).transform.position.y > plank.y + PushHeight)
        {
            m_Pushed = true;
            BitHelper.Instance.Set(ref m_Hud.heldBits, 3);
        }
        bool idle = GameSession.Instance.started && !m_Controller.attemptStarted && !m_Controller.running &&
                    !m_Controller.IsEnding();
        m_IdleFrames = idle ? m_IdleFrames + 1 : 0;
        if (m_IdleFrames != SettleFrames)
            return;
        Debug.Log(string.Format("MilestoneDriver throw {0} from plank x {1:R} y {2:R} z {3:R}", ++m_Throws, plank.x,
                                plank.y, plank.z));
        BitHelper.Instance.Set(ref m_Hud.releasedBits, 0);
        m_Pushed = false;
    }
}
