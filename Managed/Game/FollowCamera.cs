using TolvuEngine;

// The level's camera: an overview of the lever and the destination from a distance that grows
// with their separation, or a view trailing the actor from behind and above, leading where it
// heads. Before the launch two fingers zoom and one pans; the zoom carries to later levels.
public class FollowCamera : MonoBehaviour
{
    public GameObject target;
    public Vector3 lookPoint;
    public Vector3 overviewLook;
    public Vector3 overviewPosition;
    public Vector3 followOffset = new Vector3(10, 10, -45);
    public Vector3 lookOffset = new Vector3(0, 10, 0);
    public float zoomNear = -15;
    public float zoomFar = -40;
    public float overviewLift = 5;
    public float overviewPullback = -0.77596629f;
    public float positionRate = 5;
    public float lookRate = 2;
    public float leadLimit = 20;
    public float leadFactor = 0.5f;
    public float panMin = -331;
    public float panMax = -50;
    public float panOffset;
    public bool following = true;

    Transform m_Transform;
    Transform m_Target;
    Rigidbody m_TargetBody;
    bool m_ReportedNoController;

    public void Setup()
    {
        m_Transform = transform;
        target = GameObject.Find(GameNames.ActorName);
        if (target == null)
            Debug.LogError("The camera " + name + " finds no " + GameNames.ActorName + " to follow", this);
        else
        {
            m_Target = target.transform;
            m_TargetBody = target.rigidbody;
        }
        if (rigidbody != null)
            rigidbody.freezeRotation = true;
        ComputeOverview();
        // At the actor's x, where the follow view starts from.
        if (m_Target != null)
        {
            Vector3 a = m_Target.position;
            m_Transform.position = new Vector3(a.x, a.y + followOffset.y, a.z + followOffset.z);
        }
        panOffset = 0;
    }

    LevelController Controller()
    {
        LevelController controller = GameSession.Instance.controller;
        if (controller == null && !m_ReportedNoController)
        {
            m_ReportedNoController = true;
            Debug.LogError("The camera " + name + " has no level controller to frame the level by", this);
        }
        return controller;
    }

    public void ComputeOverview()
    {
        LevelController controller = Controller();
        if (controller == null)
            return;
        Vector3 c = controller.OverviewCenter();
        float s = controller.OverviewSpan();
        Vector3 p = c + Vector3.forward * (s * overviewPullback);
        overviewPosition = new Vector3(p.x, followOffset.y + overviewLift, p.z);
        lookPoint = c;
        overviewLook = c;
    }

    public void ToggleView()
    {
        following = !following;
        if (!following)
            CentreOverview();
    }

    public void ResetPan()
    {
        panOffset = 0;
        if (!following)
            CentreOverview();
    }

    void CentreOverview()
    {
        LevelController controller = Controller();
        if (controller != null)
            overviewLook = controller.OverviewCenter();
    }

    // After the actor's forces.
    void LateUpdate()
    {
        GameSession game = GameSession.Instance;
        HudOverlay hud = game.hud;
        Step(Time.deltaTime, game.running, hud != null ? hud.gesture : null);
    }

    public void Step(float dt, bool running, TouchGesture gesture)
    {
        if (m_Transform == null)
            m_Transform = transform;
        if (!running && gesture != null)
        {
            if (gesture.pinchDelta != 0)
            {
                float z = followOffset.z - gesture.pinchDelta * 0.1f;
                if (z > zoomNear)
                    z = zoomNear;
                else if (z < zoomFar)
                    z = zoomFar;
                followOffset.z = z;
                GameSession.Instance.cameraDepth = z;
            }
            else if (gesture.dragDelta.x != 0)
            {
                float x = m_Transform.position.x + gesture.dragDelta.x;
                if (x > panMin && x < panMax)
                    panOffset += gesture.dragDelta.x;
            }
        }
        Vector3 position = m_Transform.position;
        if (following)
        {
            if (m_Target == null)
                return;
            Vector3 a = m_Target.position;
            float vx = m_TargetBody != null ? m_TargetBody.velocity.x : 0;
            float lead = Mathf.Clamp(vx * leadFactor, -leadLimit, leadLimit) + panOffset;
            Vector3 lookTarget = new Vector3(a.x + lead, a.y + lookOffset.y, a.z);
            Vector3 positionTarget = new Vector3(a.x + lead, a.y + followOffset.y, a.z + followOffset.z);
            m_Transform.position = Vector3.Lerp(position, positionTarget, dt * positionRate);
            lookPoint = Vector3.Lerp(lookPoint, lookTarget, dt * lookRate);
        }
        else
        {
            m_Transform.position = Vector3.Lerp(position, overviewPosition, dt * positionRate);
            lookPoint = Vector3.Lerp(lookPoint, overviewLook, dt * lookRate);
        }
        m_Transform.LookAt(lookPoint, Vector3.up);
    }
}
