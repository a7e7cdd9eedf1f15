using TolvuEngine;

// A rope of jointed links the flying actor grabs with button 0, climbs with buttons 4 and 5
// and lets go of by lifting button 0, flying off with the rope's swing. While it hangs, the
// actor is kinematic under the grip, and a stripped copy of it hangs from the held link by a
// hinge, so that the rope carries its weight and swings.
public class LinkedBodyController : MonoBehaviour
{
    public enum ClimbState
    {
        ToNextLink = 0,
        ToPreviousLink = 1,
        Hanging = 2
    }

    public Rigidbody[] links;
    public GameObject actorObject;
    public PhysicsActor actor;
    public GameObject hangingCopy;
    public GameObject grip;
    public bool attached;
    public bool arrived;
    public ClimbState climbState = ClimbState.Hanging;
    public int linkIndex;
    public float grabRadius;
    public float arriveDistance = 0.25f;
    public float climbInterval = 0.25f;
    public float releaseMinSpeed = 15;
    public float climbTimer = 0.25f;
    public Vector3 linkPosition;

    Transform m_Grip;
    Vector3 m_GripPlace;
    Transform m_Actor;
    Rigidbody m_ActorBody;
    Rigidbody m_Hand;
    HingeJoint m_HandHinge;
    bool m_Usable;
    bool m_Started;

    void Start() { Begin(); }

    public void Begin()
    {
        if (m_Started)
            return;
        m_Started = true;
        climbState = ClimbState.Hanging;
        attached = false;
        links = GetComponentsInChildren<Rigidbody>();
        climbTimer = climbInterval;
        grip = GameObject.Find(GameNames.GripName);
        actorObject = GameObject.Find(GameNames.ActorName);
        actor = actorObject != null ? actorObject.GetComponent<PhysicsActor>() : null;
        m_Usable = true;
        if (links.Length == 0 || !(grabRadius > 0))
        {
            Debug.LogError("The rope " + name + (links.Length == 0 ? " has no links" : " has a grab radius of " + grabRadius) +
                           "; it cannot be grabbed", this);
            m_Usable = false;
        }
        if (grip == null || actor == null)
        {
            Debug.LogError("The rope " + name + " finds no " + (grip == null ? GameNames.GripName : GameNames.ActorName + " actor") +
                           "; it cannot be grabbed", this);
            m_Usable = false;
        }
        if (!m_Usable)
            return;
        m_Grip = grip.transform;
        m_Actor = actorObject.transform;
        m_ActorBody = actorObject.rigidbody;
    }

    public void SetGripPosition(Vector3 p)
    {
        m_GripPlace = p;
        m_Grip.position = p;
    }

    // The grip is the actor's hand, a child of it: the actor moves under the grip's place and
    // the hand is put back there, so that it keeps its place on the actor.
    public void PlaceActor()
    {
        m_Actor.position = m_GripPlace - m_Actor.up * actor.hangOffset;
        m_Grip.position = m_GripPlace;
    }

    // After the heads-up display has read the frame's touches.
    void LateUpdate()
    {
        GameSession game = GameSession.Instance;
        Step(game.hud, game.running, Time.deltaTime);
    }

    public void Step(HudOverlay hud, bool running, float dt)
    {
        if (!m_Usable || hud == null)
            return;
        // The rope lets go when the flight ends, so that the reset actor is not held under the
        // grip; and it is grabbed only in flight.
        if (!running)
        {
            if (attached)
                LetGo();
            return;
        }
        if (hud.WasPressed(0))
        {
            if (!attached)
                Grab();
            return;
        }
        if (!attached)
            return;
        if (arrived)
            climbTimer += dt;
        if (m_ActorBody != null)
            m_ActorBody.isKinematic = true;
        linkPosition = links[linkIndex].position;
        if (hud.WasReleased(0))
            Release();
        if (climbState == ClimbState.Hanging)
        {
            SetGripPosition(linkPosition);
            PlaceActor();
            if (climbTimer >= climbInterval)
            {
                if (hud.IsHeld(4) && linkIndex + 1 < links.Length)
                    StartClimb(ClimbState.ToNextLink);
                else if (hud.IsHeld(5) && linkIndex - 1 >= 0)
                    StartClimb(ClimbState.ToPreviousLink);
            }
        }
        else
            Climb(climbState == ClimbState.ToNextLink ? linkIndex + 1 : linkIndex - 1, dt);
    }

    void StartClimb(ClimbState toward)
    {
        climbTimer = 0;
        arrived = false;
        climbState = toward;
    }

    void Climb(int target, float dt)
    {
        Vector3 delta = links[target].position - m_GripPlace;
        if (delta.magnitude < arriveDistance)
        {
            climbState = ClimbState.Hanging;
            linkIndex = target;
            if (m_Hand != null)
                m_Hand.velocity = Vector3.zero;
            if (m_HandHinge != null)
                m_HandHinge.connectedBody = links[target];
            arrived = true;
        }
        else
        {
            SetGripPosition(m_GripPlace + delta.normalized * actor.climbSpeed * dt);
            PlaceActor();
        }
    }

    // The last link within grabRadius of the grip is held.
    void Grab()
    {
        linkIndex = -1;
        Vector3 reach = m_Grip.position;
        for (int i = 0; i < links.Length; ++i)
            if (links[i] != null && (links[i].transform.position - reach).magnitude < grabRadius)
                linkIndex = i;
        if (linkIndex < 0)
            return;
        attached = true;
        hangingCopy = (GameObject)Instantiate(actorObject);
        Transform hand = hangingCopy.transform.Find(GameNames.GripName);
        if (hand == null)
        {
            Debug.LogError("The actor " + actorObject.name + " has no hand " + GameNames.GripName + " to hang by", this);
            Destroy(hangingCopy);
            hangingCopy = null;
            attached = false;
            return;
        }
        m_Hand = hand.gameObject.AddComponent<Rigidbody>();
        m_Hand.constraints = RigidbodyConstraints.None;
        m_HandHinge = hand.gameObject.AddComponent<HingeJoint>();
        m_HandHinge.connectedBody = links[linkIndex];
        FixedJoint hold = hangingCopy.AddComponent<FixedJoint>();
        hold.connectedBody = m_Hand;
        Rigidbody copyBody = hangingCopy.rigidbody;
        if (copyBody != null)
        {
            copyBody.constraints = RigidbodyConstraints.None;
            if (m_ActorBody != null)
                copyBody.velocity = m_ActorBody.velocity;
        }
        if (hangingCopy.collider != null)
            DestroyImmediate(hangingCopy.collider);
        if (hangingCopy.renderer != null)
            DestroyImmediate(hangingCopy.renderer);
        if (hand.renderer != null)
            DestroyImmediate(hand.renderer);
    }

    // Button 0 lifted: the actor flies off with the held link's swing, at least
    // releaseMinSpeed sideways when the link moves sideways at all.
    void Release()
    {
        DropCopy();
        if (m_ActorBody == null)
            return;
        m_ActorBody.isKinematic = false;
        Vector3 v = links[linkIndex].velocity * 2.5f;
        m_ActorBody.velocity = v;
        if (v.x != 0 && Mathf.Abs(v.x) < releaseMinSpeed)
            m_ActorBody.velocity = new Vector3(v.x > 0 ? releaseMinSpeed : -releaseMinSpeed, 2 * v.y, 0);
    }

    void LetGo() { DropCopy(); }

    void DropCopy()
    {
        if (hangingCopy != null)
            Destroy(hangingCopy);
        hangingCopy = null;
        m_Hand = null;
        m_HandHinge = null;
        attached = false;
        climbState = ClimbState.Hanging;
    }
}
