using TolvuEngine;

// The body the lever throws. Kinematic at the lever's spawn point during set-up, a dynamic
// body on the level's plane once launched, steered by tilt or the arrow buttons, pushed by
// pads and launchers, stopped where a hazard caught it, and put back at each reset.
public class PhysicsActor : MonoBehaviour
{
    public enum ActorFlag
    {
        HitHazardA = 1,
        HitHazardB = 2,
        Frozen = 4,
        OnPad = 8,
        Captured = 16
    }

    // Set-up: position y and z and all rotations frozen (the value 1 names no constraint and
    // the body drops it). Flight: position z and rotation x.
    public const int SetUpConstraints = 125;
    public const int FlightConstraints = 24;

    public GameObject marker;
    public TriggerZone pad;
    public Launcher captor;
    public int state;
    public float launchPushTime = 1;
    public float climbSpeed = 50;
    public float jumpForce = 300;
    public float jumpTime = 0.5f;
    public float hangOffset = 3;
    public float maxTiltSpeed = 300;
    public float tiltGain = 25;
    public float captureForceScale = 1000;
    public float captureDelay = 1;
    public float captureLift = 0.75f;
    public float captureSide = 0.35f;
    public float captureTime;
    public float captureDelayLeft;
    public float captureTimeLeft;
    public float jumpTimeLeft;
    public float launchPushLeft;
    public Vector2 buttonForce = new Vector2(400, 200);
    public Vector3 launchPush;
    public Vector3 spawnPosition;
    public Quaternion spawnRotation = Quaternion.identity;

    Rigidbody m_Body;
    Renderer m_MarkerRenderer;
    bool m_ReportedNoBody;
    bool m_ReportedNoTilt;
    bool m_ReportedNoHud;
    bool m_ReportedNoController;

    Rigidbody body
    {
        get
        {
            if (m_Body == null)
            {
                m_Body = rigidbody;
                if (m_Body == null && !m_ReportedNoBody)
                {
                    m_ReportedNoBody = true;
                    Debug.LogError("The actor " + name + " has no rigid body", this);
                }
            }
            return m_Body;
        }
    }

    public bool Has(ActorFlag flag) { return (state & (int)flag) != 0; }
    void Raise(ActorFlag flag) { state |= (int)flag; }
    void Lower(ActorFlag flag) { state &= ~(int)flag; }

    public bool IsOnPad() { return Has(ActorFlag.OnPad); }
    public bool IsCaptured() { return Has(ActorFlag.Captured); }

    public void Init()
    {
        Rigidbody b = body;
        if (b != null)
        {
            b.isKinematic = true;
            b.constraints = (RigidbodyConstraints)SetUpConstraints;
            spawnRotation = b.rotation;
        }
        marker = GameObject.Find(GameNames.ActorMarkerName);
        if (marker == null)
            Debug.LogError("No actor marker " + GameNames.ActorMarkerName + " in the level", this);
        else
            m_MarkerRenderer = marker.renderer;
        ShowMarker(false);
        ResetActor();
    }

    public void ResetActor()
    {
        HingeJoint hinge = GetComponent<HingeJoint>();
        if (hinge != null)
            DestroyImmediate(hinge);
        LevelController controller = GameSession.Instance.controller;
        if (controller != null)
            spawnPosition = controller.SpawnPoint();
        else if (!m_ReportedNoController)
        {
            m_ReportedNoController = true;
            Debug.LogError("The actor " + name + " has no level controller to take its spawn point from", this);
        }
        // The jump and capture delay go too, so that neither carries into the next flight.
        captureTimeLeft = 0;
        launchPushLeft = 0;
        jumpTimeLeft = 0;
        captureDelayLeft = 0;
        Rigidbody b = body;
        if (b != null)
        {
            b.constraints = (RigidbodyConstraints)SetUpConstraints;
            b.isKinematic = true;
        }
        ShowMarker(false);
        transform.rotation = spawnRotation;
        transform.position = spawnPosition;
        if (captor != null)
            captor.armed = false;
        pad = null;
        captor = null;
        state = 0;
    }

    public void Launch()
    {
        launchPushLeft = launchPushTime;
        Rigidbody b = body;
        if (b == null)
            return;
        b.isKinematic = false;
        b.constraints = (RigidbodyConstraints)FlightConstraints;
        b.freezeRotation = true;
    }

    public void EnterPad(TriggerZone zone)
    {
        pad = zone;
        Raise(ActorFlag.OnPad);
    }

    public void LeavePad()
    {
        pad = null;
        Lower(ActorFlag.OnPad);
    }

    public void Capture(Launcher launcher)
    {
        captor = launcher;
        Raise(ActorFlag.Captured);
        captureTimeLeft = captureTime;
        captureDelayLeft = captureDelay;
        Rigidbody b = body;
        if (b != null)
        {
            b.Sleep();
            b.velocity = Vector3.zero;
        }
    }

    public void EndCapture()
    {
        Lower(ActorFlag.Captured);
        captureTimeLeft = 0;
        captureDelayLeft = 0;
        captor = null;
    }

    // Kind A (false) or B (true).
    public void HitHazard(bool kindB)
    {
        Raise(kindB ? ActorFlag.HitHazardB : ActorFlag.HitHazardA);
        Raise(ActorFlag.Frozen);
        ShowMarker(true);
        if (marker != null)
            marker.transform.position = transform.position;
    }

    void ShowMarker(bool shown)
    {
        if (m_MarkerRenderer != null)
            m_MarkerRenderer.enabled = shown;
    }

    void Update() { StepTimers(Time.deltaTime, GameSession.Instance.running); }

    // The tries left, in the numbered levels; the text is made again only when the count moves.
    static readonly Rect s_TriesRect = new Rect(10, 5, 100, 40);
    string m_TriesText;
    int m_TriesShown = int.MinValue;

    public string TriesCaption()
    {
        GameSession game = GameSession.Instance;
        int index = Application.loadedLevel;
        SessionKeeper keeper = game.keeper;
        if (index <= 0 || index > game.levelsPerChapter || keeper == null)
            return null;
        int tries = keeper.tries;
        if (tries != m_TriesShown)
        {
            m_TriesShown = tries;
            m_TriesText = tries + GameNames.TriesLabel;
        }
        return m_TriesText;
    }

    public static Rect TriesRect
    {
        get { return s_TriesRect; }
    }

    void OnGUI()
    {
        string text = TriesCaption();
        if (text != null)
            GUI.Label(s_TriesRect, text);
    }

    // After the heads-up display has read the frame's touches.
    void LateUpdate()
    {
        GameSession game = GameSession.Instance;
        StepForces(Time.deltaTime, game.running, game.ButtonControls, Tilt(game), Hud(game));
    }

    public void StepTimers(float dt, bool running)
    {
        if (!running)
            return;
        launchPushLeft -= dt;
        jumpTimeLeft -= dt;
        if (Has(ActorFlag.Captured))
        {
            captureDelayLeft -= dt;
            if (captureDelayLeft < 0 && captureTimeLeft > 0)
                captureTimeLeft -= dt;
        }
    }

    public void StepForces(float dt, bool running, bool buttonMode, float tilt, HudOverlay hud)
    {
        Rigidbody b = body;
        if (b == null)
            return;
        // A frozen actor stays where the hazard caught it: any force or velocity set would
        // wake the body that Sleep has just stopped.
        if (Has(ActorFlag.Frozen))
        {
            b.Sleep();
            return;
        }
        if (running)
        {
            if (Has(ActorFlag.Captured))
            {
                if (captureTimeLeft > 0)
                {
                    if (captureDelayLeft < 0 && captor != null)
                        b.AddForce(new Vector3(captor.strength * captureSide, captureLift, 0) * captureForceScale);
                }
                else
                    EndCapture();
            }
            else if (!buttonMode)
            {
                float v = Mathf.Clamp(tilt * tiltGain, -maxTiltSpeed, maxTiltSpeed);
                TurnTowards(tilt > 0 ? Vector3.right : Vector3.left, dt);
                b.velocity = new Vector3(v, b.velocity.y, 0);
            }
            if (buttonMode && hud != null)
            {
                if (hud.IsHeld(3))
                {
                    b.AddForce(new Vector3(buttonForce.x, 0, 0));
                    TurnTowards(Vector3.right, dt);
                }
                else if (hud.IsHeld(2))
                {
                    b.AddForce(new Vector3(-buttonForce.x, 0, 0));
                    TurnTowards(Vector3.left, dt);
                }
            }
        }
        if (pad != null && pad.IsInside())
            b.AddForce(pad.force);
        if (launchPushLeft > 0)
            b.AddForce(launchPush);
        if (Has(ActorFlag.OnPad) && hud != null && hud.WasPressed(0))
            jumpTimeLeft = jumpTime;
        if (jumpTimeLeft > 0)
            b.AddForce(Vector3.up * jumpForce);
    }

    void TurnTowards(Vector3 direction, float dt)
    {
        transform.rotation = Quaternion.Slerp(transform.rotation, Quaternion.LookRotation(direction), dt);
    }

    float Tilt(GameSession game)
    {
        AccelerometerInput reader = game.tilt;
        if (reader != null)
            return reader.value;
        if (!m_ReportedNoTilt && !game.ButtonControls)
        {
            m_ReportedNoTilt = true;
            Debug.LogError("The actor " + name + " has no tilt reader to steer by", this);
        }
        return 0;
    }

    HudOverlay Hud(GameSession game)
    {
        HudOverlay hud = game.hud;
        if (hud == null && !m_ReportedNoHud)
        {
            m_ReportedNoHud = true;
            Debug.LogError("The actor " + name + " has no heads-up display to read buttons from", this);
        }
        return hud;
    }
}
