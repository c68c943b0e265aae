using System;
using System.Collections;
using System.Collections.Generic;
using System.IO;
using System.Runtime.CompilerServices;
using System.Text;

namespace TovakEngine
{
    // A web request. The object owns one reference to its native download from construction until
    // it is disposed or finalized; yielding it from a coroutine waits until it is done.
    public sealed class WWW : IDisposable
    {
#pragma warning disable 649
        internal IntPtr m_Ptr;
#pragma warning restore 649

        public WWW(string url)
        {
            InitWWW(url, null, null);
        }

        public WWW(string url, byte[] postData)
        {
            InitWWW(url, postData, null);
        }

        public WWW(string url, byte[] postData, Hashtable headers)
        {
            InitWWW(url, postData, FlattenHeaderTable(headers));
        }

        // Posts the form's body with its content type.
        public WWW(string url, WWWPostForm form)
        {
            InitWWW(url, form.body, FlattenHeaderTable(form.requestHeaders));
        }

        // A download of an asset bundle that goes through the web cache.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern WWW(string url, int version);

        public static WWW OpenCachedDownload(string url, int version)
        {
            return new WWW(url, version);
        }

        public void Dispose()
        {
            DestroyWWW(true);
        }

        ~WWW()
        {
            DestroyWWW(false);
        }

        // Key and value text of every entry, in the table's order.
        static string[] FlattenHeaderTable(Hashtable headers)
        {
            if (headers == null)
                return null;
            string[] flattened = new string[headers.Count * 2];
            int i = 0;
            IDictionaryEnumerator entries = headers.GetEnumerator();
            try
            {
                while (entries.MoveNext())
                {
                    flattened[i++] = entries.Key.ToString();
                    flattened[i++] = entries.Value.ToString();
                }
            }
            finally
            {
                IDisposable disposable = entries as IDisposable;
                if (disposable != null)
                    disposable.Dispose();
            }
            return flattened;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void InitWWW(string url, byte[] postData, string[] headers);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void DestroyWWW(bool cancel);

        // The text of the url when its download finished at once, else the empty string.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string GetURL(string url);

        public static string EscapeForUrl(string s)
        {
            return EscapeForUrl(s, Encoding.UTF8);
        }

        public static string EscapeForUrl(string s, Encoding e)
        {
            if (s == null)
                return null;
            if (s == "")
                return "";
            return WWWTextCodec.UrlEncode(s, e);
        }

        public static string UnescapeFromUrl(string s)
        {
            return UnescapeFromUrl(s, Encoding.UTF8);
        }

        // Text with nothing to decode comes back as the same object.
        public static string UnescapeFromUrl(string s, Encoding e)
        {
            if (s == null)
                return null;
            if (s.IndexOf('%') == -1 && s.IndexOf('+') == -1)
                return s;
            return WWWTextCodec.UrlDecode(s, e);
        }

        public extern bool isDone
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public extern float progress
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public extern float uploadProgress
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        // Null when the request succeeded.
        public extern string error
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public extern string url
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public extern string responseHeadersString
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public extern int size
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        // A copy of the downloaded bytes; empty until the download has finished.
        public extern byte[] bytes
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        // The response headers by upper-case name, the status line under "STATUS".
        public Dictionary<string, string> responseHeaderTable
        {
            get
            {
                if (!isDone)
                    throw new TovakException("WWW: the response headers are not available before isDone.");
                return ParseResponseHeaderText(responseHeadersString);
            }
        }

        // The bytes as text in the response's charset, UTF-8 when it names none this runtime knows.
        public string decodedText
        {
            get
            {
                if (!isDone)
                    throw new TovakException("WWW: the text is not available before isDone.");
                return ChooseTextEncoding().GetString(bytes);
            }
        }

        public string legacyText
        {
            get { return decodedText; }
        }

        // Culture-independent: under some cultures 'i' does not upper-case to 'I'.
        static Dictionary<string, string> ParseResponseHeaderText(string text)
        {
            if (text == null)
                throw new ArgumentNullException("text", "WWW: the response header text is null.");
            Dictionary<string, string> headers = new Dictionary<string, string>();
            StringReader reader = new StringReader(text);
            bool first = true;
            string line;
            while ((line = reader.ReadLine()) != null)
            {
                if (first)
                {
                    first = false;
                    if (line.StartsWith("HTTP", StringComparison.Ordinal))
                    {
                        headers["STATUS"] = line;
                        continue;
                    }
                }
                int separator = line.IndexOf(": ", StringComparison.Ordinal);
                if (separator == -1)
                    continue;
                headers[line.Substring(0, separator).ToUpperInvariant()] = line.Substring(separator + 2);
            }
            return headers;
        }

        Encoding ChooseTextEncoding()
        {
            return ChooseTextEncoding(responseHeaderTable);
        }

        // The charset is the whole rest of the content type after "charset" and its '='.
        static Encoding ChooseTextEncoding(Dictionary<string, string> headers)
        {
            string contentType;
            if (headers.TryGetValue("CONTENT-TYPE", out contentType))
            {
                int charset = contentType.IndexOf("charset", StringComparison.OrdinalIgnoreCase);
                int equals = charset > -1 ? contentType.IndexOf('=', charset) : -1;
                if (equals > -1)
                {
                    string name = contentType.Substring(equals + 1).Trim().Trim('\'', '"').Trim();
                    try
                    {
                        return Encoding.GetEncoding(name);
                    }
                    catch (Exception unknown) when (unknown is ArgumentException || unknown is NotSupportedException)
                    {
                        Debug.LogObjectToString("WWW: unsupported charset '" + name + "'");
                    }
                }
            }
            return Encoding.UTF8;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern Texture2D GetTexture(bool markNonReadable);

        public Texture2D readableTexture
        {
            get { return GetTexture(false); }
        }

        public Texture2D nonReadableTexture
        {
            get { return GetTexture(true); }
        }

        // Read at once, so before any download can have finished: the loader's placeholder.
        public static Texture2D TextureFromUrlNow(string url)
        {
            return new WWW(url).readableTexture;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void LoadImageIntoTexture(Texture2D tex);

        // Audio type 0 takes the type from the url.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern AudioClip GetAudioClip(bool threeD, bool stream, int audioType);

        public AudioClip GetAudioClip(bool threeD, bool stream)
        {
            return GetAudioClip(threeD, stream, 0);
        }

        public AudioClip GetAudioClip(bool threeD)
        {
            return GetAudioClip(threeD, false);
        }

        public AudioClip threeDAudioClip
        {
            get { return GetAudioClip(true); }
        }

        public extern AudioClip oggVorbis
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public extern AssetBundle assetBundle
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void LoadTovakWeb();

        public extern ThreadPriority threadPriority
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
    }
}
