using TolvuEngine;

// The level's exit: the actor's arrival finishes the level.
public class ExitTrigger : MonoBehaviour
{
    void OnTriggerEnter(Collider other) { Entered(other); }

    public void Entered(Collider other)
    {
        if (other == null || other.gameObject.name != GameNames.ActorName)
            return;
        LevelController controller = GameSession.Instance.controller;
        if (controller != null)
            controller.ReachExit();
    }
}
