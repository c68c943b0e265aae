using System.Collections.Generic;

// What the game's fuzz targets run on a loaded tree: every getter on every node, walked without
// recursion; the count of nodes read.
public static class GameFuzzSupport
{
    public static int ReadSaveTree()
    {
        int nodes = 0;
        var pending = new Stack<SaveEntry>();
        pending.Push(SaveData.root);
        while (pending.Count > 0)
        {
            SaveEntry parent = pending.Pop();
            foreach (SaveEntry child in parent.children)
            {
                ++nodes;
                string text = null;
                int number = 0;
                float real = 0;
                bool flag = false;
                SaveEntry entry = null;
                SaveData.GetString(parent, child.key, ref text, ref entry);
                SaveData.GetInt(parent, child.key, ref number, ref entry);
                SaveData.GetFloat(parent, child.key, ref real, ref entry);
                SaveData.GetBool(parent, child.key, ref flag, ref entry);
                SaveData.GetIntList(parent, child.key, new int[4], ref entry);
                SaveData.GetFloatList(parent, child.key, new float[4], ref entry);
                SaveData.GetBoolList(parent, child.key, new bool[4], ref entry);
                pending.Push(child);
            }
        }
        return nodes;
    }

    // Every column of every row as each kind; only the format's own exceptions (a bad or too large
    // number) may leave a column reader. Raises when a row is lost or read twice, counting lines
    // the plain way.
    public static int ReadEveryKind(string plain)
    {
        int rows = 0;
        GameTable.ReadText(plain, columns => {
            ++rows;
            for (int i = 0; i < columns.Length; ++i)
            {
                GameTable.Text(columns, i);
                try { GameTable.Int(columns, i); } catch (System.FormatException) { } catch (System.OverflowException) { }
                try { GameTable.Real(columns, i); } catch (System.FormatException) { } catch (System.OverflowException) { }
            }
        });
        int expected = 0;
        int start = 0;
        for (int i = 0; i <= plain.Length; ++i)
        {
            bool end = i == plain.Length;
            if (!end && plain[i] != '\n' && plain[i] != '\r')
                continue;
            if (end && start == plain.Length)
                break;
            string line = plain.Substring(start, i - start);
            if (line.Trim().Length > 0 && line.IndexOf('\t') >= 0)
                ++expected;
            if (!end && plain[i] == '\r' && i + 1 < plain.Length && plain[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
        if (rows != expected)
            throw new System.InvalidOperationException("rows read " + rows + ", rows in the text " + expected);
        return rows;
    }

    // The loaded tree through every restore step of the game data.
    public static int RestoreAll()
    {
        GameData.RestoreAll();
        return ReadSaveTree();
    }
}
