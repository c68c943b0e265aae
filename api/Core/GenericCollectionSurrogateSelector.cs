using System;
using System.Collections;
using System.Collections.Generic;
using System.Reflection;
using System.Runtime.Serialization;

namespace TovakEngine
{
    // Lets a formatter write and read generic lists and dictionaries through the surrogates below
    // instead of their own serialization code.
    public class GenericCollectionSurrogateSelector : ISurrogateSelector
    {
        public ISerializationSurrogate GetSurrogate(Type type, StreamingContext context, out ISurrogateSelector selector)
        {
            if (type.IsGenericType && !type.IsGenericTypeDefinition)
            {
                Type definition = type.GetGenericTypeDefinition();
                if (definition == typeof(List<>))
                {
                    selector = this;
                    return ListSurrogate.Default;
                }
                if (definition == typeof(Dictionary<,>))
                {
                    selector = this;
                    Type surrogate = typeof(DictionarySurrogate<,>).MakeGenericType(type.GetGenericArguments());
                    return (ISerializationSurrogate)Activator.CreateInstance(surrogate);
                }
            }
            selector = null;
            return null;
        }

        public void ChainSelector(ISurrogateSelector selector)
        {
            throw new NotSupportedException("GenericCollectionSurrogateSelector cannot be chained.");
        }

        public ISurrogateSelector GetNextSelector()
        {
            throw new NotSupportedException("GenericCollectionSurrogateSelector cannot be chained.");
        }
    }

    // Writes a list under the member names of the class library's own form of it.
    class ListSurrogate : ISerializationSurrogate
    {
        internal static readonly ListSurrogate Default;

        static ListSurrogate()
        {
            Default = new ListSurrogate();
        }

        public void GetObjectData(object obj, SerializationInfo info, StreamingContext context)
        {
            IList list = (IList)obj;
            Array items = Array.CreateInstance(obj.GetType().GetGenericArguments()[0], list.Count);
            list.CopyTo(items, 0);
            info.AddValue("_size", list.Count);
            info.AddValue("_items", items);
            info.AddValue("_version", 0);
        }

        public object SetObjectData(object obj, SerializationInfo info, StreamingContext context, ISurrogateSelector selector)
        {
            // The formatter made the list without its constructor, so it has no backing array and
            // would throw at its first Add.
            obj.GetType().GetConstructor(Type.EmptyTypes).Invoke(obj, null);
            IList list = (IList)obj;
            int count = info.GetInt32("_size");
            if (count == 0)
                return list;
            IEnumerable items = (IEnumerable)info.GetValue("_items", typeof(IEnumerable));
            int added = 0;
            foreach (object item in items)
            {
                if (added++ == count)
                    break;
                list.Add(item);
            }
            return list;
        }
    }

    // Reads a dictionary back into a new one with its stored comparer.
    class DictionarySurrogate<TKey, TValue> : ISerializationSurrogate
    {
        public void GetObjectData(object obj, SerializationInfo info, StreamingContext context)
        {
            ((Dictionary<TKey, TValue>)obj).GetObjectData(info, context);
        }

        public object SetObjectData(object obj, SerializationInfo info, StreamingContext context, ISurrogateSelector selector)
        {
            IEqualityComparer<TKey> comparer =
                (IEqualityComparer<TKey>)info.GetValue("Comparer", typeof(IEqualityComparer<TKey>));
            Dictionary<TKey, TValue> dictionary = new Dictionary<TKey, TValue>(comparer);
            // "Version", "Comparer" and "HashSize" always; the pairs only when there are any.
            if (info.MemberCount > 3)
            {
                KeyValuePair<TKey, TValue>[] pairs = (KeyValuePair<TKey, TValue>[])info.GetValue(
                    "KeyValuePairs", typeof(KeyValuePair<TKey, TValue>[]));
                if (pairs != null)
                {
                    foreach (KeyValuePair<TKey, TValue> pair in pairs)
                        dictionary.Add(pair.Key, pair.Value);
                }
            }
            return dictionary;
        }
    }
}
