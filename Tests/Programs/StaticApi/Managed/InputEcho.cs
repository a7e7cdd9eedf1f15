using System.Text;
using TolvuEngine;

// Logs, for every frame in which there is any, what a script sees of the touches and the
// accelerometer, in whole numbers (pixels, thousandths of g).
public class InputEcho : MonoBehaviour
{
    int frame;

    static int Thousandths(float v)
    {
        return (int)(v * 1000F + (v >= 0F ? 0.5F : -0.5F));
    }

    void Update()
    {
        frame++;
        Touch[] touches = Input.touches;
        AccelerationEvent[] events = Input.accelerationEvents;
        if (touches.Length == 0 && events.Length == 0)
            return;
        StringBuilder line = new StringBuilder("InputEcho ").Append(frame).Append(':');
        foreach (Touch t in touches)
        {
            line.Append(" touch ").Append(t.fingerId).Append(' ').Append((int)t.phase).Append(' ')
                .Append((int)t.position.x).Append(' ').Append((int)t.position.y).Append(' ')
                .Append((int)t.deltaPosition.x).Append(' ').Append((int)t.deltaPosition.y).Append(' ')
                .Append(t.tapCount).Append(';');
        }
        foreach (AccelerationEvent e in events)
        {
            line.Append(" acc ").Append(Thousandths(e.acceleration.x)).Append(' ')
                .Append(Thousandths(e.acceleration.y)).Append(' ').Append(Thousandths(e.acceleration.z)).Append(';');
        }
        Debug.Log(line.ToString());
    }
}
