using TolvuEngine;

// The level's attempt state that the lever, the actor and the preview read.
public class LevelController : MonoBehaviour
{
    public GameObject coordinatorObject;
    public bool attemptStarted;
    public bool running;
    public bool halted;

    PuzzleCoordinator m_Coordinator;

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

    public Vector3 SpawnPoint()
    {
        PuzzleCoordinator found = coordinator;
        return found != null ? found.SpawnPoint() : transform.position;
    }
}
