using TovakEngine;

// The copy of the hero model that the hero panel and the parts shop show in a preview window,
// and the drag that turns it.
public static class PartPreview
{
    // A copy of the unit-model prefab under the anchor at (0, 0, 0) on the layer, or none (the
    // missing prefab logged once per caller, through `logged`).
    public static AttachmentSpawner Create(GameObject anchor, int layer, ref bool logged)
    {
        var prefab = AssetLoader.Load(GameLiterals.PreviewPrefabFolder, GameLiterals.PreviewPrefabName,
                                      typeof(GameObject)) as GameObject;
        if (prefab == null || anchor == null)
        {
            if (!logged)
                Debug.Internal_LogFront(GameLiterals.PreviewMissingLine + GameLiterals.PreviewPrefabFolder +
                                        GameLiterals.Separator + GameLiterals.PreviewPrefabName);
            logged = true;
            return null;
        }
        var copy = (GameObject)Object.Instantiate(prefab);
        // The copy only stands and wears: it takes part in no battle, moves by no unit code and is
        // pushed by no collider near the window.
        var unit = copy.GetComponent(typeof(BattleUnit)) as BattleUnit;
        if (unit != null)
            unit.enabled = false;
        if (copy.rigidbody != null)
            Object.DestroyImmediate(copy.rigidbody);
        if (copy.collider != null)
            Object.DestroyImmediate(copy.collider);
        copy.transform.parent = anchor.transform;
        copy.transform.localPosition = Vector3.zero;
        var spawner = copy.GetComponent(typeof(AttachmentSpawner)) as AttachmentSpawner;
        if (spawner == null)
        {
            Object.Destroy(copy);
            return null;
        }
        LayerConstants.SetLayer(spawner, layer);
        return spawner;
    }

    // The hero model's spawner (its shown variants), or none.
    public static AttachmentSpawner HeroSpawner(BattleUnit hero)
    {
        if (hero == null || hero.model == null)
            return null;
        if (hero.model.spawner == null)
            hero.model.spawner = hero.model.GetComponent(typeof(AttachmentSpawner)) as AttachmentSpawner;
        return hero.model.spawner;
    }

    public static PrefabPool HeroPool(BattleUnit hero)
    {
        return hero != null && hero.model != null ? hero.model.prefabPool : null;
    }

    // The part in the hero's hand: the one last asked for, also while the model waits to change.
    public static void HeroWeapon(BattleUnit hero, out int style, out int id)
    {
        style = 0;
        id = 0;
        if (hero == null)
            return;
        if (hero.nextWeaponKind != 0 || hero.model == null)
        {
            style = hero.nextWeaponKind;
            id = hero.nextPartId;
            return;
        }
        style = hero.model.weaponKind;
        id = hero.model.partId;
    }

    public static void CopyHeroVariants(AttachmentSpawner preview, BattleUnit hero)
    {
        AttachmentSpawner own = HeroSpawner(hero);
        if (preview == null || own == null || own.currentVariant == null || own.currentVariant.Length < 3)
            return;
        preview.ShowVariants(own.currentVariant[0], own.currentVariant[1], own.currentVariant[2]);
    }

    static Vector3 Point(Camera camera)
    {
        return camera.ScreenToWorldPoint(Input.mousePosition);
    }

    // One frame of the drag: a press strictly inside the area starts it, a release ends it, and
    // while it lasts every world unit to the left turns the model one degree about its vertical axis.
    public static void Drag(Camera camera, AttachmentSpawner model, ref bool dragging, ref Vector3 last, Vector3 min,
                            Vector3 max)
    {
        if (camera == null)
            return;
        if (Input.GetMouseButtonDown(0))
        {
            Vector3 p = Point(camera);
            if (min.x < p.x && p.x < max.x && min.y < p.y && p.y < max.y)
            {
                dragging = true;
                last = p;
            }
        }
        else if (Input.GetMouseButtonUp(0))
            dragging = false;
        if (!dragging || model == null)
            return;
        Vector3 now = Point(camera);
        Transform turned = model.transform;
        Vector3 angles = turned.localRotation.eulerAngles;
        angles.y += last.x - now.x;
        last = now;
        turned.localRotation = Quaternion.Euler(angles);
    }
}
