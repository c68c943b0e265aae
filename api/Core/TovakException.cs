using System;
using System.Runtime.Serialization;

namespace TovakEngine
{
    // The engine's own exceptions. The native side creates them by name, which needs the
    // parameterless constructor.
    [Serializable]
    public class TovakException : SystemException
    {
        const int Result = unchecked((int)0x80004003);

        public TovakException() : base("A Tovak Runtime exception occured!") { HResult = Result; }
        public TovakException(string message) : base(message) { HResult = Result; }
        public TovakException(string message, Exception innerException) : base(message, innerException) { HResult = Result; }
        protected TovakException(SerializationInfo info, StreamingContext context) : base(info, context) { }
    }

    [Serializable]
    public class MissingComponentException : SystemException
    {
        const int Result = unchecked((int)0x80004003);

        public MissingComponentException() : base("A component is missing!") { HResult = Result; }
        public MissingComponentException(string message) : base(message) { HResult = Result; }
        public MissingComponentException(string message, Exception innerException) : base(message, innerException) { HResult = Result; }
        protected MissingComponentException(SerializationInfo info, StreamingContext context) : base(info, context) { }
    }

    [Serializable]
    public class UnassignedReferenceException : SystemException
    {
        const int Result = unchecked((int)0x80004003);

        public UnassignedReferenceException() : base("A variable was not assigned!") { HResult = Result; }
        public UnassignedReferenceException(string message) : base(message) { HResult = Result; }
        public UnassignedReferenceException(string message, Exception innerException) : base(message, innerException) { HResult = Result; }
        protected UnassignedReferenceException(SerializationInfo info, StreamingContext context) : base(info, context) { }
    }

    [Serializable]
    public class MissingReferenceException : SystemException
    {
        const int Result = unchecked((int)0x80004003);

        public MissingReferenceException() : base("A reference is missing!") { HResult = Result; }
        public MissingReferenceException(string message) : base(message) { HResult = Result; }
        public MissingReferenceException(string message, Exception innerException) : base(message, innerException) { HResult = Result; }
        protected MissingReferenceException(SerializationInfo info, StreamingContext context) : base(info, context) { }
    }
}
