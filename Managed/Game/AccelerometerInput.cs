using TolvuEngine;

// The device's tilt as one steering value in [-limit, limit], with a dead zone around 0. A
// change of side counts only once the device has passed through the dead zone; until then the
// last value of the old side is held, damped by the frame time.
public class AccelerometerInput : MonoBehaviour
{
    public struct AccelInfo
    {
        public bool fresh;
        public float value;
        public float previous;
    }

    public bool reversing;
    public float deadZone = 0.05f;
    public float limit = 0.9f;
    public AccelInfo reading;

    void Start() { ResetFilter(); }

    // As at the level's start: following, with a tiny positive last value, so a first reading
    // to the left counts as a change of side.
    public void ResetFilter()
    {
        reversing = false;
        reading.previous = 0.001f;
    }

    void Update()
    {
        bool running = GameSession.Instance.running;
        int samples = running ? Input.accelerationEventCount : 0;
        Sample(running, samples, samples > 0 ? -Input.acceleration.y : 0, Time.deltaTime);
    }

    // One frame: tilt is the negated y of the acceleration, read only in flight and when the
    // frame brought samples; otherwise the value stays.
    public float Sample(bool running, int sampleCount, float tilt, float dt)
    {
        reading.fresh = false;
        if (running && sampleCount > 0)
            Filter(tilt, dt);
        return reading.value;
    }

    public AccelInfo Reading() { return reading; }

    public float value { get { return reading.value; } }

    // One new sample of tilt (the negated y of the acceleration) over a frame of dt.
    public float Filter(float tilt, float dt)
    {
        if (tilt > limit)
            tilt = limit;
        else if (tilt < -limit)
            tilt = -limit;
        else if (Mathf.Abs(tilt) < deadZone)
        {
            reversing = false;
            tilt = 0;
        }

        if ((tilt > 0 && reading.previous < 0) || (tilt < 0 && reading.previous > 0))
            reversing = true;
        else
            reading.previous = tilt;

        if (reversing)
        {
            tilt = Mathf.Lerp(reading.previous, 0, Mathf.Clamp01(dt));
            if (Mathf.Abs(tilt) < deadZone)
            {
                reversing = false;
                Debug.Log("Tilt reversal ended");
            }
        }
        reading.value = tilt;
        return tilt;
    }
}
