using System;
using System.Collections;
using System.Collections.Generic;
using TolvuEngine;

namespace TolvuTweenTests
{
    // Game objects with tween components as a launch leaves them (the table registered, the
    // component attached and loaded), destroyed again with their tables when disposed.
    public sealed class TweenObjects : IDisposable
    {
        readonly List<GameObject> m_Objects = new List<GameObject>();
        readonly List<Hashtable> m_Tables = new List<Hashtable>();

        public GameObject Make(string name)
        {
            GameObject gameObject = new GameObject(name);
            m_Objects.Add(gameObject);
            return gameObject;
        }

        // Registers the table for the object (newest first) without attaching anything.
        public Hashtable Register(GameObject target, Hashtable table)
        {
            table[TweenComponent.TargetObjectKey] = target;
            TweenComponent.registry.Insert(0, table);
            m_Tables.Add(table);
            return table;
        }

        // A component on the object, loaded (on its Awake) from the newest table registered
        // for it.
        public TweenComponent Attach(GameObject target)
        {
            return (TweenComponent)target.AddComponent(typeof(TweenComponent));
        }

        public TweenComponent Launch(GameObject target, Hashtable table)
        {
            Register(target, table);
            return Attach(target);
        }

        public TweenComponent Launch(Hashtable table)
        {
            return Launch(Make("Tweened"), table);
        }

        // A component whose easing comes from the ease type given.
        public TweenComponent Eased(EaseType easeType)
        {
            Hashtable table = new Hashtable();
            table[TweenComponent.EaseTypeKey] = easeType;
            return Launch(table);
        }

        // The newest registered table, as a launch leaves it.
        public static Hashtable Newest { get { return TweenComponent.registry[0]; } }

        public static TweenComponent[] TweensOf(GameObject target)
        {
            Component[] found = target.GetComponents(typeof(TweenComponent));
            TweenComponent[] tweens = new TweenComponent[found.Length];
            for (int i = 0; i < found.Length; ++i)
                tweens[i] = (TweenComponent)found[i];
            return tweens;
        }

        // Also a child of another object made here.
        public GameObject MakeChild(string name, GameObject parent)
        {
            GameObject child = Make(name);
            child.transform.parent = parent.transform;
            return child;
        }

        public void Dispose()
        {
            foreach (Hashtable table in m_Tables)
                TweenComponent.registry.Remove(table);
            // The tables the public operations registered for these objects go with them.
            TweenComponent.registry.RemoveAll(delegate(Hashtable table) {
                object target = table[TweenComponent.TargetObjectKey];
                return m_Objects.Exists(delegate(GameObject made) { return ReferenceEquals(made, target); });
            });
            foreach (GameObject gameObject in m_Objects)
                DestroyIfAlive(gameObject);
            m_Objects.Clear();
            m_Tables.Clear();
        }

        static void DestroyIfAlive(GameObject gameObject)
        {
            if (gameObject != null)
                TolvuEngine.Object.DestroyImmediate(gameObject);
        }
    }
}
