#pragma once

class Mesh;

// The primitive meshes of the default-resources file, made with the engine's own mesh class.
// Front faces wind so that (b - a) x (c - a) points out of the surface.

// A unit cube centred at the origin: four vertices per face with the face's normal and a full
// 0..1 texture square, two triangles per face.
Mesh* CreateBuiltinCubeMesh();
// The same box with the given extents (x, y, z), centred at the origin or at (centreX, centreY,
// centreZ).
Mesh* CreateBoxMesh(const char* name, float sizeX, float sizeY, float sizeZ, float centreX = 0.0f, float centreY = 0.0f,
                    float centreZ = 0.0f);
// A capsule along y centred at the origin, `height` tall in all (at least 2 x radius): two
// hemispheres of `rings` latitude steps joined by a cylinder, `segments` around.
Mesh* CreateCapsuleMesh(const char* name, float radius, float height, int segments = 12, int rings = 4);
// 10 x 10 units in the x-z plane centred at the origin, facing +y: 11 x 11 vertices with
// texture coordinates 0..1 across, 200 triangles.
Mesh* CreateBuiltinPlaneMesh();
// The game's sprite quad: 1 x 1 in the x-y plane centred at the origin, facing -z, four vertices
// with texture coordinates 0..1, two triangles.
Mesh* CreateSpriteQuadMesh();
