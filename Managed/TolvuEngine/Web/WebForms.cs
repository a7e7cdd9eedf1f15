using System.Collections;
using System.Collections.Generic;
using System.IO;
using System.Text;

namespace TolvuEngine
{
    // Byte-level escaping of form bodies: URL encoding ('%' escapes, '+' for a blank) and the
    // "Q" form of encoded header words ('=' escapes, '_' for a blank).
    public sealed class WebTextTranscoder
    {
        private static byte[] hexDigitsUpper;
        private static byte[] hexDigitsLower;
        private static byte urlEscapeByte;
        private static byte urlSpaceByte;
        private static byte[] urlEscapedSet;
        private static byte qpEscapeByte;
        private static byte qpSpaceByte;
        private static byte[] qpEscapedSet;

        static WebTextTranscoder()
        {
            hexDigitsUpper = Encoding.ASCII.GetBytes("0123456789ABCDEF");
            hexDigitsLower = Encoding.ASCII.GetBytes("0123456789abcdef");
            urlEscapeByte = (byte)'%';
            urlSpaceByte = (byte)'+';
            // Each set holds its own escape and blank bytes, or decoding could not restore them.
            urlEscapedSet = Encoding.ASCII.GetBytes("%+&=?#/:;@$,<>\"'");
            qpEscapeByte = (byte)'=';
            qpSpaceByte = (byte)'_';
            qpEscapedSet = Encoding.ASCII.GetBytes("=_?\"(),:;");
        }

        public static string URLEncode(string toEncode) { return URLEncode(toEncode, Encoding.UTF8); }
        public static string URLEncode(string toEncode, Encoding e)
        {
            return Encoding.ASCII.GetString(URLEncode(e.GetBytes(toEncode)));
        }
        public static byte[] URLEncode(byte[] toEncode)
        {
            return EscapeBytes(toEncode, urlEscapeByte, urlSpaceByte, urlEscapedSet, false);
        }

        public static string QPEncode(string toEncode) { return QPEncode(toEncode, Encoding.UTF8); }
        public static string QPEncode(string toEncode, Encoding e)
        {
            return Encoding.ASCII.GetString(QPEncode(e.GetBytes(toEncode)));
        }
        public static byte[] QPEncode(byte[] toEncode)
        {
            return EscapeBytes(toEncode, qpEscapeByte, qpSpaceByte, qpEscapedSet, true);
        }

        public static string URLDecode(string toDecode) { return URLDecode(toDecode, Encoding.UTF8); }
        public static string URLDecode(string toDecode, Encoding e)
        {
            return e.GetString(URLDecode(Encoding.ASCII.GetBytes(toDecode)));
        }
        public static byte[] URLDecode(byte[] toDecode)
        {
            return UnescapeBytes(toDecode, urlEscapeByte, urlSpaceByte);
        }

        public static string QPDecode(string toDecode) { return QPDecode(toDecode, Encoding.UTF8); }
        public static string QPDecode(string toDecode, Encoding e)
        {
            return e.GetString(QPDecode(Encoding.ASCII.GetBytes(toDecode)));
        }
        public static byte[] QPDecode(byte[] toDecode)
        {
            return UnescapeBytes(toDecode, qpEscapeByte, qpSpaceByte);
        }

        public static bool IsSevenBitClean(string s) { return IsSevenBitClean(s, Encoding.UTF8); }
        public static bool IsSevenBitClean(string s, Encoding e) { return IsSevenBitClean(e.GetBytes(s)); }
        public static bool IsSevenBitClean(byte[] input)
        {
            for (int i = 0; i < input.Length; i++)
            {
                if (input[i] < 0x20 || input[i] > 0x7E)
                    return false;
            }
            return true;
        }

        public static byte[] ByteToHexPair(byte b, byte[] digits)
        {
            return new byte[] { digits[b >> 4], digits[b & 15] };
        }

        // A character that is no hexadecimal digit makes the pair one '?'.
        public static byte HexPairToByte(byte[] b, int offset)
        {
            int v = 0;
            for (int i = offset; i < offset + 2; i++)
            {
                v *= 16;
                int c = b[i];
                if (c >= '0' && c <= '9')
                    c -= '0';
                else if (c >= 'A' && c <= 'F')
                    c -= 55;
                else if (c >= 'a' && c <= 'f')
                    c -= 87;
                if (c > 15)
                    return 63;
                v += c;
            }
            return (byte)v;
        }

        public static byte[] EscapeBytes(byte[] input, byte escapeChar, byte space, byte[] forceEscape, bool uppercase)
        {
            byte[] digits = uppercase ? hexDigitsUpper : hexDigitsLower;
            MemoryStream stream = new MemoryStream(input.Length * 2);
            try
            {
                for (int i = 0; i < input.Length; i++)
                {
                    byte b = input[i];
                    if (b == 32)
                        stream.WriteByte(space);
                    else if (b < 32 || b > 126 || System.Array.IndexOf(forceEscape, b) >= 0)
                    {
                        stream.WriteByte(escapeChar);
                        stream.Write(ByteToHexPair(b, digits), 0, 2);
                    }
                    else
                        stream.WriteByte(b);
                }
                return stream.ToArray();
            }
            finally
            {
                stream.Dispose();
            }
        }

        // An escape byte in one of the last two places stays as it is.
        public static byte[] UnescapeBytes(byte[] input, byte escapeChar, byte space)
        {
            MemoryStream stream = new MemoryStream(input.Length);
            try
            {
                for (int i = 0; i < input.Length; i++)
                {
                    if (input[i] == space)
                        stream.WriteByte(32);
                    else if (input[i] == escapeChar && i + 2 < input.Length)
                    {
                        stream.WriteByte(HexPairToByte(input, i + 1));
                        i += 2;
                    }
                    else
                        stream.WriteByte(input[i]);
                }
                return stream.ToArray();
            }
            finally
            {
                stream.Dispose();
            }
        }
    }

    // The fields and files of a form, as a URL-encoded body or, once a file is added, a
    // multipart one.
    public sealed class WebFormBuilder
    {
        private List<byte[]> formData;
        private List<string> fieldNames;
        private List<string> fileNames;
        private List<string> types;
        private byte[] boundary;
        private bool containsFiles;

        private static readonly byte[] dashes = Encoding.ASCII.GetBytes("--");
        private static readonly byte[] crlf = Encoding.ASCII.GetBytes("\r\n");
        private static readonly byte[] contentTypeLine = Encoding.ASCII.GetBytes("Content-Type: ");
        private static readonly byte[] dispositionPrefix = Encoding.ASCII.GetBytes("Content-Disposition: form-data; name=\"");
        private static readonly byte[] fileNamePrefix = Encoding.ASCII.GetBytes("; filename=\"");
        private static readonly byte[] quote = Encoding.ASCII.GetBytes("\"");
        private static readonly byte[] ampersand = Encoding.ASCII.GetBytes("&");
        private static readonly byte[] equalsSign = Encoding.ASCII.GetBytes("=");
        private static readonly byte[] pngSignature = { 0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A };

        // The boundary comes from the system's generator, not from the scripts' seeded
        // sequence, so a script's seed cannot make a body's boundary predictable.
        public WebFormBuilder()
        {
            formData = new List<byte[]>();
            fieldNames = new List<string>();
            fileNames = new List<string>();
            types = new List<string>();
            boundary = new byte[40];
            byte[] draws = new byte[40];
            using (System.Security.Cryptography.RandomNumberGenerator generator =
                       System.Security.Cryptography.RandomNumberGenerator.Create())
            {
                for (int i = 0; i < 40; i++)
                {
                    // 62 letters and digits: draws of 248 and more would favour the first ones.
                    int c;
                    do
                    {
                        generator.GetBytes(draws);
                        c = draws[i];
                    } while (c >= 248);
                    c = 48 + c % 62;
                    if (c > 57)
                        c += 7;
                    if (c > 90)
                        c += 6;
                    boundary[i] = (byte)c;
                }
            }
            containsFiles = false;
        }

        public void AddField(string fieldName, string value) { AddField(fieldName, value, Encoding.UTF8); }

        public void AddField(string fieldName, string value, Encoding e)
        {
            fieldNames.Add(fieldName);
            fileNames.Add(null);
            formData.Add(e.GetBytes(value));
            types.Add("text/plain; charset=\"" + e.HeaderName + "\"");
        }

        public void AddField(string fieldName, int i) { AddField(fieldName, i.ToString()); }

        public void AddBinaryData(string fieldName, byte[] contents) { AddBinaryData(fieldName, contents, null, null); }

        public void AddBinaryData(string fieldName, byte[] contents, string fileName)
        {
            AddBinaryData(fieldName, contents, fileName, null);
        }

        public void AddBinaryData(string fieldName, byte[] contents, string fileName, string mimeType)
        {
            containsFiles = true;
            bool isPng = contents.Length > 8;
            for (int i = 0; isPng && i < 8; i++)
                isPng = contents[i] == pngSignature[i];
            if (fileName == null)
                fileName = fieldName + (isPng ? ".png" : ".dat");
            if (mimeType == null)
                mimeType = isPng ? "image/png" : "application/octet-stream";
            fieldNames.Add(fieldName);
            fileNames.Add(fileName);
            formData.Add(contents);
            types.Add(mimeType);
        }

        public Hashtable headers
        {
            get
            {
                Hashtable table = new Hashtable();
                if (containsFiles)
                    table["Content-Type"] = "multipart/form-data; boundary=\"" + Encoding.UTF8.GetString(boundary) + "\"";
                else
                    table["Content-Type"] = "application/x-www-form-urlencoded";
                return table;
            }
        }

        public byte[] data
        {
            get
            {
                MemoryStream stream = new MemoryStream(1024);
                if (containsFiles)
                {
                    for (int i = 0; i < formData.Count; i++)
                    {
                        Write(stream, crlf);
                        Write(stream, dashes);
                        Write(stream, boundary);
                        Write(stream, crlf);
                        Write(stream, contentTypeLine);
                        Write(stream, Encoding.UTF8.GetBytes(types[i]));
                        Write(stream, crlf);
                        Write(stream, dispositionPrefix);
                        Write(stream, Encoding.UTF8.GetBytes(HeaderWord(fieldNames[i])));
                        Write(stream, quote);
                        if (fileNames[i] != null)
                        {
                            Write(stream, fileNamePrefix);
                            Write(stream, Encoding.UTF8.GetBytes(HeaderWord(fileNames[i])));
                            Write(stream, quote);
                        }
                        Write(stream, crlf);
                        Write(stream, crlf);
                        Write(stream, formData[i]);
                    }
                    Write(stream, crlf);
                    Write(stream, dashes);
                    Write(stream, boundary);
                    Write(stream, dashes);
                    Write(stream, crlf);
                }
                else
                {
                    for (int i = 0; i < formData.Count; i++)
                    {
                        if (i > 0)
                            Write(stream, ampersand);
                        Write(stream, WebTextTranscoder.URLEncode(Encoding.UTF8.GetBytes(fieldNames[i])));
                        Write(stream, equalsSign);
                        Write(stream, WebTextTranscoder.URLEncode(formData[i]));
                    }
                }
                return stream.ToArray();
            }
        }

        // A name that is not plain ASCII, or looks like an encoded word, becomes one.
        private static string HeaderWord(string name)
        {
            if (WebTextTranscoder.IsSevenBitClean(name, Encoding.UTF8) && name.IndexOf("=?") == -1)
                return name;
            return "=?" + Encoding.UTF8.HeaderName + "?Q?" + WebTextTranscoder.QPEncode(name, Encoding.UTF8) + "?=";
        }

        private static void Write(MemoryStream stream, byte[] bytes)
        {
            stream.Write(bytes, 0, bytes.Length);
        }
    }
}
