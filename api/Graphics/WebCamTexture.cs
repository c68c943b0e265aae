using System.Runtime.CompilerServices;

namespace TovakEngine
{
    // A texture fed by a device camera. Constructing one only records the request in the native
    // texture; no camera is opened until capture starts.
    public sealed class WebCamTexture : Texture
    {
        public WebCamTexture(string deviceName, int requestedWidth, int requestedHeight, int requestedFPS)
        {
            Internal_CreateWebCamTexture(deviceName, requestedWidth, requestedHeight, requestedFPS);
        }

        public WebCamTexture(string deviceName, int requestedWidth, int requestedHeight)
        {
            Internal_CreateWebCamTexture(deviceName, requestedWidth, requestedHeight, 0);
        }

        public WebCamTexture(string deviceName)
        {
            Internal_CreateWebCamTexture(deviceName, 0, 0, 0);
        }

        public WebCamTexture(int requestedWidth, int requestedHeight, int requestedFPS)
        {
            Internal_CreateWebCamTexture(string.Empty, requestedWidth, requestedHeight, requestedFPS);
        }

        public WebCamTexture(int requestedWidth, int requestedHeight)
        {
            Internal_CreateWebCamTexture(string.Empty, requestedWidth, requestedHeight, 0);
        }

        public WebCamTexture()
        {
            Internal_CreateWebCamTexture(string.Empty, 0, 0, 0);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Internal_CreateWebCamTexture(string device, int requestedWidth, int requestedHeight,
                                                 int requestedFPS);
    }
}
