using System;

namespace TolvuEngine
{
    // Marks a private field of a script as stored.
    [AttributeUsage(AttributeTargets.Field)]
    public sealed class SerializeField : Attribute
    {
    }

    // Stores a public field but hides it from editing.
    [AttributeUsage(AttributeTargets.Field)]
    public sealed class HideInInspector : Attribute
    {
    }

    // Stores every private field of the class.
    [AttributeUsage(AttributeTargets.Class)]
    public sealed class SerializePrivateVariables : Attribute
    {
    }
}

namespace TolvuEngine
{
    // Up to three component types a script's game object needs; added with the script.
    [AttributeUsage(AttributeTargets.Class, AllowMultiple = true)]
    public sealed class RequiredComponentsAttribute : Attribute
    {
        internal Type first;
        internal Type second;
        internal Type third;

        public RequiredComponentsAttribute(Type first) { this.first = first; }
        public RequiredComponentsAttribute(Type first, Type second) { this.first = first; this.second = second; }
        public RequiredComponentsAttribute(Type first, Type second, Type third)
        {
            this.first = first;
            this.second = second;
            this.third = third;
        }
    }

    // Marks a script class as an editor script.
    [AttributeUsage(AttributeTargets.Class)]
    public sealed class MarkerAttribute : Attribute
    {
    }

    // Attributes holding one constructor argument; nothing in the engine reads them.
    public sealed class SingleValueAttribute : Attribute
    {
        object m_Value;
        public SingleValueAttribute(object value) { m_Value = value; }
        public object value { get { return m_Value; } }
    }

    public sealed class SecondSingleValueAttribute : Attribute
    {
        object m_Value;
        public SecondSingleValueAttribute(object value) { m_Value = value; }
        public object value { get { return m_Value; } }
    }
}
