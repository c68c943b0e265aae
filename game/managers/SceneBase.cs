using System.Collections.Generic;
using System.Text;
using TovakEngine;

// Base of the scene controllers and the static hub of scene-wide services: message boxes, level
// loading behind the loading screen, text fitting, word wrapping and the language's font set.
// Everything it shares is static and survives level loads.
public class SceneBase : MonoBehaviour
{
    // The message box of the current scene; after a level load it is a destroyed object, which
    // counts as none.
    static MessageView s_MessageView;
    // The language whose font set is loaded; no language has the starting value, so the first
    // refresh of any language from 2 on loads its set.
    static int s_LoadedFontSet = -1;
    static List<Material> s_FontMaterials = new List<Material>();
    static Font s_Font;

    // Once when the controller starts.
    protected virtual void Start()
    {
        StartScene();
    }

    public void StartScene()
    {
        ScreenLayout.FitCamerasToScreen();
        CreateMessageBox();
        SetupScene();
        RefreshAllTextFonts();
    }

    // Builds the scene; the controllers override it.
    public virtual void SetupScene() { }

    // Where the controllers take a panel prefab by name (null when missing); tests hand in their own.
    public static System.Func<string, GameObject> prefabSource;

    // The line a controller logs before the name of a panel prefab it cannot load.
    protected virtual string MissingPanelLine()
    {
        return GameLiterals.MissingPrefabLine;
    }

    static GameObject PrefabNamed(string name)
    {
        if (prefabSource != null)
            return prefabSource(name);
        return AssetLoader.Load(GameLiterals.UiPrefabFolder, name, typeof(GameObject)) as GameObject;
    }

    // Always a new copy, also when the scene holds an object of that name; none, with one line,
    // when the prefab is missing.
    protected GameObject LoadPanel(string name)
    {
        GameObject prefab = PrefabNamed(name);
        if (prefab == null)
        {
            Debug.Internal_LogFront(MissingPanelLine() + name);
            return null;
        }
        var copy = Instantiate(prefab) as GameObject;
        if (copy != null)
            copy.name = name;
        return copy;
    }

    protected GameObject FindOrLoadPanel(string name)
    {
        GameObject found = GameObject.Find(name);
        return found != null ? found : LoadPanel(name);
    }

    // The camera a controller gives the buttons of its panels; none by default.
    protected virtual Camera PanelCamera()
    {
        return null;
    }

    // The panel component of a created object, its buttons mapped through the interface camera.
    protected T Take<T>(GameObject made, bool giveCamera) where T : Component
    {
        if (made == null)
            return null;
        if (giveCamera)
            AuiButton.SetCameraRecursive(made.transform, PanelCamera());
        return made.GetComponent(typeof(T)) as T;
    }

    protected T Load<T>() where T : Component
    {
        return Take<T>(LoadPanel(typeof(T).Name), true);
    }

    protected T FindOrLoad<T>(bool deactivate) where T : Component
    {
        T panel = Take<T>(FindOrLoadPanel(typeof(T).Name), true);
        if (panel != null && deactivate)
            panel.gameObject.SetActiveRecursively(false);
        return panel;
    }

    public static MessageView CurrentMessageView() { return s_MessageView != null ? s_MessageView : null; }

    public static void CreateMessageBox()
    {
        s_MessageView = null;
        var prefab = AssetLoader.Load(GameLiterals.UiPrefabFolder, GameLiterals.MessageBoxPrefab, typeof(GameObject)) as GameObject;
        if (prefab == null)
        {
            Debug.Internal_LogFront(GameLiterals.MissingPrefabLine + GameLiterals.MessageBoxPrefab);
            return;
        }
        var copy = Instantiate(prefab) as GameObject;
        if (copy == null)
            return;
        copy.name = GameLiterals.MessageBoxObjectName;
        // A prefab cannot refer to the scene's camera: without this its buttons would fall back
        // to the perspective main camera and could never be pressed.
        GameObject uiCamera = GameObject.Find(GameLiterals.UiCameraName);
        if (uiCamera != null && uiCamera.camera != null)
            AuiButton.SetCameraRecursive(copy.transform, uiCamera.camera);
        s_MessageView = copy.GetComponent(typeof(MessageView)) as MessageView;
    }

    public static void ShowMessage(string text, int icon)
    {
        OpenMessage(text, icon, true, null, false, null);
    }

    public static void ShowMessageFlagged(string text, int icon, bool autoClose)
    {
        OpenMessage(text, icon, autoClose, null, false, null);
    }

    public static void ShowMessageButtons(string text, int icon, MessageView.MsgButton[] buttons, MsgButtonCallback callback)
    {
        OpenMessage(text, icon, false, buttons, false, callback);
    }

    public static void ShowMessageButtonsFlagged(string text, int icon, bool autoClose, MessageView.MsgButton[] buttons,
                                                 MsgButtonCallback callback)
    {
        OpenMessage(text, icon, autoClose, buttons, false, callback);
    }

    public static void OpenMessage(string text, int icon, bool autoClose, MessageView.MsgButton[] buttons,
                                   bool playOpenSound, MsgButtonCallback callback)
    {
        MessageView view = CurrentMessageView();
        if (view != null)
            view.Open(text, icon, autoClose, buttons, playOpenSound, callback);
    }

    public static void ReopenMessage(bool autoClose)
    {
        MessageView view = CurrentMessageView();
        if (view != null)
            view.Reopen(autoClose);
    }

    public static void CloseMessage()
    {
        MessageView view = CurrentMessageView();
        if (view != null)
            view.Close();
    }

    // Told every level load behind the loading screen (the probe prints it).
    public static System.Action<string, int> levelLoadHook;

    public static void LoadLevelWithLoadingScreen(string levelName, int kind)
    {
        if (levelLoadHook != null)
            levelLoadHook(levelName, kind);
        AuiButton.panelLock = false;
        AuiButton.popupLock = false;
        AuiButton.messageLock = false;
        var prefab = AssetLoader.Load(GameLiterals.UiPrefabFolder, GameLiterals.LoadingScreenPrefab, typeof(GameObject)) as GameObject;
        if (prefab == null)
            Debug.Internal_LogFront(GameLiterals.MissingPrefabLine + GameLiterals.LoadingScreenPrefab);
        else
        {
            var copy = Instantiate(prefab) as GameObject;
            var screen = copy != null ? copy.GetComponent(typeof(LoadingScreen)) as LoadingScreen : null;
            if (screen != null)
                screen.Show(kind);
        }
        Application.LoadLevelAsyncByName(levelName);
    }

    static Bounds BoundsOf(Transform t)
    {
        return new Bounds(t.position, t.lossyScale);
    }

    // Every rendered transform's extent is its position and lossy scale; z is never merged.
    public static Bounds CalcBounds(GameObject root)
    {
        Bounds bounds = BoundsOf(root.transform);
        Vector3 min = bounds.min;
        Vector3 max = bounds.max;
        foreach (Component found in root.GetComponentsInChildren(typeof(Transform), true))
        {
            var t = (Transform)found;
            if (t.renderer == null)
                continue;
            Bounds own = BoundsOf(t);
            min.x = Mathf.Min(min.x, own.min.x);
            min.y = Mathf.Min(min.y, own.min.y);
            max.x = Mathf.Max(max.x, own.max.x);
            max.y = Mathf.Max(max.y, own.max.y);
            bounds.SetMinMax(min, max);
        }
        return bounds;
    }

    public static Rect CalcRect(GameObject root)
    {
        Bounds bounds = CalcBounds(root);
        return new Rect(bounds.min.x, bounds.min.y, bounds.size.x, bounds.size.y);
    }

    static float RenderedWidth(TextMesh text)
    {
        Renderer renderer = text.renderer;
        return renderer != null ? renderer.bounds.size.x : 0f;
    }

    public static void FitTextWidth(TextMesh text, float maximum)
    {
        text.transform.localScale = new Vector3(1f, 1f, 1f);
        float width = RenderedWidth(text);
        if (width > maximum)
            text.transform.localScale = new Vector3(maximum / width, 1f, 1f);
    }

    // Rebuilds the text once per word, as the measured width needs; every word is followed by the
    // separator and every line by the break.
    public static void WrapText(TextMesh text, float maximum)
    {
        text.transform.localScale = new Vector3(1f, 1f, 1f);
        if (RenderedWidth(text) < maximum)
            return;
        string[] lines = text.text.Split('\n');
        var result = new StringBuilder();
        foreach (string line in lines)
        {
            foreach (string word in line.Split(' '))
            {
                text.text = result.ToString() + word;
                if (RenderedWidth(text) <= maximum)
                    result.Append(word).Append(GameLiterals.WrapSeparator);
                else
                    result.Append(GameLiterals.WrapBreak).Append(word).Append(GameLiterals.WrapSeparator);
            }
            result.Append(GameLiterals.WrapBreak);
        }
        text.text = result.ToString();
    }

    public static void LoadFontSet()
    {
        int language = DeviceProfile.language;
        if (language == 0 || language == 1 || language == s_LoadedFontSet)
            return;
        int set = language == 2 ? 1 : 0;
        s_Font = Resources.Load(GameLiterals.FontNames[set], typeof(Font)) as Font;
        s_FontMaterials.Clear();
        foreach (string name in GameLiterals.FontMaterialNames)
            s_FontMaterials.Add(Resources.Load(GameLiterals.FontMaterialPrefixes[set] + name, typeof(Material)) as Material);
        s_LoadedFontSet = language;
    }

    public static void ApplyFontSet(TextMesh text)
    {
        text.font = s_Font;
        Renderer renderer = text.renderer;
        if (renderer == null)
            return;
        Material current = renderer.sharedMaterial;
        string currentName = current != null ? current.name : "";
        foreach (Material material in s_FontMaterials)
            if (material != null && currentName.StartsWith(material.name, System.StringComparison.Ordinal))
            {
                renderer.sharedMaterial = material;
                return;
            }
    }

    // Depth first in child order; the root itself is not visited.
    public static void ApplyFontSetRecursive(Transform root)
    {
        for (int i = 0; i < root.childCount; ++i)
        {
            Transform child = root.GetChild(i);
            var text = child.GetComponent(typeof(TextMesh)) as TextMesh;
            if (text != null)
                ApplyFontSet(text);
            if (child.childCount > 0)
                ApplyFontSetRecursive(child);
        }
    }

    static bool FontsApply()
    {
        return DeviceProfile.language != 0 && DeviceProfile.language != 1;
    }

    public static void RefreshAllTextFonts()
    {
        if (!FontsApply())
            return;
        LoadFontSet();
        foreach (Object found in FindObjectsOfType(typeof(TextMesh)))
            ApplyFontSet((TextMesh)found);
    }

    public static void RefreshTextFonts(Transform root)
    {
        if (!FontsApply())
            return;
        LoadFontSet();
        ApplyFontSetRecursive(root);
    }
}
