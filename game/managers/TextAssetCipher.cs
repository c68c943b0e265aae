using System;
using System.IO;
using System.Security.Cryptography;
using System.Text;

// The stored form of the game's tables: Base64 of the DES-CBC (PKCS #7) ciphertext of the UTF-8
// text, under the last 8 characters of a key text as both key and IV. Class library only: the
// content tool compiles this file to write the tables the game reads with it.
public static class TextAssetCipher
{
    const int KeyLength = 8;
    static readonly object Gate = new object();

    // The 8 key bytes, or null when the key text is too short.
    static byte[] KeyBytes(string keyText)
    {
        if (keyText == null || keyText.Length < KeyLength)
            return null;
        return Encoding.ASCII.GetBytes(keyText.Substring(keyText.Length - KeyLength, KeyLength));
    }

    // The bytes through DES-CBC with PKCS #7, one way or the other; raises on bad padding.
    static byte[] Run(byte[] input, byte[] key, bool encrypt)
    {
        lock (Gate)
        {
            using (var des = new DESCryptoServiceProvider())
            using (ICryptoTransform transform = encrypt ? des.CreateEncryptor(key, key) : des.CreateDecryptor(key, key))
            using (var output = new MemoryStream())
            {
                using (var stream = new CryptoStream(output, transform, CryptoStreamMode.Write))
                {
                    stream.Write(input, 0, input.Length);
                    stream.FlushFinalBlock();
                }
                return output.ToArray();
            }
        }
    }

    public static string Decode(string text, string keyText, out bool success)
    {
        success = false;
        try
        {
            byte[] key = KeyBytes(keyText);
            if (key == null || text == null)
                return "";
            // Deciphered into a growing buffer; the final block completes it.
            byte[] plain = Run(Convert.FromBase64String(text), key, false);
            success = true;
            return Encoding.UTF8.GetString(plain);
        }
        catch (Exception)
        {
            success = false;
            return "";
        }
    }

    // Null when the key text is too short; the tool refuses such a key before it gets here. Text
    // that is not valid UTF-16 raises rather than being stored changed.
    public static string Encode(string text, string keyText)
    {
        byte[] key = KeyBytes(keyText);
        if (key == null || text == null)
            return null;
        return Convert.ToBase64String(Run(new UTF8Encoding(false, true).GetBytes(text), key, true));
    }
}
