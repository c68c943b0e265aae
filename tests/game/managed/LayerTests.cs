using TovakEngine;

// Moving an object with everything below it to a layer.
public static class LayerTests
{
    [GameTest]
    public static void SetLayerReachesInactiveDescendants()
    {
        var root = new GameObject("Layer Root");
        var child = new GameObject("Layer Child");
        var grandchild = new GameObject("Layer Grandchild");
        child.transform.parent = root.transform;
        grandchild.transform.parent = child.transform;
        grandchild.active = false;
        LayerConstants.SetLayer(root.transform, LayerConstants.Layer3);
        Check.Equal(10, root.layer, "root");
        Check.Equal(10, child.layer, "active child");
        Check.Equal(10, grandchild.layer, "inactive grandchild");
        var lone = new GameObject("Lone");
        var other = new GameObject("Other");
        LayerConstants.SetLayer(lone.transform, LayerConstants.Layer6);
        Check.Equal(14, lone.layer, "a lone object");
        Check.Equal(0, other.layer, "nothing else");
        int[] layers = { LayerConstants.Layer1, LayerConstants.Layer2, LayerConstants.Layer3, LayerConstants.Layer4,
                         LayerConstants.Layer5, LayerConstants.Layer6, LayerConstants.Layer7 };
        Check.Equal("1,8,10,11,12,14,15", string.Join(",", System.Array.ConvertAll(layers, l => l.ToString())), "the seven layers");
    }
}
