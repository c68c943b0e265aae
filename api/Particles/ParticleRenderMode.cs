namespace TovakEngine
{
    // How the older particle renderer lays out each particle's quad.
    public enum ParticleRenderMode
    {
        Billboard = 0,
        ForwardStretch = 1,
        SortedBillboard = 2,
        Stretch = 3,
        HorizontalBillboard = 4,
        VerticalBillboard = 5,
    }
}
