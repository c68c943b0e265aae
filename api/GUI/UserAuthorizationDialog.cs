using System;

// Some fields are read and written only by members still to be built.
#pragma warning disable 0169, 0414, 0649

namespace TovakEngine
{
    // The engine's own dialog that asks the player whether the game may use a protected device
    // capability; the user-authorization manager adds it while a request is pending.
    internal sealed class UserAuthorizationDialog : MonoBehaviour
    {
        const int kWidth = 385;
        const int kHeight = 155;

        Texture2D warningIcon;
        Rect windowRect;

        void Start()
        {
            throw new NotImplementedException();
        }

        void OnGUI()
        {
            throw new NotImplementedException();
        }

        void DoUserAuthorizationDialog(int windowID)
        {
            throw new NotImplementedException();
        }
    }
}
