using System.Collections.Generic;

// A unit dictionary of one side: unit records and their upgrade grid. Its tables and saved values
// come with the dictionaries.
public class DictionaryTable
{
    public List<UnitStats> entries = new List<UnitStats>();

    public void Load(int side) { }
    public void Save() { }
    public void Restore() { }
}
