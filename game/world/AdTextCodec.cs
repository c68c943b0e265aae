using System;
using System.Security.Cryptography;
using System.Text;

// The promotion service's text cipher: two-key Triple DES (the key is the MD5 digest of the key
// text), ECB with PKCS #7 padding, carried as Base64. Any failure reads as an empty text.
public static class AdTextCodec
{
    static ICryptoTransform Transform(string key, bool encrypt)
    {
        using (MD5 md5 = MD5.Create())
        {
            var des = new TripleDESCryptoServiceProvider();
            des.Key = md5.ComputeHash(Encoding.UTF8.GetBytes(key));
            des.Mode = CipherMode.ECB;
            des.Padding = PaddingMode.PKCS7;
            return encrypt ? des.CreateEncryptor() : des.CreateDecryptor();
        }
    }

    public static string Encrypt(string key, string text)
    {
        if (string.IsNullOrEmpty(text))
            return "";
        try
        {
            byte[] plain = Encoding.UTF8.GetBytes(text);
            using (ICryptoTransform cipher = Transform(key, true))
                return Convert.ToBase64String(cipher.TransformFinalBlock(plain, 0, plain.Length));
        }
        catch (Exception)
        {
            return "";
        }
    }

    public static string Decrypt(string key, string text)
    {
        if (string.IsNullOrEmpty(text))
            return "";
        try
        {
            byte[] cipherText = Convert.FromBase64String(text);
            using (ICryptoTransform cipher = Transform(key, false))
                return Encoding.UTF8.GetString(cipher.TransformFinalBlock(cipherText, 0, cipherText.Length));
        }
        catch (Exception)
        {
            return "";
        }
    }
}
