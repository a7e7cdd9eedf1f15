using TolvuEngine;

// Does the level controller's start for a lever with a fault, then lets the level play: it
// logs once a second that frames still run.
public class LeverFaultReporter : MonoBehaviour
{
    void Start()
    {
        GameSession game = GameSession.Instance;
        LevelController controller = GameObject.Find(GameNames.ControllerName).GetComponent<LevelController>();
        GameObject hud = GameObject.Find(GameNames.HudName);
        game.controller = controller;
        game.hud = hud.GetComponent<HudOverlay>();
        game.tilt = hud.GetComponent<AccelerometerInput>();
        game.started = true;
        controller.coordinator.FindPieces();
        GameObject.Find(GameNames.ActorName).GetComponent<PhysicsActor>().Init();
    }

    void Update()
    {
        if (Time.frameCount % 30 == 0)
            Debug.Log("LeverFaults still playing at frame " + Time.frameCount);
        if (Time.frameCount == 45)
        {
            LevelController controller = GameSession.Instance.controller;
            controller.attemptStarted = true;
            controller.coordinator.StartAttempt();
        }
    }
}
