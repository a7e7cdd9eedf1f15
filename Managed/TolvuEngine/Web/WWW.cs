using System.Collections;
using System.Collections.Generic;
using System.IO;
using System.Text;

namespace TolvuEngine
{
    // One web request; construction starts it. A coroutine may yield it to wait until it is done.
    public sealed partial class WWW : System.IDisposable
    {
#pragma warning disable 0169, 0649
        internal System.IntPtr m_Ptr;
#pragma warning restore 0169, 0649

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
            InitWWW(url, postData, FlattenedHeadersFrom(headers));
        }

        public WWW(string url, WebFormBuilder form)
        {
            InitWWW(url, form.data, FlattenedHeadersFrom(form.headers));
        }

        public void Dispose()
        {
            DestroyWWW(true);
        }

        ~WWW()
        {
            DestroyWWW(false);
        }

        private static string[] FlattenedHeadersFrom(Hashtable headers)
        {
            if (headers == null)
                return null;
            string[] flat = new string[headers.Count * 2];
            int i = 0;
            IDictionaryEnumerator e = headers.GetEnumerator();
            try
            {
                while (e.MoveNext())
                {
                    flat[i] = e.Key.ToString();
                    flat[i + 1] = e.Value.ToString();
                    i += 2;
                }
            }
            finally
            {
                System.IDisposable disposable = e as System.IDisposable;
                if (disposable != null)
                    disposable.Dispose();
            }
            return flat;
        }

        public static string EscapeURL(string s) { return EscapeURL(s, Encoding.UTF8); }

        public static string EscapeURL(string s, Encoding e)
        {
            if (s == null)
                return null;
            if (s == "")
                return "";
            return WebTextTranscoder.URLEncode(s, e);
        }

        public static string UnescapeURL(string s) { return UnescapeURL(s, Encoding.UTF8); }

        public static string UnescapeURL(string s, Encoding e)
        {
            if (s == null)
                return null;
            if (s.IndexOf('%') == -1 && s.IndexOf('+') == -1)
                return s;
            return WebTextTranscoder.URLDecode(s, e);
        }

        // The texture an unfinished request gives: the placeholder image.
        public static Texture2D TextureFromURL(string url)
        {
            return new WWW(url).texture;
        }

        public static WWW CachedDownload(string url, int version)
        {
            return new WWW(url, version);
        }

        // Keys in upper case; a later line of the same name replaces an earlier one.
        public static Dictionary<string, string> ParseHeaderText(string text)
        {
            Dictionary<string, string> result = new Dictionary<string, string>();
            StringReader reader = new StringReader(text);
            string line;
            while ((line = reader.ReadLine()) != null)
            {
                int separator = line.IndexOf(": ");
                if (separator == -1)
                    continue;
                result[line.Substring(0, separator).ToUpper()] = line.Substring(separator + 2);
            }
            return result;
        }

        public Dictionary<string, string> responseHeaders
        {
            get
            {
                if (!isDone)
                    throw new TolvuException("WWW is not finished downloading yet");
                return ParseHeaderText(responseHeadersString);
            }
        }

        // Decoded by the charset of the response's content type; UTF-8 without one, or when
        // the class library does not know it.
        public string text
        {
            get
            {
                if (!isDone)
                    throw new TolvuException("WWW is not ready downloading yet");
                byte[] data = bytes;
                Encoding encoding = null;
                try
                {
                    string contentType;
                    if (responseHeaders.TryGetValue("CONTENT-TYPE", out contentType))
                    {
                        string charset = CharsetOf(contentType);
                        if (charset != null)
                            encoding = Encoding.GetEncoding(charset);
                    }
                }
                catch (System.Threading.ThreadAbortException)
                {
                    throw;
                }
                catch (System.Exception)
                {
                    encoding = null;
                }
                if (encoding == null)
                    encoding = Encoding.UTF8;
                return encoding.GetString(data, 0, data.Length);
            }
        }

        public string data
        {
            get { return text; }
        }

        public AudioClip audioClip
        {
            get { return GetAudioClip(true); }
        }

        private static string CharsetOf(string contentType)
        {
            foreach (string part in contentType.Split(';'))
            {
                string p = part.Trim();
                if (p.StartsWith("charset=", System.StringComparison.OrdinalIgnoreCase))
                    return p.Substring(8).Trim('"', ' ');
            }
            return null;
        }
    }

    // The audio clip class of the audio scripting API, which adds its own members.
    public sealed partial class AudioClip : Object
    {
    }
}
