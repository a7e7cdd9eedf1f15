using TolvuEngine;

// The release the menu buttons act on: touch 0 in its ended phase. Only the first finger is
// read, so a second finger's release over a button triggers nothing.
public static class TouchRelease
{
    public static bool FirstEnded(out Vector2 position)
    {
        position = Vector2.zero;
        if (Input.touchCount == 0)
            return false;
        Touch touch = Input.GetTouch(0);
        if (touch.phase != TouchPhase.Ended)
            return false;
        position = touch.position;
        return true;
    }

    // Whether the release hit the object's collider; an object without one is never hit.
    public static bool Hits(Vector2 position, GameObject target)
    {
        return target != null && PickTouch.Hit(position, target.collider, 1);
    }

    // The scene's object of that name; a missing one is said once, here, and then skipped.
    public static GameObject Find(string objectName, Object owner)
    {
        GameObject found = GameObject.Find(objectName);
        if (found == null)
            Debug.Log("The button " + owner.name + " finds no object \"" + objectName + "\" and skips it");
        return found;
    }
}
