// Generic lists and dictionaries through the engine's surrogate selector and the class library's
// binary formatter, in both directions against the library's own serialized form.
#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/debug-helpers.h>
#include <mono/metadata/object.h>

#include <string>

#include "Runtime/Scripting/ScriptingStrings.h"
#include "tests/Runtime/Mono/ManagedCall.h"
#include "tests/Runtime/Mono/ManagedFixture.h"
#include "tests/TestSupport/MonoTestRuntime.h"

namespace
{
// Serializes lists and dictionaries with the binary formatter and reports in strings what came
// back. Trip writes to a memory stream and reads it again, choosing for each side whether the
// engine's surrogate selector is installed, so the surrogates are tested against themselves and
// against the library's own format in both directions. The Show helpers turn the results into text
// with a comma after each item, and null items spelled out. The native fixture compiles this
// source once, calls one probe method at a time and compares its whole string, so changing a
// literal or a separator here changes the expected text below.
const char* const kProbeSource = R"(
using System;
using System.Collections.Generic;
using System.IO;
using System.Runtime.Serialization;
using System.Runtime.Serialization.Formatters.Binary;
using TovakEngine;
namespace SurrogateProbe
{
    [Serializable]
    public class Holder
    {
        public int number;
        public List<int> numbers;
        public Dictionary<string, int> named;
    }

    public static class Probe
    {
        static BinaryFormatter Formatter(bool surrogates)
        {
            BinaryFormatter formatter = new BinaryFormatter();
            if (surrogates)
                formatter.SurrogateSelector = new GenericCollectionSurrogateSelector();
            return formatter;
        }

        // Written and read with or without the surrogates.
        static object Trip(object value, bool write, bool read)
        {
            MemoryStream stream = new MemoryStream();
            Formatter(write).Serialize(stream, value);
            stream.Position = 0;
            return Formatter(read).Deserialize(stream);
        }

        static string Show<T>(List<T> list)
        {
            string text = "[";
            foreach (T item in list)
                text += (item == null ? "null" : item.ToString()) + ",";
            return text + "]";
        }

        static string Show(Dictionary<string, int> table)
        {
            string text = "{";
            foreach (KeyValuePair<string, int> pair in table)
                text += pair.Key + ":" + pair.Value + ",";
            return text + "}";
        }

        // Each direction: surrogates on both sides, library writes and surrogate reads, and back.
        public static string Lists()
        {
            string text = "";
            bool[,] ways = { { true, true }, { false, true }, { true, false } };
            for (int w = 0; w < 3; w++)
            {
                bool write = ways[w, 0], read = ways[w, 1];
                List<int> ints = (List<int>)Trip(new List<int> { 3, 1, 2 }, write, read);
                ints.Add(4);
                List<string> strings = (List<string>)Trip(new List<string> { "a", null, "c" }, write, read);
                // An empty list comes back usable.
                List<int> empty = (List<int>)Trip(new List<int>(), write, read);
                empty.Add(5);
                empty.Add(6);
                text += Show(ints) + Show(strings) + Show(empty) + ";";
            }
            return text;
        }

        public static string Dictionaries()
        {
            string text = "";
            bool[,] ways = { { true, true }, { false, true }, { true, false } };
            for (int w = 0; w < 3; w++)
            {
                bool write = ways[w, 0], read = ways[w, 1];
                Dictionary<string, int> named = new Dictionary<string, int>(StringComparer.OrdinalIgnoreCase);
                named["One"] = 1;
                named["two"] = 2;
                named["Three"] = 3;
                Dictionary<string, int> back = (Dictionary<string, int>)Trip(named, write, read);
                text += Show(back) + back["ONE"] + back["TWO"] + ",";
                Dictionary<string, int> empty =
                    (Dictionary<string, int>)Trip(new Dictionary<string, int>(StringComparer.OrdinalIgnoreCase), write, read);
                empty["Key"] = 7;
                text += empty.Count + ":" + empty["KEY"] + ",";
                Dictionary<int, string> plain = (Dictionary<int, string>)Trip(new Dictionary<int, string> { { 2, "b" } }, write, read);
                text += plain[2] + ";";
            }
            return text;
        }

        // Collections inside another object, and the object's own fields, survive.
        public static string Nested()
        {
            Holder holder = new Holder();
            holder.number = 42;
            holder.numbers = new List<int> { 9, 8 };
            holder.named = new Dictionary<string, int> { { "x", 1 } };
            Holder back = (Holder)Trip(holder, true, true);
            return back.number + Show(back.numbers) + Show(back.named);
        }

        // The members the list surrogate writes.
        public static string ListMembers()
        {
            SerializationInfo info = new SerializationInfo(typeof(List<string>), new FormatterConverter());
            ISurrogateSelector selector;
            ISerializationSurrogate surrogate =
                new GenericCollectionSurrogateSelector().GetSurrogate(typeof(List<string>), new StreamingContext(), out selector);
            surrogate.GetObjectData(new List<string> { "a", "b" }, info, new StreamingContext());
            string text = "";
            foreach (SerializationEntry entry in info)
                text += entry.Name + ":" + entry.ObjectType.Name + ",";
            return text + ((string[])info.GetValue("_items", typeof(string[]))).Length + "," + info.GetInt32("_version");
        }

        public static string Selection()
        {
            GenericCollectionSurrogateSelector selector = new GenericCollectionSurrogateSelector();
            StreamingContext context = new StreamingContext();
            string text = "";
            foreach (Type type in new Type[] { typeof(int), typeof(string), typeof(HashSet<int>), typeof(List<>),
                                               typeof(Dictionary<,>), typeof(KeyValuePair<int, int>) })
            {
                ISurrogateSelector chosen = selector;
                ISerializationSurrogate surrogate = selector.GetSurrogate(type, context, out chosen);
                text += (surrogate == null && chosen == null ? "none" : "some") + ",";
            }
            ISurrogateSelector outSelector;
            ISerializationSurrogate list1 = selector.GetSurrogate(typeof(List<int>), context, out outSelector);
            text += (outSelector == selector ? "self" : "other") + ",";
            ISerializationSurrogate list2 = selector.GetSurrogate(typeof(List<string>), context, out outSelector);
            ISerializationSurrogate dict1 = selector.GetSurrogate(typeof(Dictionary<int, int>), context, out outSelector);
            text += (outSelector == selector ? "self" : "other") + ",";
            ISerializationSurrogate dict2 = selector.GetSurrogate(typeof(Dictionary<int, int>), context, out outSelector);
            text += (list1 == list2 ? "shared" : "distinct") + "," + (dict1 == dict2 ? "shared" : "distinct") + ",";
            try { selector.ChainSelector(new SurrogateSelector()); } catch (NotSupportedException) { text += "chain,"; }
            try { selector.GetNextSelector(); } catch (NotSupportedException) { text += "next"; }
            return text;
        }
    }
}
)";

// Holds the compiled probe class for the whole suite. The tests share no managed state through it,
// since the probe methods build their own streams, formatters and collections.
class CollectionSurrogates : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite, so the C# source is compiled a single time
    // however many tests use it.
    static void SetUpTestSuite()
    {
        s_Probe = ManagedFixture::CompileAndLoadClass("SurrogateProbe", kProbeSource, "SurrogateProbe", "Probe");
    }
    // Both checks are fatal, and a fatal failure in SetUp keeps the test body from running. A
    // runtime that did not start or a source that did not compile is therefore reported as such,
    // and Probe is not called with a null class.
    void SetUp() override
    {
        // The runtime error is compared first, because without a working runtime the missing class
        // would only be a consequence.
        ASSERT_EQ(MonoTestRuntime::Get().Error(), "");
        ASSERT_NE(s_Probe, nullptr);
    }

    // Calls a static probe method, given with its parentheses as in "Lists()", and returns its
    // text. An exception becomes "raised " plus what was raised, so it fails the comparison in the
    // test and shows its cause there instead of an empty string.
    static std::string Probe(const char* member)
    {
        const ManagedOutcome outcome = CallManaged(s_Probe, member, nullptr);
        return outcome.raised.empty() ? outcome.Text() : "raised " + outcome.raised;
    }

    // Static because SetUpTestSuite is static and gtest makes a new fixture object for each test.
    // It is null until the suite has been set up.
    static MonoClass* s_Probe;
};
MonoClass* CollectionSurrogates::s_Probe = nullptr;

// After the trip the lists are also added to, which shows that they came back as working lists
// with room to grow and not just with readable contents. The empty list matters most here, as it
// has no stored items to size its array by.
TEST_F(CollectionSurrogates, ListsRoundTripAndStayUsable)
{
    // One pass gives the three integers plus the added 4, the strings with their null kept in
    // place, and the empty list after 5 and 6 went in.
    const std::string once = "[3,1,2,4,][a,null,c,][5,6,];";
    // Three equal parts, because the result must not depend on which side used the surrogates:
    // both, only the reader, or only the writer.
    EXPECT_EQ(Probe("Lists()"), once + once + once);
    // Count, an array of the element type, version 0: the library's own member names.
    EXPECT_EQ(Probe("ListMembers()"), "_size:Int32,_items:String[],_version:Int32,2,0");
}

// The keys are stored as One, two and Three but looked up as ONE and TWO. That works only if the
// case-insensitive comparer survived the trip; with a default comparer the lookup would throw and
// the text would begin with "raised".
TEST_F(CollectionSurrogates, DictionariesKeepTheirComparerAndOrder)
{
    // The "12" is two lookups side by side, 1 and then 2. "1:7" is the count of the formerly empty
    // dictionary and the value stored under Key but read as KEY, so an empty dictionary keeps its
    // comparer too. The "b" comes from a dictionary with int keys and the default comparer.
    const std::string once = "{One:1,two:2,Three:3,}12,1:7,b;";
    // As with the lists, the three directions must agree. The order of the entries is compared as
    // well, since the text follows enumeration order.
    EXPECT_EQ(Probe("Dictionaries()"), once + once + once);
    // Here the collections are fields of another serializable object, written and read with the
    // surrogates. Its plain field 42 must survive beside them.
    EXPECT_EQ(Probe("Nested()"), "42[9,8,]{x:1,}");
}

// A selector that claimed too much would take over types its surrogates cannot handle, so int,
// string, a hash set, the two open generic definitions and a key-value pair must get neither a
// surrogate nor a selector.
TEST_F(CollectionSurrogates, OnlyConstructedListsAndDictionariesGetASurrogate)
{
    // Six times "none" in the order of the probe's type array, then "self" for a list and for a
    // dictionary. Two list types share one surrogate, while two requests for the same dictionary
    // type get different objects. The last two words appear only if ChainSelector and
    // GetNextSelector throw NotSupportedException.
    EXPECT_EQ(Probe("Selection()"), "none,none,none,none,none,none,self,self,shared,distinct,chain,next");
}
} // namespace
