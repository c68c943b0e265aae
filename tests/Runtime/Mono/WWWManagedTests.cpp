// The managed side of web requests: URL and quoted-printable text, post forms, response headers
// and text encodings, through the engine assembly in the embedded runtime.
#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/debug-helpers.h>
#include <mono/metadata/object.h>

#include <string>
#include <vector>

#include "Runtime/ExportGenerated/DebugBindings.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "tests/Runtime/Mono/ManagedCall.h"
#include "tests/Runtime/Mono/ManagedFixture.h"
#include "tests/TestSupport/FreshProcess.h"
#include "tests/TestSupport/LogCapture.h"
#include "tests/TestSupport/MonoTestRuntime.h"
#include "tests/TestSupport/ScriptedUrlConnection.h"
#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

namespace
{
// Probes that need the class library's types: cultures, forms, the private header helpers.
const char* const kProbeSource = R"(
using System;
using System.Collections.Generic;
using System.Globalization;
using System.Reflection;
using System.Text;
using System.Threading;
using TovakEngine;
namespace WWWProbe
{
    public static class Probe
    {
        const BindingFlags AnyStatic = BindingFlags.Static | BindingFlags.Public | BindingFlags.NonPublic;

        static CultureInfo original;

        // "" restores the culture the thread had.
        public static void SetCulture(string name)
        {
            if (original == null)
                original = Thread.CurrentThread.CurrentCulture;
            Thread.CurrentThread.CurrentCulture = name == "" ? original : new CultureInfo(name);
        }

        // The culture's own upper case of "location", to show the culture is in effect.
        public static string CultureUpper(string text) { return text.ToUpper(); }

        static string Show(Dictionary<string, string> table)
        {
            List<string> keys = new List<string>(table.Keys);
            keys.Sort(StringComparer.Ordinal);
            string text = "";
            foreach (string key in keys)
                text += key + "=" + table[key] + "|";
            return text;
        }

        static string Raised(Exception e)
        {
            if (e is TargetInvocationException && e.InnerException != null)
                e = e.InnerException;
            return e.GetType().Name + ": " + e.Message;
        }

        public static string Headers(string text)
        {
            try
            {
                return Show((Dictionary<string, string>)typeof(WWW).GetMethod("ParseResponseHeaderText", AnyStatic)
                                .Invoke(null, new object[] { text }));
            }
            catch (Exception e) { return Raised(e); }
        }

        // The encoding chosen for a content type (none when null).
        public static string Charset(string contentType)
        {
            Dictionary<string, string> headers = new Dictionary<string, string>();
            if (contentType != null)
                headers["CONTENT-TYPE"] = contentType;
            MethodInfo choose = typeof(WWW).GetMethod("ChooseTextEncoding", AnyStatic, null,
                                                      new Type[] { typeof(Dictionary<string, string>) }, null);
            return ((Encoding)choose.Invoke(null, new object[] { headers })).WebName;
        }

        // The escaping members with an encoding of their own.
        public static string Latin1()
        {
            Encoding latin1 = Encoding.GetEncoding(28591);
            return WWW.EscapeForUrl("\u00e9 a", latin1) + "|" + WWW.UnescapeFromUrl("%e9+%41", latin1) + "|" +
                   (WWW.EscapeForUrl(null, latin1) == null) + (WWW.UnescapeFromUrl(null, latin1) == null);
        }

        // Every byte through both encodings and back; "" when all survive.
        public static string RoundTrips()
        {
            string failures = "";
            byte[] all = new byte[256];
            for (int b = 0; b < 256; b++)
            {
                all[b] = (byte)b;
                byte[] one = { (byte)b };
                if (WWWTextCodec.UrlDecode(WWWTextCodec.UrlEncode(one))[0] != b)
                    failures += "url " + b + ";";
                if (WWWTextCodec.QpDecode(WWWTextCodec.QpEncode(one))[0] != b)
                    failures += "qp " + b + ";";
                if (!WWWTextCodec.IsSevenBitClean(WWWTextCodec.UrlEncode(one)) ||
                    !WWWTextCodec.IsSevenBitClean(WWWTextCodec.QpEncode(one)))
                    failures += "clean " + b + ";";
            }
            if (Convert.ToBase64String(WWWTextCodec.UrlDecode(WWWTextCodec.UrlEncode(all))) != Convert.ToBase64String(all))
                failures += "url all;";
            if (Convert.ToBase64String(WWWTextCodec.QpDecode(WWWTextCodec.QpEncode(all))) != Convert.ToBase64String(all))
                failures += "qp all;";
            // No encoded word can hold its own end.
            if (WWWTextCodec.QpEncode(Encoding.UTF8.GetBytes("a?=b")).Length != 8)
                failures += "qp end;";
            return failures;
        }

        static string Body(WWWPostForm form)
        {
            return Encoding.UTF8.GetString(form.body);
        }

        static string ContentType(WWWPostForm form)
        {
            return (string)form.requestHeaders["Content-Type"];
        }

        static string Boundary(WWWPostForm form)
        {
            string type = ContentType(form);
            int start = type.IndexOf('"') + 1;
            return type.Substring(start, type.Length - start - 1);
        }

        public static string UrlEncodedForm()
        {
            WWWPostForm form = new WWWPostForm();
            string empty = Body(form);
            form.AddTextField("n", "v");
            string one = Body(form) + " " + ContentType(form);
            form.AddIntField("count", -5);
            form.AddTextField("n&m", "x y+\u00e9");
            return empty + "|" + one + "|" + Body(form) + "|" + form.requestHeaders.Count;
        }

        // The multipart body of one binary field, with the boundary shown as B.
        public static string BinaryField(int length, bool signature, string name, string fileName, string mimeType)
        {
            byte[] data = new byte[length];
            byte[] png = { 137, 80, 78, 71, 13, 10, 26, 10 };
            for (int i = 0; i < length; i++)
                data[i] = signature && i < png.Length ? png[i] : (byte)'x';
            WWWPostForm form = new WWWPostForm();
            try
            {
                form.AddBinaryField(name, data, fileName, mimeType);
            }
            catch (Exception e) { return Raised(e) + " / " + Body(form); }
            string boundary = Boundary(form);
            string body = Encoding.GetEncoding(28591).GetString(form.body).Replace(boundary, "B");
            if (signature)
                body = body.Replace(Encoding.GetEncoding(28591).GetString(png), "<png>");
            return ContentType(form).Replace(boundary, "B") + "|" + body.Replace("\r\n", "\\n");
        }

        public static string TextAndBinary()
        {
            WWWPostForm form = new WWWPostForm();
            form.AddTextField("t", "h\u00e9");
            form.AddTextField("l", "z", Encoding.GetEncoding(28591));
            form.AddBinaryField("f", new byte[] { 1, 2 }, "a\"b\\c.bin");
            return Encoding.GetEncoding(28591).GetString(form.body).Replace(Boundary(form), "B").Replace("\r\n", "\\n");
        }

        public static string NullData()
        {
            string raised = "";
            WWWPostForm form = new WWWPostForm();
            try { form.AddTextField("n", null); } catch (Exception e) { raised += e.GetType().Name + ";"; }
            try { form.AddBinaryField("n", null); } catch (Exception e) { raised += e.GetType().Name + ";"; }
            try { new WWWPostForm().AddTextField("n", "v", null); } catch (Exception e) { raised += e.GetType().Name + ";"; }
            return raised + Body(form);
        }

        // The boundary is the next 40 draws of the scripts' generator, mapped to letters and digits.
        public static string SeededBoundary(int seed)
        {
            TovakEngine.Random.seed = seed;
            string expected = "";
            for (int i = 0; i < 40; i++)
            {
                int value = TovakEngine.Random.RandomRangeIntFront(48, 110);
                expected += (char)(value > 57 ? (value + 7 > 90 ? value + 13 : value + 7) : value);
            }
            int next = TovakEngine.Random.RandomRangeIntFront(0, 1000000);
            TovakEngine.Random.seed = seed;
            WWWPostForm form = new WWWPostForm();
            int after = TovakEngine.Random.RandomRangeIntFront(0, 1000000);
            form.AddBinaryField("f", new byte[1]);
            string boundary = Boundary(form);
            foreach (char c in boundary)
            {
                if (!char.IsLetterOrDigit(c) || c > 127)
                    return "not alphanumeric: " + boundary;
            }
            return (boundary == expected ? "same" : expected + " != " + boundary) + (after == next ? "" : " next differs");
        }
    }
}
)";

// Tests reach managed code by two routes: Engine calls static members of the engine assembly
// directly, while Probe calls helpers written in C# for work that needs class library types or
// private members. Most probe methods pack several results into one string, so a single comparison
// on the native side covers them all.
class WWWManaged : public ::testing::Test
{
protected:
    // Compiles the probe source once for the whole suite. Nothing is asserted here; a failed
    // compile is expected to show as a null s_Probe, which SetUp checks before each test.
    static void SetUpTestSuite()
    {
        s_Probe = ManagedFixture::CompileAndLoadClass("WWWProbe", kProbeSource, "WWWProbe", "Probe");
    }
    // A fatal failure here keeps the test body from running, so the bodies can use the runtime and
    // s_Probe without checking them again.
    void SetUp() override
    {
        // Checked before the probe class, so that a runtime that did not start is reported with
        // its own error text rather than as a missing class.
        ASSERT_EQ(MonoTestRuntime::Get().Error(), "");
        ASSERT_NE(s_Probe, nullptr);
    }
    // Runs after failed tests too. The culture belongs to the thread and outlives the test, so a
    // body that stops halfway under tr-TR would otherwise pass that culture on to the next test.
    void TearDown() override
    {
        // TearDown also follows a SetUp that failed, when there may be no probe class to call. In
        // a test that never changed the culture, this call saves the current one and sets it
        // again, which changes nothing.
        if (s_Probe != nullptr)
            Probe("SetCulture(string)", {String("")});
    }

    // Mono reads the bytes as UTF-8, so "\xC3\xA9" becomes the single character U+00E9. The text
    // is passed as a C string and would end at an embedded zero byte.
    static MonoString* String(const std::string& text)
    {
        return mono_string_new(MonoTestRuntime::Get().Domain(), text.c_str());
    }

    // The member is written with its parameter types, which tells overloads such as
    // QpEncode(string) and QpEncode(byte[]) apart. Pass null as self for a static member.
    // Arguments follow the Mono invoke convention: a reference type is passed as the object
    // pointer itself, a value type such as int or bool as the address of the value.
    static ManagedOutcome Call(MonoClass* klass, const std::string& member, void* self, std::vector<void*> args = {})
    {
        return CallManaged(klass, member, self, std::move(args));
    }
    // For static members only, since self is passed as null. Instance members go through Call with
    // the object.
    static ManagedOutcome Engine(const char* className, const std::string& member, std::vector<void*> args = {})
    {
        return Call(MonoTestRuntime::Get().FindClass(className), member, nullptr, std::move(args));
    }
    // Probe methods that are meant to meet an exception catch it and return it as text, so one
    // that gets out is a test failure. The check is not fatal: the text is still returned, and the
    // caller's comparison is reported as well.
    static std::string Probe(const std::string& member, std::vector<void*> args = {})
    {
        ManagedOutcome outcome = Call(s_Probe, member, nullptr, std::move(args));
        EXPECT_EQ(outcome.raised, "") << member;
        return outcome.Text();
    }

    // Shared by the tests of the suite and written only by SetUpTestSuite.
    static MonoClass* s_Probe;
};
MonoClass* WWWManaged::s_Probe = nullptr;

// The codec and header cases hold under any culture; tr-TR upper-cases 'i' to a dotted capital.
TEST_F(WWWManaged, EscapingAndHeadersAreCultureIndependent)
{
    // The same expectations run first under the thread's own culture and then under Turkish.
    // Header names are upper-cased to make the table's keys, so a culture-sensitive conversion
    // would turn "location" into a key that no longer equals LOCATION.
    for (const char* culture : {"", "tr-TR"})
    {
        SCOPED_TRACE(culture);
        Probe("SetCulture(string)", {String(culture)});
        // Without this check the second pass could run under an unchanged culture and prove
        // nothing.
        if (std::string(culture) == "tr-TR")
        {
            ASSERT_EQ(Probe("CultureUpper(string)", {String("location")}), "LOCAT\xC4\xB0ON");
        }

        struct Case
        {
            const char* member;
            // Null and "" are separate cases: null comes back as null, which the outcome's text
            // shows as <null>, while "" comes back empty.
            const char* input; // null: a null argument
            const char* expected;
        };
        // A space becomes '+', so a real '+' has to become %2b to survive the way back. Escapes
        // are written with lower-case hex digits but read in either case, and a character outside
        // ASCII gives one escape for each UTF-8 byte. When decoding, an escape that is cut short
        // stays as it is, "%zz" comes out as "?", and a '+' that came from %2B is not turned into
        // a space.
        const Case cases[] = {
            {"EscapeForUrl(string)", "a b", "a+b"},
            {"EscapeForUrl(string)", "\xC3\xA9", "%c3%a9"},
            {"EscapeForUrl(string)", "", ""},
            {"EscapeForUrl(string)", nullptr, "<null>"},
            {"EscapeForUrl(string)", "a+b%/?&=~(*)", "a%2bb%25%2f%3f%26%3d~(*)"},
            {"EscapeForUrl(string)", "\"<>\\^`{|}", "%22%3c%3e%5c%5e%60%7b%7c%7d"},
            {"UnescapeFromUrl(string)", "a+b%41", "a bA"},
            {"UnescapeFromUrl(string)", "%4", "%4"},
            {"UnescapeFromUrl(string)", "%zz", "?"},
            {"UnescapeFromUrl(string)", "%c3%A9%2B", "\xC3\xA9+"},
            {"UnescapeFromUrl(string)", nullptr, "<null>"},
            {"UnescapeFromUrl(string)", "", ""},
        };
        for (const Case& c : cases)
        {
            // A null pointer in the argument list reaches the managed method as a null reference.
            ManagedOutcome outcome = Engine("WWW", c.member, {c.input != nullptr ? String(c.input) : nullptr});
            EXPECT_EQ(outcome.raised, "") << c.member << " " << (c.input ? c.input : "null");
            EXPECT_EQ(outcome.Text(), c.expected) << c.member << " " << (c.input ? c.input : "null");
        }
        // Nothing to decode: the very same string object.
        MonoString* plain = String("plain/text?x=1");
        // Compares object addresses, not text, so an equal copy would fail.
        EXPECT_EQ(Engine("WWW", "UnescapeFromUrl(string)", {plain}).result, reinterpret_cast<MonoObject*>(plain));

        // The underscore stands for a space, so a real underscore must be written as =5F. The
        // equals sign starts an escape and the question mark delimits an encoded word, so they
        // become =3D and =3F.
        EXPECT_EQ(Engine("WWWTextCodec", "QpEncode(string)", {String("a b=_?")}).Text(), "a_b=3D=5F=3F");
        // Lower-case hex digits are accepted here although the encoder writes upper-case ones. The
        // two escapes C3 and A9 join into one character, so the bytes are decoded as UTF-8 after
        // unescaping.
        EXPECT_EQ(Engine("WWWTextCodec", "QpDecode(string)", {String("a_b=3d=C3=A9")}).Text(), "a b=\xC3\xA9");
        MonoArray* high = mono_array_new(MonoTestRuntime::Get().Domain(), mono_get_byte_class(), 1);
        // 200 is 0xC8, a byte outside ASCII that is not valid UTF-8 on its own. The byte overload
        // has to escape it without going through text.
        mono_array_set(high, uint8_t, 0, 200);
        ManagedOutcome qp = Engine("WWWTextCodec", "QpEncode(byte[])", {high});
        // Fatal, because the array is read through this pointer just below.
        ASSERT_NE(qp.result, nullptr);
        auto* encoded = reinterpret_cast<MonoArray*>(qp.result);
        // A managed byte array has no terminating zero, so the string is built from the address
        // and the length.
        EXPECT_EQ(std::string(mono_array_addr(encoded, char, 0), mono_array_length(encoded)), "=C8");
        // On failure the text names what broke, for example "url 37;" when byte 37 does not
        // survive URL encoding and decoding.
        EXPECT_EQ(Probe("RoundTrips()"), "");
        // In code page 28591 é is the single byte E9, giving %e9 where the default encoding gives
        // %c3%a9. The two True values show that null passes through both members as null.
        EXPECT_EQ(Probe("Latin1()"), "%e9+a|\xC3\xA9 A|TrueTrue");

        // A status line, a header lower-cased, a line without ": ", a later duplicate.
        EXPECT_EQ(Probe("Headers(string)",
                        {String("HTTP/1.1 200 OK\r\ncontent-length: 5\nX:y\r\nlocation: /a\rLocation: /b: c\n")}),
                  "CONTENT-LENGTH=5|LOCATION=/b: c|STATUS=HTTP/1.1 200 OK|");
        // Only a first line counts as the status; a first line of another kind is a header.
        EXPECT_EQ(Probe("Headers(string)", {String("title: t\nHTTP/1.0 404 x\n")}), "TITLE=t|");
        // Empty text gives an empty table, not an error and not an empty STATUS entry.
        EXPECT_EQ(Probe("Headers(string)", {String("")}), "");
        // Searching backwards from position 0 can only match at the start, which makes this a
        // prefix test. The rest of the message is the class library's wording and is left open.
        // The probe has already unwrapped the exception that reflection puts around the real one.
        EXPECT_EQ(Probe("Headers(string)", {nullptr}).rfind("ArgumentNullException: ", 0), 0u);
    }
}

// A content type without a usable charset gives UTF-8 silently, while a charset that is named but
// not supported gives UTF-8 and one log message. The name is matched in any case, and quotes and
// spaces around the value are stripped. Everything after the equals sign counts as the value, so
// "utf-8; format=x" is refused as a whole.
TEST_F(WWWManaged, TheCharsetOfTheContentTypeChoosesTheTextEncoding)
{
    // Another suite of this executable records Internal_Log itself; a fresh process gets the
    // engine's body back before Debug is compiled.
    EXPECT_IN_FRESH_PROCESS({
        for (const ScriptingInternalCall& call : GetDebugInternalCalls())
            AddScriptingInternalCall(call.name, call.function);
        LogCapture log;
        struct Case
        {
            // Null leaves the CONTENT-TYPE entry out of the table altogether.
            const char* contentType;
            // The name the chosen encoding reports for itself, which can differ from the header's
            // spelling: latin1 is reported as iso-8859-1.
            const char* webName;
            const char* logged; // "" when nothing is logged
        };
        const Case cases[] = {
            {nullptr, "utf-8", ""},
            {"text/html", "utf-8", ""},
            {"text/plain; charset=\"latin1\"", "iso-8859-1", ""},
            {"text/plain; CharSet = ' utf-16 ' ", "utf-16", ""},
            {"text/plain; charset", "utf-8", ""},
            {"text/plain; charset=utf-8; format=x", "utf-8", "WWW: unsupported charset 'utf-8; format=x'"},
            {"text/plain; charset=no-such-set", "utf-8", "WWW: unsupported charset 'no-such-set'"},
        };
        for (const Case& c : cases)
        {
            // Drops the messages of the previous case, so the count below belongs to this case
            // alone.
            log.Clear();
            // Streaming a null char pointer into a failure message is undefined, so the null case
            // gets a printable name.
            const char* shown = c.contentType != nullptr ? c.contentType : "none";
            EXPECT_EQ(Probe("Charset(string)", {c.contentType != nullptr ? String(c.contentType) : nullptr}),
                      c.webName)
                << shown;
            const std::vector<LogCapture::Entry> entries = log.Entries();
            if (*c.logged == '\0')
            {
                EXPECT_TRUE(entries.empty()) << shown;
            }
            else
            {
                // Fatal, because entries[0] is read next.
                ASSERT_EQ(entries.size(), 1u) << shown;
                EXPECT_EQ(entries[0].message, c.logged);
                EXPECT_EQ(entries[0].mode, kLogModeScriptLog);
            }
        }
    });
}

// The probe joins its results with '|': the body of an empty form, the body and content type after
// one field, the body after three fields, and the number of request headers. The null checks cover
// null text, null bytes and a null encoding, in that order.
TEST_F(WWWManaged, TextFormsAreUrlEncoded)
{
    // The name "n&m" is sent as n%26m, so that its ampersand cannot be read as the separator
    // between fields. In its value "x y+é" the space becomes '+', the plus %2b and é %c3%a9.
    EXPECT_EQ(Probe("UrlEncodedForm()"),
              "|n=v application/x-www-form-urlencoded|n=v&count=-5&n%26m=x+y%2b%c3%a9|1");
    // Null data raises the null-reference error and adds nothing.
    EXPECT_EQ(Probe("NullData()"), "NullReferenceException;NullReferenceException;NullReferenceException;");
}

// The probe rewrites the body to make it comparable: the random boundary is shown as B, each CR LF
// pair as a backslash and an n, and the PNG signature as <png>.
TEST_F(WWWManaged, BinaryFieldsMakeAMultipartBody)
{
    // The content type that starts each successful result. The refused cases leave it out, because
    // the probe then returns the exception and the body instead.
    const std::string header = "multipart/form-data; boundary=\"B\"|";
    struct Case
    {
        // Size of the data in bytes. With signature set, the first eight hold the PNG signature
        // and the rest are 'x', so 9 gives the signature and one 'x'.
        int length;
        bool signature;
        const char* name;
        const char* fileName; // null: not given
        const char* mimeType; // null: not given
        std::string expected;
    };
    // Nine bytes starting with the signature are taken as image/png, and the missing file name
    // becomes n.png; without a recognised image it becomes n.dat. A quote or backslash in a name
    // is sent as =22 or =5C inside an encoded word, so it cannot end the quoted value. The refused
    // cases end in " / " with nothing after it, which shows that the body stayed empty.
    const Case cases[] = {
        {9, true, "n", nullptr, nullptr,
         header + "\\n--B\\nContent-Type: image/png\\nContent-Disposition: form-data; name=\"n\"; "
                  "filename=\"n.png\"\\n\\n<png>x\\n--B--\\n"},
        // Exactly the signature is not an image.
        {8, true, "n", nullptr, nullptr,
         header + "\\n--B\\nContent-Type: application/octet-stream\\nContent-Disposition: form-data; name=\"n\"; "
                  "filename=\"n.dat\"\\n\\n<png>\\n--B--\\n"},
        {2, false, "pic", "p.gif", "image/gif",
         header + "\\n--B\\nContent-Type: image/gif\\nContent-Disposition: form-data; name=\"pic\"; "
                  "filename=\"p.gif\"\\n\\nxx\\n--B--\\n"},
        // Names that are not plain ASCII, could read as an encoded word, or would end the quote.
        {1, false, "\xC3\xB1", "=?x", nullptr,
         header + "\\n--B\\nContent-Type: application/octet-stream\\nContent-Disposition: form-data; "
                  "name=\"=?utf-8?Q?=C3=B1?=\"; filename=\"=?utf-8?Q?=3D=3Fx?=\"\\n\\nx\\n--B--\\n"},
        {1, false, "a\"b", "c\\d", nullptr,
         header + "\\n--B\\nContent-Type: application/octet-stream\\nContent-Disposition: form-data; "
                  "name=\"=?utf-8?Q?a=22b?=\"; filename=\"=?utf-8?Q?c=5Cd?=\"\\n\\nx\\n--B--\\n"},
        // A content type that would add header lines is refused and adds no field.
        {1, false, "n", "f", "text/plain\r\nX-Injected: 1",
         "ArgumentException: WWWPostForm: content type must not contain line breaks / "},
        {1, false, "n", "f", "text/plain\n", "ArgumentException: WWWPostForm: content type must not contain line breaks / "},
    };
    for (const Case& c : cases)
    {
        // Value types are passed by address as a plain void pointer, which a member of the const
        // case cannot give, hence the local copies.
        bool signature = c.signature;
        int length = c.length;
        EXPECT_EQ(Probe("BinaryField(int,bool,string,string,string)",
                        {&length, &signature, String(c.name), c.fileName ? String(c.fileName) : nullptr,
                         c.mimeType ? String(c.mimeType) : nullptr}),
                  c.expected)
            << c.name;
    }
    // Adding a binary field turns the earlier text fields into parts as well, each naming its own
    // charset. The é of the first field is sent as the UTF-8 bytes C3 A9. The probe reads the body
    // as Latin-1, which makes two characters of them, and those become C3 83 C2 A9 when the result
    // returns as UTF-8.
    EXPECT_EQ(Probe("TextAndBinary()"),
              "\\n--B\\nContent-Type: text/plain; charset=\"utf-8\"\\nContent-Disposition: form-data; name=\"t\"\\n\\nh"
              "\xC3\x83\xC2\xA9"
              "\\n--B\\nContent-Type: text/plain; charset=\"iso-8859-1\"\\nContent-Disposition: form-data; name=\"l\"\\n\\nz"
              "\\n--B\\nContent-Type: application/octet-stream\\nContent-Disposition: form-data; name=\"f\"; "
              "filename=\"=?utf-8?Q?a=22b=5Cc.bin?=\"\\n\\n\x01\x02\\n--B--\\n");
}

// The probe seeds the generator, builds the expected boundary from 40 draws and notes the draw
// after them. It then seeds again and creates a form, and the next draw must match, so the
// constructor itself takes exactly 40. In the mapping 57 stays '9', 58 becomes 65 'A', 83 becomes
// 90 'Z', 84 becomes 97 'a' and 109 becomes 122 'z'.
TEST_F(WWWManaged, TheBoundaryTakesFortyDrawsOfTheScriptsGenerator)
{
    for (int seed : {1, 12345})
    {
        int value = seed;
        EXPECT_EQ(Probe("SeededBoundary(int)", {&value}), "same") << seed;
    }
}

// Reading text or headers too early raises an exception, while reading the bytes too early gives
// an empty array. Once the body is delivered, the same getters return their values.
TEST_F(WWWManaged, TextAndHeadersWaitForTheDownload)
{
    // Set up before the WWW object is constructed, because the constructor opens the connection
    // that loading.Last() returns further down.
    ScriptedUrlLoading loading;
    loading.Serve("file:///page.txt", std::string("h\xC3\xA9llo"));
    MonoClass* klass = MonoTestRuntime::Get().FindClass("WWW");
    // Only allocates the object. Its constructor does not run until the call below.
    MonoObject* www = mono_object_new(MonoTestRuntime::Get().Domain(), klass);
    ASSERT_EQ(Call(klass, ".ctor(string)", www, {String("file:///page.txt")}).raised, "");

    EXPECT_EQ(Call(klass, "get_decodedText()", www).raised, "TovakException: WWW: the text is not available before isDone.");
    EXPECT_EQ(Call(klass, "get_legacyText()", www).raised, "TovakException: WWW: the text is not available before isDone.");
    EXPECT_EQ(Call(klass, "get_responseHeaderTable()", www).raised,
              "TovakException: WWW: the response headers are not available before isDone.");
    // Unlike the getters above, this one must return an array even before the download is done, so
    // null would be a failure.
    ManagedOutcome early = Call(klass, "get_bytes()", www);
    ASSERT_NE(early.result, nullptr);
    EXPECT_EQ(mono_array_length(reinterpret_cast<MonoArray*>(early.result)), 0u);

    // The body is empty because the call in the condition does the work: it delivers one piece and
    // returns false when there is no more to do.
    while (loading.Last()->DeliverNextPiece(2))
    {
    }
    // With no response headers there is no charset to follow, so the bytes are decoded as UTF-8.
    EXPECT_EQ(Call(klass, "get_decodedText()", www).Text(), "h\xC3\xA9llo");
    EXPECT_EQ(Call(klass, "get_legacyText()", www).Text(), "h\xC3\xA9llo");
    ManagedOutcome headers = Call(klass, "get_responseHeaderTable()", www);
    EXPECT_EQ(headers.raised, "");
    ASSERT_NE(headers.result, nullptr);
    // This platform's response-header text is empty.
    EXPECT_EQ(Call(mono_object_get_class(headers.result), "get_Count()", headers.result).Int(), 0);
    // Done while loading is still in scope, since the managed object would otherwise outlive the
    // scripted connection it was opened on.
    ASSERT_EQ(Call(klass, "Dispose()", www).raised, "");
}
} // namespace
