using System;
using System.Collections.Generic;
using TolvuEngine;

// The scripts of the builder's script-field tests. Every field starts from a value that is
// not zero where it can, so that a field the level leaves out shows the fresh instance's.
[Serializable]
public class BuilderFieldsInner
{
    public int a = 3;
    public string s = "inner";
}

public class BuilderFieldsProbe : MonoBehaviour
{
    public int count = 7;
    public bool flag;
    public float speed = 1.5f;
    public string label = "fresh";
    public Vector3 offset = new Vector3(9, 9, 9);
    public Color tint;
    public Transform target;
    public BuilderFieldsProbe peer;
    public int[] steps;
    public List<string> names;
    public BuilderFieldsInner inner = new BuilderFieldsInner();
    [SerializeField] private double weight = 0.5;
    private int notStored = 11;
    public int NotStored() { return notStored + (int)weight; }
}

public abstract class BuilderFieldsAbstract : MonoBehaviour
{
    public int value;
}
