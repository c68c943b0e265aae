/*
 * Keeps cameras as instance IDs in two lists, split by whether they have a target texture and
 * ordered by depth, and renders one list at a time. AddCamera and RemoveCamera edit these lists
 * directly unless m_InsideRenderLoop is set; then they only fill two pending lists, so the list
 * being walked stays intact. Both render methods set the flag, run RenderCameraList, clear the
 * flag and then replay the pending changes through ApplyCameraListChanges. An ID is resolved again
 * at each use, because code run during rendering can destroy a camera. The hooks at the end
 * forward to the current manager.
 */
#include "Runtime/Camera/RenderManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManagerHooks.h"
#include "Runtime/Camera/RenderPipelineHooks.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Serialize/ObjectTransfer.h"

#include <algorithm>

namespace
{
constexpr float kDefaultRectSize = 128.0f;

// The pointer holds only until code that may destroy objects runs, which is why RenderCameraList
// resolves the same ID twice.
Camera* ResolveCamera(int instanceID)
{
    return PPtr<Camera>::FromInstanceID(instanceID).Resolve();
}

// Drops every equal entry and does nothing when there is none, so callers need not test for
// membership first.
void RemoveAll(RenderManager::CameraList& list, int instanceID)
{
    list.remove(instanceID);
}

bool Contains(const RenderManager::CameraList& list, int instanceID)
{
    return std::find(list.begin(), list.end(), instanceID) != list.end();
}
} // namespace

RenderManager::RenderManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_WindowRect(0.0f, 0.0f, kDefaultRectSize, kDefaultRectSize),
      m_ViewportRect(0.0f, 0.0f, kDefaultRectSize, kDefaultRectSize),
      m_CurrentViewPort{0, 0, static_cast<int>(kDefaultRectSize), static_cast<int>(kDefaultRectSize)}
{
}

RenderManager::~RenderManager()
{
    // The nodes were passed in by reference and live outside this object, so the list lets go of
    // them while it still exists.
    m_OnRenderObjectCallbacks.Clear();
}

// Adds no field to the base's data: cameras, rectangles and renderables are run-time state that is
// filled in again by calls.
template <class TransferFunction>
void RenderManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(RenderManager)

void RenderManager::AddCamera(Camera* camera)
{
    const int id = camera != nullptr ? camera->GetInstanceID() : 0;
    if (m_InsideRenderLoop)
    {
        // The last request wins: an add cancels a queued removal, just as RemoveCamera cancels a
        // queued add, so an ID is in at most one pending list. Adding twice queues the ID twice,
        // which does no harm because the replay takes the first entry out before inserting again.
        RemoveAll(m_CamerasToRemove, id);
        m_CamerasToAdd.push_back(id);
        return;
    }
    // Taking the ID out of every list first means that adding a listed camera again re-sorts it,
    // and moves it to the other list if its target texture has come or gone. A null camera only
    // clears entries with ID 0.
    RemoveAll(m_CamerasToAdd, id);
    RemoveAll(m_CamerasToRemove, id);
    RemoveAll(m_Cameras, id);
    RemoveAll(m_OffScreenCameras, id);
    if (camera == nullptr)
        return;

    CameraList& list = camera->GetTargetTexture() != nullptr ? m_OffScreenCameras : m_Cameras;
    const float depth = camera->GetDepth();
    // Stops before the first camera of greater depth, so equal depths keep the order in which they
    // were added. With depths 0, 1, 1, 2 listed, a new camera of depth 1 goes between the second 1
    // and the 2. IDs that no longer resolve are stepped over.
    CameraList::iterator position = list.begin();
    for (; position != list.end(); ++position)
    {
        Camera* listed = ResolveCamera(*position);
        if (listed != nullptr && listed->GetDepth() > depth)
            break;
    }
    list.insert(position, id);
}

void RenderManager::RemoveCamera(Camera* camera)
{
    const int id = camera != nullptr ? camera->GetInstanceID() : 0;
    RemoveAll(m_CamerasToAdd, id);
    RemoveAll(m_CamerasToRemove, id);
    // RenderCameraList may be standing on this very entry, and erasing it would invalidate the
    // iterator, so inside a loop the ID is only noted.
    if (m_InsideRenderLoop)
        m_CamerasToRemove.push_back(id);
    else
    {
        RemoveAll(m_Cameras, id);
        RemoveAll(m_OffScreenCameras, id);
    }

    if (camera == nullptr || camera != m_CurrentCamera)
        return;
    // Inside a loop the removed camera (and any other awaiting removal) is still listed: skip
    // those, or the current camera would outlive its object.
    m_CurrentCamera = nullptr;
    // The replacement is the first on-screen camera in depth order that still resolves. Off-screen
    // cameras are not considered, and without a candidate the current camera stays null.
    for (int listed : m_Cameras)
    {
        if (listed == id || Contains(m_CamerasToRemove, listed))
            continue;
        if (Camera* replacement = ResolveCamera(listed))
        {
            m_CurrentCamera = replacement;
            break;
        }
    }
}

// Must run with m_InsideRenderLoop already cleared; otherwise the calls below would queue the
// changes again instead of making them.
void RenderManager::ApplyCameraListChanges()
{
    // RemoveCamera and AddCamera edit the pending lists: walk copies, and remove by ID, since a
    // destroyed camera no longer resolves.
    CameraList removals;
    removals.swap(m_CamerasToRemove);
    for (int id : removals)
    {
        RemoveAll(m_Cameras, id);
        RemoveAll(m_OffScreenCameras, id);
        // The lists are rid of the ID by now. This call matters for m_CurrentCamera, which the
        // loop may have set to this camera again after its removal was queued.
        if (Camera* camera = ResolveCamera(id))
            RemoveCamera(camera);
    }
    CameraList additions;
    additions.swap(m_CamerasToAdd);
    for (int id : additions)
        if (Camera* camera = ResolveCamera(id))
            AddCamera(camera);
}

// Stores the bare pointer without owning it, so RemoveRenderable must be called before the object
// dies. One queue can hold several renderables, and adding the same pair twice gives two entries.
void RenderManager::AddRenderable(int queue, Renderable* renderable)
{
    m_Renderables.emplace(queue, renderable);
}

void RenderManager::RemoveRenderable(Renderable* renderable)
{
    // The map is keyed by queue, not by pointer, so it is searched from end to end. Taking the
    // iterator that erase returns keeps the walk valid after a removal.
    for (Renderables::iterator it = m_Renderables.begin(); it != m_Renderables.end();)
        it = it->second == renderable ? m_Renderables.erase(it) : std::next(it);
}

void RenderManager::SetWindowRect(const Rectf& window)
{
    SetWindowRect(window, window);
}

void RenderManager::SetWindowRect(const Rectf& window, const Rectf& viewport)
{
    m_WindowRect = window;
    m_ViewportRect = viewport;
    // Both rectangles are stored before any camera is called. Only the on-screen list is told,
    // since the other cameras draw into a texture rather than the window.
    for (int id : m_Cameras)
        if (Camera* camera = ResolveCamera(id))
            camera->UpdateAspectIfImplicit();
}

// Walks the caller's list itself, not a copy, so the caller must have set m_InsideRenderLoop to
// keep the list from changing underneath.
void RenderManager::RenderCameraList(const CameraList& cameras, bool withScene)
{
    for (int id : cameras)
    {
        Camera* camera = ResolveCamera(id);
        // Fetched anew for each camera, because a script run by the previous one may have
        // destroyed the scene. Culling begins even for an ID that does not resolve or a disabled
        // camera, matching the pending removals processed at the end of each turn.
        Tovak::Scene* scene = withScene ? GetScenePtr() : nullptr;
        if (scene != nullptr)
            scene->BeginCameraCulling();
        // Set even when the ID gives null, and left in place after the loop, so the last listed
        // camera remains the current one.
        m_CurrentCamera = camera;
        if (camera != nullptr && camera->GetEnabled())
        {
            camera->Cull();
            // OnPreCull may have destroyed it.
            camera = ResolveCamera(id);
            if (camera != nullptr && camera->GetEnabled())
                camera->Render(kRenderFlagSetRenderTarget, nullptr, std::string());
        }
        // A script may have destroyed the level meanwhile.
        if (withScene && (scene = GetScenePtr()) != nullptr)
            scene->ProcessPendingRemovals();
    }
}

void RenderManager::RenderCameras()
{
    m_InsideRenderLoop = true;
    RenderCameraList(m_Cameras, true);
    m_InsideRenderLoop = false;
    ApplyCameraListChanges();
}

void RenderManager::RenderOffscreenCameras()
{
    // Rendering into textures can overwrite the current viewport through
    // GetCurrentViewPortWriteable, so its four values are put back for the code that draws to the
    // screen afterwards.
    int saved[4];
    std::copy(m_CurrentViewPort, m_CurrentViewPort + 4, saved);
    m_InsideRenderLoop = true;
    RenderCameraList(m_OffScreenCameras, false);
    std::copy(saved, saved + 4, m_CurrentViewPort);
    m_InsideRenderLoop = false;
    ApplyCameraListChanges();
}

void RenderManager::InvokeOnRenderObject()
{
    if (m_OnRenderObjectCallbacks.IsEmpty())
        return;
    // All nodes move to a local list, and each goes back to the member list before its behaviour
    // is called. A behaviour can therefore unlink itself or one still waiting without upsetting
    // the loop, and one added meanwhile lands in the member list and waits for the next pass.
    LinkedList<Behaviour> pending;
    pending.AppendAll(m_OnRenderObjectCallbacks);
    while (!pending.IsEmpty())
    {
        ListNode& node = *pending.begin().GetNode();
        // This also takes the node out of the pending list, which is what brings the loop to its
        // end.
        m_OnRenderObjectCallbacks.PushBack(node);
        Behaviour* behaviour = node.GetData();
        // The class test guards the cast; a behaviour of another class stays listed but is not
        // called.
        if (behaviour != nullptr && behaviour->IsDerivedFrom(MonoBehaviour::GetClassIDStatic()))
            static_cast<MonoBehaviour*>(behaviour)->CallOnRenderObject();
    }
}

void RenderManager::GetAllCameras(std::vector<Camera*>& cameras) const
{
    cameras.clear();
    for (const CameraList* list : {&m_Cameras, &m_OffScreenCameras})
        for (int id : *list)
            if (Camera* camera = ResolveCamera(id))
                cameras.push_back(camera);
}

RenderManager& GetRenderManager()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        return *manager;
    // Built on the first call that finds no manager. Cameras or rectangles given to it stay with
    // it and are not carried over to a manager loaded later.
    static RenderManager detached(kMemRenderer, kCreateObjectDefault);
    return detached;
}

RenderManager* GetRenderManagerPtr()
{
    return static_cast<RenderManager*>(GetManagerPtrFromContext(kRenderManager));
}

namespace
{
// Holds no manager or camera pointer, so the single static instance keeps working when the manager
// is replaced or a camera is destroyed.
class RenderManagerHooksImpl : public RenderManagerHooks
{
public:
    Rectf GetWindowRect() override { return GetRenderManager().GetWindowRect(); }
    void SetWindowRect(const Rectf& rect) override { GetRenderManager().SetWindowRect(rect); }
    void GetCameras(std::vector<int>& cameras) override
    {
        const RenderManager::CameraList& list = GetRenderManager().GetOnscreenCameras();
        // Copies the IDs, so the caller can go on using them while cameras are added or removed.
        cameras.assign(list.begin(), list.end());
    }
    void RenderCameras() override { GetRenderManager().RenderCameras(); }
    bool CameraExists(int camera) override { return ResolveCamera(camera) != nullptr; }
    Rectf GetNormalizedViewportRect(int camera) override
    {
        Camera* resolved = ResolveCamera(camera);
        return resolved != nullptr ? resolved->GetNormalizedViewportRect() : Rectf();
    }
    void SetNormalizedViewportRect(int camera, const Rectf& rect) override
    {
        if (Camera* resolved = ResolveCamera(camera))
            resolved->SetNormalizedViewportRect(rect);
    }
    bool IsOrthographic(int camera) override
    {
        Camera* resolved = ResolveCamera(camera);
        return resolved != nullptr && resolved->GetOrthographic();
    }
    Rectf GetPixelRect(int camera) override
    {
        Camera* resolved = ResolveCamera(camera);
        return resolved != nullptr ? resolved->GetPixelRect() : Rectf();
    }
    Matrix4x4f GetProjectionMatrix(int camera) override
    {
        Camera* resolved = ResolveCamera(camera);
        return resolved != nullptr ? resolved->GetProjectionMatrix() : Matrix4x4f();
    }
    void SetProjectionMatrix(int camera, const Matrix4x4f& projection) override
    {
        if (Camera* resolved = ResolveCamera(camera))
            resolved->SetProjectionMatrix(projection);
    }
    void ResetProjectionMatrix(int camera) override
    {
        if (Camera* resolved = ResolveCamera(camera))
            resolved->ResetProjectionMatrix();
    }
};

RenderManagerHooksImpl s_RenderManagerHooks;

void RenderOffscreenCamerasOfManager()
{
    GetRenderManager().RenderOffscreenCameras();
}
} // namespace

void InstallRenderManagerHooks()
{
    SetRenderManagerHooks(&s_RenderManagerHooks);
    // Changes one entry of a copy and sets the whole table back, so that entries installed by
    // others are kept.
    PlayerLoopHooks hooks = GetPlayerLoopHooks();
    hooks.renderOffscreenCameras = &RenderOffscreenCamerasOfManager;
    SetPlayerLoopHooks(hooks);
}

void RegisterRenderManagerClass()
{
    RegisterClassAfterBase<RenderManager>(&RegisterGlobalGameManagerClass, false);
}

void RegisterRenderManagerCallbacks()
{
    RegisterClassCallbacks(RenderManager::GetClassIDStatic(), &RegisterRenderManagerClass, nullptr, nullptr);
}
