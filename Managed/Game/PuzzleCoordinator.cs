using TolvuEngine;

// Ties the lever's pieces together: finds them, puts them home after an attempt, moves the
// whole lever on after a reached goal, drops the weight at the start and gives the actor's
// spawn point.
public class PuzzleCoordinator : MonoBehaviour
{
    public GameObject weight;
    public GameObject pivotHandle;
    public GameObject plank;
    public GameObject releaseTrigger;
    public TrajectoryPreview preview;
    public Vector3 spawnOffset;
    public Vector3 triggerOffset;

    DragHandle m_Weight;
    HingeDragHandle m_Pivot;
    FreezablePiece m_Plank;
    bool m_Found;

    void Awake() { preview = GetComponent<TrajectoryPreview>(); }

    // The level controller calls this at its start; the pieces then take their homes at once,
    // whichever of their starts the engine runs first.
    public void FindPieces()
    {
        m_Found = true;
        weight = Find(GameNames.WeightName);
        pivotHandle = Find(GameNames.PivotHandleName);
        plank = Find(GameNames.PlankName);
        releaseTrigger = Find(GameNames.ReleaseTriggerName);
        m_Weight = Piece<DragHandle>(weight);
        m_Pivot = Piece<HingeDragHandle>(pivotHandle);
        m_Plank = Piece<FreezablePiece>(plank);
        if (m_Plank != null)
            m_Plank.Begin();
        if (m_Pivot != null)
            m_Pivot.Begin();
        if (m_Weight != null)
            m_Weight.Begin();
    }

    GameObject Find(string pieceName)
    {
        GameObject found = GameObject.Find(pieceName);
        if (found == null)
            Debug.LogError("The lever has no " + pieceName, this);
        return found;
    }

    T Piece<T>(GameObject piece) where T : Component
    {
        if (piece == null)
            return null;
        T found = piece.GetComponent<T>();
        if (found == null)
            Debug.LogError("The lever piece " + piece.name + " has no " + typeof(T).Name, piece);
        return found;
    }

    void EnsurePieces()
    {
        if (!m_Found)
            FindPieces();
    }

    public void ResetAll()
    {
        EnsurePieces();
        if (m_Weight != null)
            m_Weight.ResetPose();
        if (m_Pivot != null)
            m_Pivot.ResetPose();
        if (m_Plank != null)
            m_Plank.ResetPose();
        if (preview != null)
            preview.Rebuild();
    }

    public void MoveTo(Vector3 p)
    {
        EnsurePieces();
        transform.position = new Vector3(p.x, transform.position.y, p.z);
        if (m_Pivot != null)
            m_Pivot.MoveTo(p);
        if (m_Plank != null)
            m_Plank.MoveTo(p);
        if (m_Weight != null)
            m_Weight.MoveTo(p);
        if (preview != null)
            preview.Rebuild();
        if (releaseTrigger != null)
            releaseTrigger.transform.position = p + triggerOffset;
    }

    public void StartAttempt()
    {
        EnsurePieces();
        if (m_Weight == null)
            return;
        m_Weight.Drop();
        if (preview != null)
            preview.keepLeft = preview.keepTime;
    }

    public Vector3 SpawnPoint()
    {
        EnsurePieces();
        return (plank != null ? plank.transform.position : transform.position) + spawnOffset;
    }

    public DragHandle weightHandle { get { EnsurePieces(); return m_Weight; } }
    public HingeDragHandle pivot { get { EnsurePieces(); return m_Pivot; } }
    public FreezablePiece plankPiece { get { EnsurePieces(); return m_Plank; } }
}
