using TolvuEngine;

// A class with a static initializer: a method that reads its fields is compiled at its first
// call, not ahead, as a game's handler that reads its session is.
public static class FirstContactCounts
{
    public static int touches;

    static FirstContactCounts() { touches = 0; }
}

// Falls through a trigger no script watches. In the frame of the first contact it only keeps
// what it was handed and what it read from it, logging nothing; ten frames later it logs what
// it kept, then renames the trigger, then destroys it.
public class FirstContactBall : MonoBehaviour
{
    Collider m_Entered;
    GameObject m_Gate;
    string m_Name;
    bool m_FoundUnused;
    int m_ContactFrame = -1;
    int m_StartFrame;
    int m_Step;

    // The clock and the counts are in use before the contact, as a game's are.
    void Start()
    {
        m_StartFrame = Time.frameCount;
        FirstContactCounts.touches = 0;
    }

    void OnTriggerEnter(Collider other)
    {
        if (m_ContactFrame >= 0)
            return;
        m_ContactFrame = Time.frameCount;
        ++FirstContactCounts.touches;
        m_Entered = other;
        m_Gate = other.gameObject;
        m_Name = m_Gate.name;
        m_FoundUnused = other.GetComponent<FirstContactUnused>() != null;
    }

    void Update()
    {
        if (m_ContactFrame < 0 || Time.frameCount < m_ContactFrame + 10)
            return;
        switch (m_Step++)
        {
            case 0:
                GameObject found = GameObject.Find("Gate");
                Debug.Log("FirstContact started at frame " + m_StartFrame + " touched at frame " + m_ContactFrame +
                          " logged at frame " + Time.frameCount + " name " + m_Name + " same collider " +
                          ReferenceEquals(m_Entered, found.collider) + " same object " +
                          ReferenceEquals(m_Gate, found) + " found unused " + m_FoundUnused + " touches " +
                          FirstContactCounts.touches + " host kept " + (GameObject.Find("Host") != null));
                break;
            case 1:
                m_Gate.name = "Renamed";
                Debug.Log("FirstContact renamed " + m_Entered.name + " " + m_Entered.gameObject.name);
                break;
            case 2:
                Destroy(m_Gate);
                break;
            case 3:
                Debug.Log("FirstContact destroyed " + (m_Entered == null) + " " + (m_Gate == null));
                break;
        }
    }
}
