/*
 * Draws the visible nodes with one replacement shader in place of the shaders their materials
 * carry. RenderSceneShaderReplacement gathers one item for each material slot that finds a
 * subshader, and DrawReplacementItems then sorts the items and draws all passes of each. The
 * passes are still set through the slot's own material. Items point into the caller's node vector,
 * so it must not be resized before drawing ends. The render manager's current camera has to be set
 * beforehand; without one nothing is drawn.
 */
#include "External/shaderlang/Library/intshader.h"
#include "External/shaderlang/ShaderTags.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderPassSetup.h"
#include "Runtime/Camera/VisibleNode.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

#include <algorithm>

namespace
{
struct ReplacementRenderItem
{
    float viewZ;
    int subshaderIndex;
    Tovak::Material* material;
    VisibleNode* node;
    Shader* replacementShader;
    int materialIndex;
};

bool CompareReplacementItems(const ReplacementRenderItem& a, const ReplacementRenderItem& b)
{
    if (a.subshaderIndex != b.subshaderIndex)
        return a.subshaderIndex < b.subshaderIndex;
    // Larger view z first: -2 goes before -10, which is nearer first where the view looks down
    // negative z.
    return a.viewZ > b.viewZ;
}

void AddReplacementItem(std::vector<ReplacementRenderItem>& items, Tovak::Material* material, VisibleNode& node,
                        Shader& replacement, int materialIndex, float viewZ, bool noTag, int tagID)
{
    if (material == nullptr)
        material = Tovak::Material::GetDefaultMaterial();
    if (material == nullptr)
        return;
    // Without a tag each slot uses subshader 0, whatever its own shader is.
    int subshader = 0;
    if (!noTag)
    {
        Shader* shader = material->GetShader();
        const ShaderLang::IntShader* own = shader != nullptr ? shader->GetShaderLangShader() : nullptr;
        // A material without a shader gets -1, the same as a missing tag, and the slot is left out
        // rather than drawn with its own shader.
        const int value = own != nullptr ? own->GetTag(tagID, true) : -1;
        if (value < 0)
            return;
        subshader = replacement.GetShaderLangShader()->FindSubShaderWithTag(tagID, value);
        if (subshader < 0)
            return;
    }
    items.push_back({viewZ, subshader, material, &node, &replacement, materialIndex});
}

void DrawReplacementItems(std::vector<ReplacementRenderItem>& items, const Matrix4x4f& worldToCamera)
{
    // Stable, so items with equal subshader and depth stay in node order, then slot order, and do
    // not swap between frames.
    std::stable_sort(items.begin(), items.end(), CompareReplacementItems);
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(worldToCamera);
    for (const ReplacementRenderItem& item : items)
    {
        device.SetInverseScale(1.0f);
        const ShaderLang::SubShader* subShader =
            item.replacementShader->GetShaderLangShader()->GetSubShader(item.subshaderIndex);
        if (subShader == nullptr)
            continue;
        BaseRenderer& renderer = *item.node->renderer;
        const TransformInfo& transform = item.node->transformInfo;
        for (int pass = 0; pass < subShader->GetTotalPassCount(); ++pass)
        {
            const ChannelAssigns* channels =
                item.material->SetPassWithShader(pass, item.replacementShader, item.subshaderIndex);
            // Only this pass is dropped; the item's later passes are still tried.
            if (channels == nullptr)
                continue;
            SetWorldMatrixAndType(transform.worldMatrix, transform.transformType);
            renderer.Render(renderer.GetSubsetIndex(item.materialIndex), *channels);
        }
    }
}
} // namespace

void RenderSceneShaderReplacement(std::vector<VisibleNode>& nodes, Shader& replacement, const std::string& tag)
{
    Camera* camera = GetRenderManager().GetCurrentCameraPtr();
    if (camera == nullptr || !IsGfxDevice() || replacement.GetShaderLangShader() == nullptr)
        return;
    const bool noTag = tag.empty();
    const int tagID = noTag ? -1 : ShaderLang::GetTagID(tag);
    const Matrix4x4f& m = camera->GetWorldToCameraMatrix();

    std::vector<ReplacementRenderItem> items;
    items.reserve(nodes.size() / 4);
    for (VisibleNode& node : nodes)
    {
        BaseRenderer* renderer = node.renderer;
        if (renderer == nullptr)
            continue;
        // Measured once per node at the centre of its bounds, so its slots share one depth.
        const float viewZ = m.MultiplyPoint3(node.transformInfo.worldAABB.m_Center).z;
        const int count = renderer->GetMaterialCount();
        for (int i = 0; i < count; ++i)
            AddReplacementItem(items, renderer->GetMaterial(i).Resolve(), node, replacement, i, viewZ, noTag, tagID);
    }
    DrawReplacementItems(items, m);
}
