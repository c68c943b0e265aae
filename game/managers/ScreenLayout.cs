using TovakEngine;

// The 960 x 640 design screen and the fit of the cameras to the screen's centred 3:2 area.
public static class ScreenLayout
{
    public const int DesignWidth = 960;
    public const int DesignHeight = 640;
    const int kLargeScreenWidth = 1024;
    const int kEditorPlatform = 2;

    public static int GetDesignWidth() { return DesignWidth; }
    public static int GetDesignHeight() { return DesignHeight; }
    public static float GetDesignAspect() { return (float)DesignWidth / DesignHeight; }
    public static float GetScreenAspect() { return (float)Screen.width / (float)Screen.height; }
    public static float GetWidthScale() { return (float)Screen.width / DesignWidth; }

    public static Rect ScaleRect(float x, float y, float width, float height)
    {
        float scale = GetWidthScale();
        if (scale == 1f)
            return new Rect(x, y, width, height);
        return new Rect(x * scale, y * scale, width * scale, height * scale);
    }

    public static Rect ScaleRectInt(int x, int y, int width, int height)
    {
        return ScaleRect(x, y, width, height);
    }

    public static void FitCamerasToScreen()
    {
        if (GetScreenAspect() == GetDesignAspect())
            return;
        foreach (Object found in Object.FindObjectsOfType(typeof(Camera)))
        {
            var camera = (Camera)found;
            if (camera.name != GameLiterals.FullScreenCameraName)
                FitCameraRect(camera);
        }
        CreateBackdropCamera();
    }

    public static void FitCameraRect(Camera camera)
    {
        float a = GetScreenAspect();
        float d = GetDesignAspect();
        if (a == d)
            return;
        float x = 0f, y = 0f, w = 1f, h = 1f;
        if (d < a)
        {
            float t = (a - d) / a;
            x = t * 0.5f;
            w = 1f - t;
        }
        else
        {
            // Also when either aspect is not a number.
            float t = (d - a) / d;
            y = t * 0.5f;
            h = 1f - t;
        }
        Rect own = camera.rect;
        camera.rect = new Rect(own.x * w + x, own.y * h + y, own.width * w, own.height * h);
    }

    public static Camera CreateBackdropCamera()
    {
        var backdrop = new GameObject(GameLiterals.BackdropCameraName);
        var camera = (Camera)backdrop.AddComponent(typeof(Camera));
        camera.cullingMask = 0;
        camera.depth = -200f;
        camera.backgroundColor = new Color(0f, 0f, 0f, 1f);
        camera.clearFlags = CameraClearFlags.SolidColor;
        return camera;
    }

    public static bool IsLargeScreen()
    {
        return Application.isEditor || Application.isWebPlayer || Application.platform == kEditorPlatform ||
               SystemInfo.deviceModel == GameLiterals.DeviceTexts[0] || Screen.width >= kLargeScreenWidth;
    }
}
