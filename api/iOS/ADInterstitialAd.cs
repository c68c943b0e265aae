using System;
using System.Runtime.CompilerServices;

namespace TovakEngine
{
    // A full-screen advertisement, presented at most once; the game pauses while it shows.
    public sealed class ADInterstitialAd
    {
#pragma warning disable 0169, 0649
        IntPtr m_NativeHandle;
#pragma warning restore 0169, 0649

        public ADInterstitialAd()
        {
            InitWrapper();
        }

        ~ADInterstitialAd()
        {
            Destroy();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void InitWrapper();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Destroy();

        public extern bool loaded
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public extern bool visible
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        // False while nothing is loaded.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool Present();

        public extern bool actionInProgress
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void CancelAction();

        public extern ADError error
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }
    }
}
