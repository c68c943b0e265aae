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
}
