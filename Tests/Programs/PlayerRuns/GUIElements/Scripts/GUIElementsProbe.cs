using TolvuEngine;

// Hit-tests every touch that begins against the camera's GUI layer and logs the element it
// finds by name.
public class GUIElementsProbe : MonoBehaviour
{
    void Update()
    {
        GUILayer layer = (GUILayer)GetComponent(typeof(GUILayer));
        foreach (Touch touch in Input.touches)
        {
            if (touch.phase != TouchPhase.Began)
                continue;
            GUIElement hit = layer.HitTest(new Vector3(touch.position.x, touch.position.y, 0));
            Debug.Log(string.Format("GUIElementsProbe touch at {0} {1} hits {2}", touch.position.x, touch.position.y,
                                    hit != null ? hit.name : "nothing"));
        }
    }
}
