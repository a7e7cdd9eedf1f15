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

    public GameObject destination;
    public GameObject goalObject;
    public float endDelay = 2;
    public float endTimer = -1;
    public bool endSuccess;

    public void EndAttempt(bool immediate, bool success)
    {
        endSuccess = success;
        endTimer = immediate ? 0 : endDelay;
    }

    public void GoalReached(GameObject goal)
    {
        Debug.Log("Goal reached");
        goalObject = goal;
        EndAttempt(false, true);
    }

    public void ReachExit() { Debug.Log("Exit reached"); }

    public bool IsEnding() { return endTimer > 0; }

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

    public Vector3 OverviewCenter() { return (PlankPosition() + DestinationPosition()) * 0.5f; }

    public float OverviewSpan() { return (PlankPosition() - DestinationPosition()).magnitude; }

    public Vector3 SpawnPoint()
    {
        PuzzleCoordinator found = coordinator;
        return found != null ? found.SpawnPoint() : transform.position;
    }
}
