// The fixed timing tables of the unit kinds that the model reads (first hit times of attack
// clips and the like), built once by the static constructor.
public static class CurveTables
{
    public static readonly float[][][] ModelTable0;
    public static readonly float[][] ModelTable1;
    public static readonly float[][] ModelTable3;
    public static readonly float[][] ModelTable4;

    static CurveTables()
    {
        ModelTable0 = new float[][][] {
            new float[][] { new[] { 0.25f }, new[] { 0.25f }, new[] { 0.6f }, new[] { 0.625f }, new[] { 1.0f },
                            new[] { 0.625f }, new[] { 1.0f, 1.5f, 2.0f } },
            new float[][] { new[] { 0.375f, 0.5f }, new[] { 0.375f, 0.5f }, new[] { 0.25f, 0.375f }, new[] { 0.125f },
                            new[] { 0.25f, 0.375f, 0.75f }, new[] { 0.25f, 0.375f, 0.5f, 0.625f, 0.75f }, new[] { 1.0f } },
            new float[][] { new[] { 0.75f }, new[] { 0.75f }, new[] { 0.875f }, new[] { 1.25f }, new[] { 0.75f },
                            new[] { 0.75f }, new[] { 1.0f, 1.375f, 2.0f } },
        };
        ModelTable1 = new float[17][];
        // Game data: the first hits of the kind-1 clips, each below its clip's wait.
        for (int i = 0; i < 17; ++i)
            ModelTable1[i] = new[] { 0.5f, 0.625f, 0.75f, 0.875f };
        ModelTable3 = new float[][] { new[] { 0.75f, 0.75f }, new[] { 0.375f, 0.375f }, new[] { 0.75f, 0.75f },
                                      new[] { 1.375f, 1.375f }, new[] { 0.875f, 0.875f } };
        ModelTable4 = new float[][] { new[] { 0.25f }, new[] { 0.37f, 0.38f }, new[] { 0.75f } };
    }

    public static float[] Lookup(int kind, int row, int band, int mode, int column)
    {
        switch (kind)
        {
            case 0:
                return (float[])ModelTable0[band - 1][column + (mode == 1 ? 2 : 0)].Clone();
            case 1:
                return new[] { ModelTable1[row][column + (mode == 2 ? 2 : 0)] };
            case 3:
                return new[] { ModelTable3[row][column] };
            case 4:
                return ModelTable4[row];
            default:
                return new[] { 0f };
        }
    }
}
