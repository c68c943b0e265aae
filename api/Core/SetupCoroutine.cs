using System;
using System.Reflection;

namespace TovakEngine
{
    // The engine looks these up by name to call a method whose parameter does not take the
    // argument as it is: reflection's default binder converts it (an int widens to a float).
    // Whatever the lookup or the method raises reaches the caller.
    class SetupCoroutine
    {
        const BindingFlags InstanceMethods =
            BindingFlags.InvokeMethod | BindingFlags.NonPublic | BindingFlags.Public | BindingFlags.Instance;
        const BindingFlags StaticMethods =
            BindingFlags.InvokeMethod | BindingFlags.NonPublic | BindingFlags.Public | BindingFlags.Static;

        static object InvokeMember(object behaviour, string name, object variable)
        {
            return behaviour.GetType().InvokeMember(name, InstanceMethods, null, behaviour, Arguments(variable), null,
                                                    null, null);
        }

        static object InvokeStatic(Type klass, string name, object variable)
        {
            return klass.InvokeMember(name, StaticMethods, null, null, Arguments(variable), null, null, null);
        }

        // None for a null argument, so the parameterless overload is chosen.
        static object[] Arguments(object variable)
        {
            return variable == null ? null : new object[] { variable };
        }
    }
}
