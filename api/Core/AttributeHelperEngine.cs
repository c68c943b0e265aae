using System;
using System.Collections.Generic;

namespace TovakEngine
{
    // Components a script class needs on its game object; adding the script adds them first.
    [AttributeUsage(AttributeTargets.Class, AllowMultiple = true)]
    public sealed class RequiredComponentsAttribute : Attribute
    {
        public Type m_Type0;
        public Type m_Type1;
        public Type m_Type2;

        public RequiredComponentsAttribute(Type requiredComponent)
        {
            m_Type0 = requiredComponent;
        }

        public RequiredComponentsAttribute(Type requiredComponent, Type requiredComponent2)
        {
            m_Type0 = requiredComponent;
            m_Type1 = requiredComponent2;
        }

        public RequiredComponentsAttribute(Type requiredComponent, Type requiredComponent2, Type requiredComponent3)
        {
            m_Type0 = requiredComponent;
            m_Type1 = requiredComponent2;
            m_Type2 = requiredComponent3;
        }
    }

    // Marks a script class that also runs outside play mode.
    [AttributeUsage(AttributeTargets.Class)]
    public sealed class EditModeScriptAttribute : Attribute
    {
    }

    // The engine looks these up by name and calls them with a script class.
    class AttributeHelperEngine
    {
        // Every level of the class hierarchy below the engine's Object class, the class's own
        // attributes first; null when no level carries one. The native reader skips nulls.
        static Type[] GetRequiredComponents(Type klass)
        {
            List<Type> required = null;
            for (Type level = klass; level != null && level != typeof(Object); level = level.BaseType)
            {
                object[] attributes = level.GetCustomAttributes(typeof(RequiredComponentsAttribute), false);
                // A direct subclass of Object with a single attribute: its three fields as they are.
                if (required == null && attributes.Length == 1 && level.BaseType == typeof(Object))
                {
                    RequiredComponentsAttribute only = (RequiredComponentsAttribute)attributes[0];
                    return new Type[] { only.m_Type0, only.m_Type1, only.m_Type2 };
                }
                foreach (RequiredComponentsAttribute attribute in attributes)
                {
                    if (required == null)
                        required = new List<Type>();
                    if (attribute.m_Type0 != null)
                        required.Add(attribute.m_Type0);
                    if (attribute.m_Type1 != null)
                        required.Add(attribute.m_Type1);
                    if (attribute.m_Type2 != null)
                        required.Add(attribute.m_Type2);
                }
            }
            return required == null ? null : required.ToArray();
        }

        static bool CheckIsEditorScript(Type klass)
        {
            for (Type level = klass; level != null && level != typeof(Object); level = level.BaseType)
            {
                if (level.GetCustomAttributes(typeof(EditModeScriptAttribute), false).Length > 0)
                    return true;
            }
            return false;
        }
    }
}
