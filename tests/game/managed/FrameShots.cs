using System.Collections;
using TovakEngine;

// The drawn frame as the content checks read it, on a 3:2 screen of any size: rectangles are in
// the 960 x 640 design screen's units (centre origin, y up) and map onto the screen's pixels, and
// pixel counts are quoted for 960 x 640 and scaled by the screen's area. Each frame read is also
// written to the sandbox's Documents as NAME-WxH.png, to look at when a check fails.
public static class FrameShots
{
    // Read the presented frame (call after WaitForEndOfFrame) and keep it as NAME-WxH.png.
    public static Texture2D Take(string name)
    {
        int w = Screen.width, h = Screen.height;
        var shot = new Texture2D(w, h);
        shot.ReadPixels(new Rect(0, 0, w, h), 0, 0);
        System.IO.File.WriteAllBytes(System.IO.Path.Combine(Application.persistentDataPath, name + "-" + w + "x" + h + ".png"),
                                     shot.EncodeToPNG());
        return shot;
    }

    public static int PixelX(float designX)
    {
        return Mathf.RoundToInt((designX + 480f) * Screen.width / 960f);
    }

    public static int PixelY(float designY)
    {
        return Mathf.RoundToInt((designY + 320f) * Screen.height / 640f);
    }

    // A count of pixels at 960 x 640, for this screen.
    public static int Scaled(int pixelsAt960)
    {
        return Mathf.Max(1, Mathf.RoundToInt(pixelsAt960 * (float)Screen.width * Screen.height / (960f * 640f)));
    }

    public static int Count(Texture2D shot, Rect design, System.Func<Color, bool> ink)
    {
        int x0 = PixelX(design.xMin), x1 = PixelX(design.xMax), y0 = PixelY(design.yMin), y1 = PixelY(design.yMax);
        int count = 0;
        for (int y = Mathf.Max(y0, 0); y < Mathf.Min(y1, shot.height); ++y)
            for (int x = Mathf.Max(x0, 0); x < Mathf.Min(x1, shot.width); ++x)
                if (ink(shot.GetPixel(x, y)))
                    ++count;
        return count;
    }

    public static float Luminance(Color c)
    {
        System.Func<float, float> lin = v => v <= 0.03928f ? v / 12.92f : Mathf.Pow((v + 0.055f) / 1.055f, 2.4f);
        return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
    }

    public static float Contrast(Color a, Color b)
    {
        float la = Luminance(a), lb = Luminance(b);
        return (Mathf.Max(la, lb) + 0.05f) / (Mathf.Min(la, lb) + 0.05f);
    }
    // The commonest colour of the rectangle (the fill a caption lies on) and its darkest (the ink).
    public static void FillAndInk(Texture2D shot, Rect design, out Color fill, out Color ink)
    {
        int x0 = PixelX(design.xMin), x1 = PixelX(design.xMax), y0 = PixelY(design.yMin), y1 = PixelY(design.yMax);
        var counts = new System.Collections.Generic.Dictionary<Color32, int>();
        fill = ink = Color.white;
        int most = 0;
        for (int y = Mathf.Max(y0, 0); y < Mathf.Min(y1, shot.height); ++y)
            for (int x = Mathf.Max(x0, 0); x < Mathf.Min(x1, shot.width); ++x)
            {
                Color c = shot.GetPixel(x, y);
                Color32 key = c;
                int n = counts.ContainsKey(key) ? counts[key] + 1 : 1;
                counts[key] = n;
                if (n > most)
                {
                    most = n;
                    fill = c;
                }
                if (Luminance(c) < Luminance(ink))
                    ink = c;
            }
    }

    // The rows of the rectangle holding ink: a pixel far from the rectangle's commonest colour.
    public static int InkRows(Texture2D shot, Rect design)
    {
        Color fill, ink;
        FillAndInk(shot, design, out fill, out ink);
        int x0 = PixelX(design.xMin), x1 = PixelX(design.xMax), y0 = PixelY(design.yMin), y1 = PixelY(design.yMax);
        int rows = 0;
        for (int y = Mathf.Max(y0, 0); y < Mathf.Min(y1, shot.height); ++y)
            for (int x = Mathf.Max(x0, 0); x < Mathf.Min(x1, shot.width); ++x)
            {
                Color c = shot.GetPixel(x, y);
                if (Mathf.Abs(c.r - fill.r) + Mathf.Abs(c.g - fill.g) + Mathf.Abs(c.b - fill.b) > 0.6f)
                {
                    ++rows;
                    break;
                }
            }
        return rows;
    }
}
