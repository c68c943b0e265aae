using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Text;

namespace TovakEngine
{
    // The fields of a POST request: URL-encoded while it holds only text, multipart once a binary
    // field is added. The body and headers are built afresh on every read.
    public sealed class WWWPostForm
    {
        const string LineBreakInContentType = "WWWPostForm: content type must not contain line breaks";
        static readonly byte[] PngSignature = { 137, 80, 78, 71, 13, 10, 26, 10 };

        List<byte[]> formData;
        List<string> fieldNames;
        List<string> fileNames;
        List<string> types;
        byte[] boundary;
        bool containsFiles;

        public WWWPostForm()
        {
            formData = new List<byte[]>();
            fieldNames = new List<string>();
            fileNames = new List<string>();
            types = new List<string>();
            // Digits, upper- then lower-case letters: 62 values from the scripts' shared sequence.
            boundary = new byte[40];
            for (int i = 0; i < boundary.Length; i++)
            {
                int value = Random.RandomRangeIntFront(48, 110);
                if (value > 57)
                    value += 7;
                if (value > 90)
                    value += 6;
                boundary[i] = (byte)value;
            }
        }

        public void AddTextField(string fieldName, string value)
        {
            AddTextField(fieldName, value, Encoding.UTF8);
        }

        public void AddTextField(string fieldName, string value, Encoding e)
        {
            if (value == null)
                throw new NullReferenceException();
            Append(fieldName, null, e.GetBytes(value), "text/plain; charset=\"" + e.WebName + "\"");
        }

        public void AddIntField(string fieldName, int i)
        {
            AddTextField(fieldName, i.ToString(CultureInfo.InvariantCulture));
        }

        public void AddBinaryField(string fieldName, byte[] contents)
        {
            AddBinaryField(fieldName, contents, null, null);
        }

        public void AddBinaryField(string fieldName, byte[] contents, string fileName)
        {
            AddBinaryField(fieldName, contents, fileName, null);
        }

        public void AddBinaryField(string fieldName, byte[] contents, string fileName, string mimeType)
        {
            bool isPng = contents.Length > PngSignature.Length;
            for (int i = 0; isPng && i < PngSignature.Length; i++)
                isPng = contents[i] == PngSignature[i];
            if (fileName == null)
                fileName = fieldName + (isPng ? ".png" : ".dat");
            if (mimeType == null)
                mimeType = isPng ? "image/png" : "application/octet-stream";
            Append(fieldName, fileName, contents, mimeType);
            containsFiles = true;
        }

        public Hashtable requestHeaders
        {
            get
            {
                Hashtable headers = new Hashtable();
                if (containsFiles)
                    headers["Content-Type"] = "multipart/form-data; boundary=\"" + Encoding.UTF8.GetString(boundary) + "\"";
                else
                    headers["Content-Type"] = "application/x-www-form-urlencoded";
                return headers;
            }
        }

        public byte[] body
        {
            get
            {
                MemoryStream data = new MemoryStream(1024);
                if (containsFiles)
                    WriteMultipart(data);
                else
                    WriteUrlEncoded(data);
                return data.ToArray();
            }
        }

        static void CheckContentType(string type)
        {
            if (type.IndexOf('\r') >= 0 || type.IndexOf('\n') >= 0)
                throw new ArgumentException(LineBreakInContentType);
        }

        void Append(string fieldName, string fileName, byte[] contents, string type)
        {
            CheckContentType(type);
            fieldNames.Add(fieldName);
            fileNames.Add(fileName);
            formData.Add(contents);
            types.Add(type);
        }

        static void Write(MemoryStream data, byte[] bytes)
        {
            data.Write(bytes, 0, bytes.Length);
        }

        static void WriteAscii(MemoryStream data, string text)
        {
            Write(data, Encoding.ASCII.GetBytes(text));
        }

        // A name as it may stand in a quoted header parameter: an encoded word when it is not
        // plain printable ASCII, could be read as one, or holds a quote or a backslash.
        static void WriteHeaderName(MemoryStream data, string name)
        {
            if (WWWTextCodec.IsSevenBitClean(name) && name.IndexOf("=?", StringComparison.Ordinal) < 0 &&
                name.IndexOf('"') < 0 && name.IndexOf('\\') < 0)
            {
                Write(data, Encoding.UTF8.GetBytes(name));
                return;
            }
            WriteAscii(data, "=?" + Encoding.UTF8.WebName + "?Q?");
            Write(data, WWWTextCodec.QpEncode(Encoding.UTF8.GetBytes(name)));
            WriteAscii(data, "?=");
        }

        void WriteMultipart(MemoryStream data)
        {
            for (int i = 0; i < formData.Count; i++)
            {
                WriteAscii(data, "\r\n--");
                Write(data, boundary);
                WriteAscii(data, "\r\nContent-Type: ");
                Write(data, Encoding.UTF8.GetBytes(types[i]));
                WriteAscii(data, "\r\nContent-Disposition: form-data; name=\"");
                WriteHeaderName(data, fieldNames[i]);
                WriteAscii(data, "\"");
                if (fileNames[i] != null)
                {
                    WriteAscii(data, "; filename=\"");
                    WriteHeaderName(data, fileNames[i]);
                    WriteAscii(data, "\"");
                }
                WriteAscii(data, "\r\n\r\n");
                Write(data, formData[i]);
            }
            WriteAscii(data, "\r\n--");
            Write(data, boundary);
            WriteAscii(data, "--\r\n");
        }

        void WriteUrlEncoded(MemoryStream data)
        {
            for (int i = 0; i < formData.Count; i++)
            {
                if (i > 0)
                    data.WriteByte((byte)'&');
                Write(data, WWWTextCodec.UrlEncode(Encoding.UTF8.GetBytes(fieldNames[i])));
                data.WriteByte((byte)'=');
                Write(data, WWWTextCodec.UrlEncode(formData[i]));
            }
        }
    }
}
