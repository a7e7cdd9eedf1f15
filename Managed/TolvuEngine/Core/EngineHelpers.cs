using System;
using System.Reflection;

namespace TolvuEngine
{
    // Calls a method by name when the engine's argument does not match its parameter
    // directly: the class library's binder converts it.
    internal sealed class SetupCoroutine
    {
        const BindingFlags kInstanceCall = BindingFlags.InvokeMethod | BindingFlags.NonPublic | BindingFlags.Public | BindingFlags.Instance;
        const BindingFlags kStaticCall = BindingFlags.InvokeMethod | BindingFlags.NonPublic | BindingFlags.Public | BindingFlags.Static;

        public static object InvokeMember(object target, string name, object argument)
        {
            object[] args = argument != null ? new object[] { argument } : null;
            return target.GetType().InvokeMember(name, kInstanceCall, null, target, args, null, null, null);
        }

        public static object InvokeStatic(Type klass, string name, object argument)
        {
            object[] args = argument != null ? new object[] { argument } : null;
            return klass.InvokeMember(name, kStaticCall, null, null, args, null, null, null);
        }
    }

    // Reflection the engine asks for about script classes.
    internal sealed partial class AttributeHelperEngine
    {
        // The component types a script class requires; null when it requires none. One
        // attribute on a class right below MonoBehaviour gives its three entries as they are
        // (nulls included); anything else gives the non-null entries of every attribute.
        public static Type[] GetRequiredComponents(Type klass)
        {
            System.Collections.Generic.List<Type> list = null;
            for (Type type = klass; type != null && type != typeof(MonoBehaviour); type = type.BaseType)
            {
                object[] attributes = type.GetCustomAttributes(typeof(RequiredComponentsAttribute), false);
                foreach (object entry in attributes)
                {
                    RequiredComponentsAttribute required = (RequiredComponentsAttribute)entry;
                    if (list == null && attributes.Length == 1 && type == klass && type.BaseType == typeof(MonoBehaviour))
                        return new Type[] { required.first, required.second, required.third };
                    if (list == null)
                        list = new System.Collections.Generic.List<Type>();
                    if (required.first != null)
                        list.Add(required.first);
                    if (required.second != null)
                        list.Add(required.second);
                    if (required.third != null)
                        list.Add(required.third);
                }
            }
            return list == null ? null : list.ToArray();
        }

        // Whether the class or a base below MonoBehaviour carries the editor marker.
        public static bool CheckIsEditorScript(Type klass)
        {
            for (Type type = klass; type != null && type != typeof(MonoBehaviour); type = type.BaseType)
            {
                if (type.GetCustomAttributes(typeof(MarkerAttribute), false).Length != 0)
                    return true;
            }
            return false;
        }
    }

    public enum LogType
    {
        Error = 0,
        Assert = 1,
        Warning = 2,
        Log = 3,
        Exception = 4
    }

    public partial struct LayerMask
    {
    }
}
