using System;

// DES (FIPS 46-3) in CBC mode with PKCS #7 padding, key and initialisation vector the same eight
// bytes: the saved data's cipher, computed with tables made once (eight S-box lookups a round,
// two 8-lookup permutations a block) instead of through the class library's transform and
// stream. The same bytes as that transform, and it fails where that one throws.
public sealed class SaveCipher
{
    static readonly byte[] InitialPermutation = {
        58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
        62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
        57, 49, 41, 33, 25, 17, 9, 1, 59, 51, 43, 35, 27, 19, 11, 3,
        61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7 };
    static readonly byte[] RoundPermutation = {
        16, 7, 20, 21, 29, 12, 28, 17, 1, 15, 23, 26, 5, 18, 31, 10,
        2, 8, 24, 14, 32, 27, 3, 9, 19, 13, 30, 6, 22, 11, 4, 25 };
    static readonly byte[] KeyChoice1 = {
        57, 49, 41, 33, 25, 17, 9, 1, 58, 50, 42, 34, 26, 18,
        10, 2, 59, 51, 43, 35, 27, 19, 11, 3, 60, 52, 44, 36,
        63, 55, 47, 39, 31, 23, 15, 7, 62, 54, 46, 38, 30, 22,
        14, 6, 61, 53, 45, 37, 29, 21, 13, 5, 28, 20, 12, 4 };
    static readonly byte[] KeyChoice2 = {
        14, 17, 11, 24, 1, 5, 3, 28, 15, 6, 21, 10, 23, 19, 12, 4, 26, 8, 16, 7, 27, 20, 13, 2,
        41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32 };
    static readonly byte[] KeyShifts = { 1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1 };
    static readonly byte[,] SBoxes = {
        { 14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7, 0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8,
          4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0, 15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13 },
        { 15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10, 3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5,
          0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15, 13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9 },
        { 10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8, 13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1,
          13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7, 1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12 },
        { 7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15, 13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9,
          10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4, 3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14 },
        { 2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9, 14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6,
          4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14, 11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3 },
        { 12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11, 10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8,
          9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6, 4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13 },
        { 4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1, 13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6,
          1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2, 6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12 },
        { 13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7, 1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2,
          7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8, 2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11 } };

    // At byte position * 256 + byte value: the permuted bits that byte brings.
    static readonly ulong[] InitialByByte = PermutationByByte(InitialPermutation, false);
    static readonly ulong[] FinalByByte = PermutationByByte(InitialPermutation, true);
    // At S-box * 64 + its 6-bit input: the S-box's output through the round permutation.
    static readonly uint[] SBoxThenPermutation = MakeSBoxTables();

    // Two words a round, encryption order then decryption order: the subkey's groups for the even
    // S-boxes, then for the odd ones, each group where its S-box's six bits lie in the widened
    // half. The windows of every other S-box do not overlap, so one exclusive or keys four boxes.
    readonly ulong[] roundKeys = new ulong[2 * 2 * 16];
    readonly ulong iv;

    public SaveCipher(byte[] key)
    {
        ulong k = ToBlock(key, 0);
        iv = k;
        ulong chosen = Permute(k, KeyChoice1, 64);
        uint c = (uint)(chosen >> 28) & 0x0FFFFFFFu;
        uint d = (uint)chosen & 0x0FFFFFFFu;
        for (int round = 0; round < 16; ++round)
        {
            for (int s = 0; s < KeyShifts[round]; ++s)
            {
                c = ((c << 1) | (c >> 27)) & 0x0FFFFFFFu;
                d = ((d << 1) | (d >> 27)) & 0x0FFFFFFFu;
            }
            ulong subkey = Permute(((ulong)c << 28) | d, KeyChoice2, 56);
            ulong even = 0, odd = 0;
            for (int box = 0; box < 8; ++box)
            {
                ulong group = ((subkey >> (42 - 6 * box)) & 63u) << (28 - 4 * box);
                if (box % 2 == 0)
                    even |= group;
                else
                    odd |= group;
            }
            roundKeys[2 * round] = even;
            roundKeys[2 * round + 1] = odd;
            roundKeys[32 + 2 * (15 - round)] = even;
            roundKeys[32 + 2 * (15 - round) + 1] = odd;
        }
    }

    // The text enciphered, padding included.
    public byte[] Encrypt(byte[] input)
    {
        int padding = 8 - input.Length % 8;
        var output = new byte[input.Length + padding];
        Buffer.BlockCopy(input, 0, output, 0, input.Length);
        for (int i = input.Length; i < output.Length; ++i)
            output[i] = (byte)padding;
        ulong chain = iv;
        for (int at = 0; at < output.Length; at += 8)
        {
            chain = Crypt(ToBlock(output, at) ^ chain, false);
            FromBlock(chain, output, at);
        }
        return output;
    }

    // The plain bytes; null when the length is no whole, non-zero number of blocks or the
    // padding is wrong.
    public byte[] Decrypt(byte[] input)
    {
        if (input.Length == 0 || input.Length % 8 != 0)
            return null;
        var plain = new byte[input.Length];
        ulong chain = iv;
        for (int at = 0; at < input.Length; at += 8)
        {
            ulong block = ToBlock(input, at);
            FromBlock(Crypt(block, true) ^ chain, plain, at);
            chain = block;
        }
        int padding = plain[plain.Length - 1];
        if (padding == 0 || padding > 8)
            return null;
        for (int i = plain.Length - padding; i < plain.Length; ++i)
            if (plain[i] != padding)
                return null;
        var result = new byte[plain.Length - padding];
        Buffer.BlockCopy(plain, 0, result, 0, result.Length);
        return result;
    }

    ulong Crypt(ulong block, bool decrypt)
    {
        ulong[] initial = InitialByByte;
        ulong permuted = initial[(int)(block >> 56)] | initial[256 + ((int)(block >> 48) & 0xFF)] |
                         initial[512 + ((int)(block >> 40) & 0xFF)] | initial[768 + ((int)(block >> 32) & 0xFF)] |
                         initial[1024 + ((int)(block >> 24) & 0xFF)] | initial[1280 + ((int)(block >> 16) & 0xFF)] |
                         initial[1536 + ((int)(block >> 8) & 0xFF)] | initial[1792 + ((int)block & 0xFF)];
        uint left = (uint)(permuted >> 32);
        uint right = (uint)permuted;
        uint[] sp = SBoxThenPermutation;
        ulong[] keys = roundKeys;
        for (int k = decrypt ? 32 : 0, last = k + 32; k < last; k += 2)
        {
            // The expansion: S-box j reads bits 4j to 4j + 5 of the half widened by its last bit
            // in front and its first bit behind.
            ulong wide = ((ulong)(right & 1) << 33) | ((ulong)right << 1) | (right >> 31);
            ulong even = wide ^ keys[k];
            ulong odd = wide ^ keys[k + 1];
            uint f = sp[(int)(even >> 28) & 63] | sp[64 + ((int)(odd >> 24) & 63)] |
                     sp[128 + ((int)(even >> 20) & 63)] | sp[192 + ((int)(odd >> 16) & 63)] |
                     sp[256 + ((int)(even >> 12) & 63)] | sp[320 + ((int)(odd >> 8) & 63)] |
                     sp[384 + ((int)(even >> 4) & 63)] | sp[448 + ((int)odd & 63)];
            uint next = left ^ f;
            left = right;
            right = next;
        }
        // The last round's halves are not swapped.
        ulong joined = ((ulong)right << 32) | left;
        ulong[] final = FinalByByte;
        return final[(int)(joined >> 56)] | final[256 + ((int)(joined >> 48) & 0xFF)] |
               final[512 + ((int)(joined >> 40) & 0xFF)] | final[768 + ((int)(joined >> 32) & 0xFF)] |
               final[1024 + ((int)(joined >> 24) & 0xFF)] | final[1280 + ((int)(joined >> 16) & 0xFF)] |
               final[1536 + ((int)(joined >> 8) & 0xFF)] | final[1792 + ((int)joined & 0xFF)];
    }

    static ulong ToBlock(byte[] bytes, int at)
    {
        ulong block = 0;
        for (int i = 0; i < 8; ++i)
            block = (block << 8) | bytes[at + i];
        return block;
    }

    static void FromBlock(ulong block, byte[] bytes, int at)
    {
        for (int i = 7; i >= 0; --i)
        {
            bytes[at + i] = (byte)block;
            block >>= 8;
        }
    }

    // Output bit i (from the top, 1-based) is input bit table[i - 1] of an inputBits-wide value.
    static ulong Permute(ulong input, byte[] table, int inputBits)
    {
        ulong output = 0;
        for (int i = 0; i < table.Length; ++i)
            output = (output << 1) | ((input >> (inputBits - table[i])) & 1);
        return output;
    }

    static ulong[] PermutationByByte(byte[] table, bool inverse)
    {
        var from = new int[64];
        for (int i = 0; i < 64; ++i)
            if (inverse)
                from[table[i] - 1] = i + 1;
            else
                from[i] = table[i];
        var result = new ulong[8 * 256];
        for (int b = 0; b < 8; ++b)
            for (int value = 0; value < 256; ++value)
            {
                ulong input = (ulong)value << (56 - 8 * b);
                ulong output = 0;
                for (int i = 0; i < 64; ++i)
                    output = (output << 1) | ((input >> (64 - from[i])) & 1);
                result[b * 256 + value] = output;
            }
        return result;
    }

    static uint[] MakeSBoxTables()
    {
        var result = new uint[8 * 64];
        for (int box = 0; box < 8; ++box)
            for (int input = 0; input < 64; ++input)
            {
                int row = ((input >> 4) & 2) | (input & 1);
                int column = (input >> 1) & 15;
                uint value = (uint)SBoxes[box, row * 16 + column] << (28 - 4 * box);
                result[box * 64 + input] = (uint)Permute(value, RoundPermutation, 32);
            }
        return result;
    }
}
