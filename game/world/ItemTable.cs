using System.Collections.Generic;
using System.Globalization;
using TovakEngine;

// The parts the player owns: copies of catalogue records, in one list of all and one per kind.
// Filled for a new game from the start table, saved with the game and rebuilt from the catalogue.
public class ItemTable
{
    public List<PartRecord> allItems = new List<PartRecord>();
    public List<PartRecord> kind0Items = new List<PartRecord>();
    public List<PartRecord> kind1Items = new List<PartRecord>();
    public List<PartRecord> kind2Items = new List<PartRecord>();

    List<PartRecord> ListOf(int kind)
    {
        return kind == 0 ? kind0Items : kind == 1 ? kind1Items : kind == 2 ? kind2Items : null;
    }

    void Clear()
    {
        allItems.Clear();
        kind0Items.Clear();
        kind1Items.Clear();
        kind2Items.Clear();
    }

    public void Load()
    {
        Clear();
        string[] keys = GameLiterals.OwnedItemKeys;
        GameTable.Read(GameLiterals.OwnedItemTable, columns => {
            string key = columns[0].ToLower(CultureInfo.InvariantCulture).Trim();
            int value = GameTable.Int(columns, 1);
            string count = columns.Length > 2 ? columns[2] : "";
            if (key == keys[0])
                Add(0, value);
            else if (key == keys[1])
                Add(1, value);
            else if (key == keys[2] || key == keys[3])
                // A part the catalogue lacks leaves no item to set the count on: the load fails.
                Add(2, value).count = int.Parse(count, NumberStyles.Integer, CultureInfo.InvariantCulture);
        });
    }

    // The new copy, or null when the catalogue has no such part.
    public PartRecord Add(int kind, int id)
    {
        PartRecord part = GameData.Parts.Find(kind, id);
        if (part == null)
            return null;
        PartRecord copy = part.Clone();
        allItems.Add(copy);
        List<PartRecord> list = ListOf(kind);
        if (list != null)
            list.Add(copy);
        return copy;
    }

    // Removes the copy with the item's id added last, whichever copy is passed.
    public void Remove(PartRecord item)
    {
        if (item == null)
            return;
        PartRecord found = LastWithId(allItems, item.id);
        if (found != null)
            allItems.Remove(found);
        List<PartRecord> list = ListOf(item.kind);
        if (list == null)
            return;
        PartRecord inKind = LastWithId(list, item.id) ?? found;
        list.Remove(inKind);
    }

    static PartRecord LastWithId(List<PartRecord> list, int id)
    {
        for (int i = list.Count - 1; i >= 0; --i)
            if (list[i].id == id)
                return list[i];
        return null;
    }

    public PartRecord[] GetKind(int kind)
    {
        List<PartRecord> list = ListOf(kind);
        return list != null ? list.ToArray() : null;
    }

    public PartRecord FindById(int id)
    {
        foreach (PartRecord item in allItems)
            if (item.id == id)
                return item;
        return null;
    }

    public void Save()
    {
        SaveEntry items = SaveData.SetInt(null, GameLiterals.ItemsSaveKey, allItems.Count);
        for (int i = 0; i < allItems.Count; ++i)
        {
            PartRecord item = allItems[i];
            SaveEntry entry = SaveData.SetString(items, i.ToString(CultureInfo.InvariantCulture), "");
            SaveData.SetInt(entry, GameLiterals.ItemKindKey, item.kind);
            SaveData.SetInt(entry, GameLiterals.ItemIdKey, item.id);
            SaveData.SetInt(entry, GameLiterals.ItemCountKey, item.count);
        }
    }

    // An entry the catalogue cannot rebuild (an older or damaged save) is skipped with one line;
    // the saved count never reaches past the entries present.
    public void Restore()
    {
        SaveEntry items = null;
        int saved = 0;
        string text = null;
        if (!SaveData.GetString(null, GameLiterals.ItemsSaveKey, ref text, ref items))
            return;
        SaveData.GetInt(null, GameLiterals.ItemsSaveKey, ref saved, ref items);
        Clear();
        int entries = System.Math.Min(saved, items.children.Count);
        for (int i = 0; i < entries; ++i)
        {
            int kind = -1, id = -1, count = -1;
            SaveEntry entry = null;
            if (SaveData.GetString(items, i.ToString(CultureInfo.InvariantCulture), ref text, ref entry))
            {
                SaveEntry value = null;
                SaveData.GetInt(entry, GameLiterals.ItemKindKey, ref kind, ref value);
                SaveData.GetInt(entry, GameLiterals.ItemIdKey, ref id, ref value);
                SaveData.GetInt(entry, GameLiterals.ItemCountKey, ref count, ref value);
            }
            if (kind <= -1 || id <= -1 || count <= -1)
                continue;
            PartRecord item = kind <= 2 ? Add(kind, id) : null;
            if (item == null)
            {
                Debug.Internal_LogFront(GameLiterals.ItemSkippedLine(i, kind, id));
                continue;
            }
            item.count = count;
        }
    }
}
