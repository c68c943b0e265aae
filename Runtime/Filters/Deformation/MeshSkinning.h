#pragma once

#include "Runtime/Filters/Deformation/SkinMeshInfo.h"

// Skins the job: the fast path when it takes the job, else the general path. Reports nothing.
void SkinMesh(const SkinMeshInfo& info);
// The fast path: one of the fixed-layout kernels. False when it declined the job and wrote nothing.
bool SkinMeshNEON(const SkinMeshInfo& info);
// The general path: every offset and stride of the record honoured; a bonesPerVertex other than
// 1, 2 or 4 writes nothing.
void SkinMeshScalar(const SkinMeshInfo& info);

// The per-vertex routines of the general path, by channel set and bones per vertex.
void SkinVertices1BonePosScalar(const SkinMeshInfo& info);
void SkinVertices2BonesPosScalar(const SkinMeshInfo& info);
void SkinVertices4BonesPosScalar(const SkinMeshInfo& info);
void SkinVertices1BonePosNormalScalar(const SkinMeshInfo& info);
void SkinVertices2BonesPosNormalScalar(const SkinMeshInfo& info);
void SkinVertices4BonesPosNormalScalar(const SkinMeshInfo& info);
void SkinVertices1BonePosNormalTangentScalar(const SkinMeshInfo& info);
void SkinVertices2BonesPosNormalTangentScalar(const SkinMeshInfo& info);
void SkinVertices4BonesPosNormalTangentScalar(const SkinMeshInfo& info);
