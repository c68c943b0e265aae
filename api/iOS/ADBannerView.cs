using System;
using System.Runtime.CompilerServices;

namespace TovakEngine
{
    // Banner content sizes; any other number stands for no size.
    public enum ADSizeIdentifier
    {
        Portrait = 1,
        Landscape = 2,
    }

    public enum ADPosition
    {
        Manual = 0,
        Top = 1,
        Bottom = 2,
    }

    // An advertisement banner inside the game's view. It stays hidden until Show and enters the
    // view with its first loaded advertisement; while its advertisement covers the screen the
    // game pauses.
    public sealed class ADBannerView
    {
#pragma warning disable 0169, 0649
        IntPtr m_NativeHandle;
#pragma warning restore 0169, 0649

        public ADBannerView()
        {
            InitWrapper();
        }

        ~ADBannerView()
        {
            Destroy();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void InitWrapper();

        // Afterwards every member answers false, zero or null.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Destroy();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Show();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Hide();

        public extern bool visible
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public extern bool loaded
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public extern bool actionInProgress
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void CancelAction();

        // A new record each read while a failure is kept; null after a successful load.
        public extern ADError error
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public extern ADSizeIdentifier currentSizeIdentifier
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern ADSizeIdentifier[] requiredSizeIdentifiers
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        // Both act after every rotation, and at once when set.
        public extern bool autoSize
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern ADPosition autoPosition
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        // The banner's top left corner in points.
        public Vector2 position
        {
            get { Vector2 value; INTERNAL_get_position(out value); return value; }
            set { INTERNAL_set_position(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_get_position(out Vector2 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_set_position(ref Vector2 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Vector2 GetSizeFromSizeIdentifier(ADSizeIdentifier identifier);
    }
}
