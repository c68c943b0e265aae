using System.Collections;
using System.Collections.Generic;
using TovakEngine;

// One row of the prop table.
public class PropSpawnEntry
{
    public int levelLimit;
    public float interval;
    public float damageFactor;
    public float damageBonus;
}

// The hazard prop of a battle the player attacks: hidden at its point, it shows and strikes every
// attacker (side 0) within reach whenever one comes near, until side 1 has no units left.
public class PropSpawner : MonoBehaviour
{
    const float kReach = 5.5f;
    const int kStrikeSound = 52;
    const float kStrikeDelay = 0.1f;
    const float kHideDelay = 0.5f;

    public static List<PropSpawnEntry> Rows = new List<PropSpawnEntry>();

    public UnitBuilder builder;
    public BattleField battleField;
    public GameObject prop;
    public PropSpawnEntry row;
    public Vector3 position = Vector3.zero;

    // A table that does not decipher keeps the rows (the reader logs it); a row of two or three
    // columns raises.
    public static void LoadTable()
    {
        var rows = new List<PropSpawnEntry>();
        if (!GameTable.Read(GameLiterals.PropTable, columns => {
                var entry = new PropSpawnEntry();
                entry.levelLimit = GameTable.Int(columns, 0);
                entry.interval = GameTable.Real(columns, 1);
                entry.damageFactor = GameTable.Real(columns, 2);
                entry.damageBonus = GameTable.Real(columns, 3);
                rows.Add(entry);
            }))
            return;
        Rows.Clear();
        Rows.AddRange(rows);
    }

    // The first row whose limit is above the player's level, else the last. Without rows or a
    // prop prefab nothing is placed and no watch starts (one line).
    public void Setup(Vector3 at, UnitBuilder unitBuilder, BattleField field)
    {
        if (Rows.Count == 0)
        {
            Debug.LogWarningObject(GameLiterals.PropNoRowsLine);
            return;
        }
        row = Rows[0];
        int level = GameData.Profile.level;
        for (int k = Rows.Count - 1; k >= 0; --k)
            if (Rows[k].levelLimit <= level)
            {
                row = k + 1 < Rows.Count ? Rows[k + 1] : Rows[k];
                break;
            }
        builder = unitBuilder;
        battleField = field;
        position = at;
        var prefab = AssetLoader.Load(GameLiterals.EffectPrefabFolder, GameLiterals.PropPrefabName, typeof(GameObject)) as GameObject;
        if (prefab == null)
        {
            Debug.LogWarningObject(GameLiterals.PropMissingPrefabLine + GameLiterals.EffectPrefabFolder +
                                   GameLiterals.Separator + GameLiterals.PropPrefabName);
            return;
        }
        prop = (GameObject)Instantiate(prefab);
        prop.transform.position = position;
        prop.transform.localRotation = Quaternion.Euler(0f, 90f, 0f);
        prop.SetActiveRecursively(false);
        StartCoroutine("WaitRoutine");
    }

    bool InReach(UnitCharactor model)
    {
        if (model == null)
            return false;
        BattleUnit unit = model.owner;
        return unit != null && unit.side == 0 && model.selectable && !unit.dead &&
               Vector3.Distance(position, unit.transform.position) <= kReach;
    }

    IEnumerator WaitRoutine()
    {
        while (true)
        {
            yield return new WaitForSeconds(row.interval);
            if (battleField.CountAlive(1) <= 0)
                yield break;
            foreach (UnitCharactor model in builder.models.ToArray())
                if (InReach(model))
                {
                    StartCoroutine("SequenceRoutine");
                    break;
                }
        }
    }

    IEnumerator SequenceRoutine()
    {
        prop.SetActiveRecursively(true);
        foreach (Component found in prop.GetComponentsInChildren(typeof(Animation)))
            ((Animation)found).Play();
        GameData.Sounds.PlayAByIndex(kStrikeSound, prop.transform.position);
        yield return new WaitForSeconds(kStrikeDelay);
        float damage = (float)(GameData.Profile.GetAttack() * (double)row.damageFactor + row.damageBonus);
        foreach (UnitCharactor model in builder.models.ToArray())
        {
            if (!InReach(model))
                continue;
            bool killed;
            model.owner.TakeHit(null, position, position, damage, false, true, false, out killed);
        }
        yield return new WaitForSeconds(kHideDelay);
        prop.SetActiveRecursively(false);
    }
}
