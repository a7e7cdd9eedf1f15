using System;
using Object = TolvuEngine.Object;
using TolvuEngine;

// A row of dots along the curve the lever is predicted to throw the actor on, from a rigid
// lever model of its pieces' masses and positions. The dots follow the set-up and go a while
// after the start button.
public class TrajectoryPreview : MonoBehaviour
{
    public const int MaxDots = 64;

    public Object dotPrefab;
    public GameObject[] dots;
    public GameObject actorObject;
    public int dotCount;
    public float timeStep;
    public float keepTime = 4;
    public float keepLeft;
    public float gravity;
    public float launchSpeed;
    public float spinTime;
    public float launchAngle;

    // The pieces the model reads, found at the start.
    Rigidbody m_Weight;
    Rigidbody m_Plank;
    Rigidbody m_Actor;
    Transform m_WeightPlace;
    Transform m_PlankPlace;
    Transform m_ActorPlace;
    Transform m_Pivot;
    Collider m_PlankBox;
    // The dots' transforms, beside dots.
    Transform[] m_DotPlaces;
    bool m_Usable;
    bool m_Started;
    // A real throw exists for the pieces as they stand.
    bool m_Solved;
    bool m_Shown = true;
    // The model's inputs when it last ran; NaN forces a run.
    double[] m_Inputs = new double[8];
    readonly double[] m_Current = new double[8];
    float m_Cos;
    float m_Sin;
    // keepLeft counted down in double: 120 frames of a float 1/30 s would otherwise leave a
    // rounding crumb above 0 after 4 s.
    double m_KeepLeft;

    void Start() { Begin(); }

    public void Begin()
    {
        if (m_Started)
            return;
        m_Started = true;
        keepLeft = 0;
        gravity = -Physics.gravity.y;
        actorObject = GameObject.Find(GameNames.ActorName);
        m_Usable = CheckSettings() & FindPieces();
        dots = m_Usable ? MakeDots() : null;
        Forget();
    }

    // The dot prefab, the count and the step, each refused once with what was wrong.
    bool CheckSettings()
    {
        bool usable = true;
        if (!(dotPrefab is GameObject))
        {
            Debug.LogError("The trajectory preview's dot prefab " +
                           (dotPrefab == null ? "is missing" : dotPrefab.name + " (" + dotPrefab.GetType().Name + ") is not a game object") +
                           "; no dots", this);
            usable = false;
        }
        if (dotCount < 0 || dotCount > MaxDots)
        {
            Debug.LogError("The trajectory preview's dot count " + dotCount + " is outside 0 to " + MaxDots +
                           "; no dots", this);
            usable = false;
        }
        if (!(timeStep > 0))
        {
            Debug.LogError("The trajectory preview's time step " + timeStep + " is not above 0; no dots", this);
            usable = false;
        }
        return usable;
    }

    bool FindPieces()
    {
        m_Weight = Body(GameNames.WeightName);
        m_Plank = Body(GameNames.PlankName);
        GameObject pivot = GameObject.Find(GameNames.PivotHandleName);
        if (pivot == null)
            Debug.LogError("The trajectory preview finds no " + GameNames.PivotHandleName + "; no dots", this);
        else
            m_Pivot = pivot.transform;
        if (actorObject == null)
            Debug.LogError("The trajectory preview finds no " + GameNames.ActorName + "; no dots", this);
        else
        {
            m_Actor = actorObject.rigidbody;
            if (m_Actor == null)
                Debug.LogError("The actor " + GameNames.ActorName + " has no rigid body; no dots", this);
        }
        if (m_Plank != null)
        {
            m_PlankBox = m_Plank.collider;
            if (m_PlankBox == null)
                Debug.LogError("The plank " + GameNames.PlankName + " has no collider; no dots", this);
        }
        bool found = m_Weight != null && m_Plank != null && m_Pivot != null && m_Actor != null && m_PlankBox != null;
        if (found)
        {
            m_WeightPlace = m_Weight.transform;
            m_PlankPlace = m_Plank.transform;
            m_ActorPlace = m_Actor.transform;
        }
        return found;
    }

    Rigidbody Body(string pieceName)
    {
        GameObject piece = GameObject.Find(pieceName);
        Rigidbody found = piece != null ? piece.rigidbody : null;
        if (found == null)
            Debug.LogError("The trajectory preview finds no " + pieceName +
                           (piece == null ? "" : " rigid body") + "; no dots", this);
        return found;
    }

    GameObject[] MakeDots()
    {
        GameObject[] made = new GameObject[dotCount];
        m_DotPlaces = new Transform[dotCount];
        for (int i = 0; i < dotCount; ++i)
        {
            made[i] = (GameObject)Instantiate(dotPrefab);
            m_DotPlaces[i] = made[i].transform;
        }
        m_Shown = true;
        return made;
    }

    void DestroyDots()
    {
        if (dots == null)
            return;
        for (int i = 0; i < dots.Length; ++i)
            if (dots[i] != null)
                DestroyImmediate(dots[i]);
        dots = null;
        m_DotPlaces = null;
    }

    void Forget()
    {
        for (int i = 0; i < m_Inputs.Length; ++i)
            m_Inputs[i] = double.NaN;
    }

    // A fresh row for the next attempt; the last attempt's dots go first.
    public void Rebuild()
    {
        Begin();
        DestroyDots();
        if (m_Usable)
            dots = MakeDots();
        Forget();
    }

    public void StartKeep() { keepLeft = keepTime; }

    void LateUpdate() { Step(GameSession.Instance.attemptStarted, Time.deltaTime); }

    public void Step(bool attemptStarted, float dt)
    {
        if (!m_Usable)
            return;
        if (!attemptStarted)
        {
            if (dots == null)
                return;
            if (ReadInputs())
                Predict();
            Place();
            return;
        }
        if (keepLeft > 0)
        {
            if ((float)m_KeepLeft != keepLeft)
                m_KeepLeft = keepLeft;
            m_KeepLeft -= dt;
            keepLeft = (float)m_KeepLeft;
            if (m_KeepLeft <= 0)
            {
                keepLeft = 0;
                m_KeepLeft = 0;
                DestroyDots();
            }
        }
    }

    // Whether a piece moved or changed its mass since the model last ran.
    bool ReadInputs()
    {
        m_Current[0] = m_WeightPlace.position.x;
        m_Current[1] = m_PlankPlace.position.x;
        m_Current[2] = m_Pivot.position.x;
        m_Current[3] = m_ActorPlace.position.x;
        m_Current[4] = m_Weight.mass;
        m_Current[5] = m_Plank.mass;
        m_Current[6] = m_Actor.mass;
        m_Current[7] = m_PlankBox.bounds.size.x;
        bool changed = false;
        for (int i = 0; i < m_Current.Length; ++i)
            if (!(m_Current[i] == m_Inputs[i]))
            {
                m_Inputs[i] = m_Current[i];
                changed = true;
            }
        return changed;
    }

    void Predict()
    {
        double xW = m_Inputs[0], xP = m_Inputs[1], xH = m_Inputs[2], xA = m_Inputs[3];
        double mW = m_Inputs[4], mP = m_Inputs[5], mA = m_Inputs[6], length = m_Inputs[7];
        double torque = mW * gravity * (xW - xP);
        Debug.Log("Preview torque " + torque);
        double d = Math.Abs(xH - xP);
        double inertia = mP * length * length / 12.0 + mP * d * d;
        Debug.Log("Preview inertia " + inertia);
        double alpha = torque / inertia;
        Debug.Log("Preview angular acceleration " + alpha);
        double a = Math.Abs(xH - xA) * alpha;
        Debug.Log("Preview acceleration " + a);
        double q1 = mP * mP * a * a;
        double q2 = (mA * gravity) * (mA * gravity);
        double ratio = q1 / q2;
        Debug.Log("Preview ratio " + ratio);
        double sine = 1 - ratio;
        double theta = 0.5 * Math.Asin(sine);
        double angle = Math.PI / 2 - theta;
        double spin = Math.Sqrt(2 * angle / alpha);
        double speed = a * spin;
        // No real throw: the arcsine or the root has no value, or the lever does not turn.
        m_Solved = sine >= -1 && sine <= 1 && alpha > 0 && !double.IsInfinity(alpha) && IsFinite(spin) &&
                   IsFinite(speed);
        if (m_Solved)
        {
            launchAngle = (float)angle;
            spinTime = (float)spin;
            launchSpeed = (float)speed;
            m_Cos = Mathf.Cos(launchAngle);
            m_Sin = Mathf.Sin(launchAngle);
            Debug.Log("Preview launch angle " + launchAngle + ", spin time " + spinTime + ", speed " + launchSpeed);
        }
        else
            Debug.Log("Preview: no throw for this set-up; the dots are hidden");
    }

    static bool IsFinite(double value) { return !double.IsNaN(value) && !double.IsInfinity(value); }

    void Place()
    {
        Show(m_Solved);
        if (!m_Solved)
            return;
        Vector3 origin = m_ActorPlace.position;
        for (int j = 1; j <= dots.Length; ++j)
        {
            if (dots[j - 1] == null)
                continue;
            float t = spinTime + j * timeStep;
            m_DotPlaces[j - 1].position = new Vector3(origin.x + launchSpeed * m_Cos * t,
                                                 origin.y + launchSpeed * m_Sin * t - 0.5f * gravity * t * t,
                                                 origin.z);
        }
    }

    void Show(bool shown)
    {
        if (shown == m_Shown)
            return;
        m_Shown = shown;
        for (int i = 0; i < dots.Length; ++i)
            if (dots[i] != null)
                dots[i].SetActiveRecursively(shown);
    }
}
