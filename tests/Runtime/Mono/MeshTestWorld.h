/*
 * Builds managed meshes and arrays in the fixture's domain, invokes mesh members by their managed
 * signature and copies results back into C++ vectors. Set and Get both go through Call, which adds
 * the class prefix, and both record a test failure when the member raised. MeshWith chains NewMesh
 * with two Set calls. Array contents move as raw bytes in both directions, so a C++ element type
 * must have the same layout as the managed one.
 */
#pragma once

// The scripting world for the mesh, mesh filter, skinned renderer and static batching bindings:
// managed meshes and arrays made and read from C++, members called as scripts call them.

#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"
#include "tests/Runtime/Mono/ManagedObjectTestSupport.h"

namespace MeshTest
{
using ManagedObjectTest::Outcome;

struct MeshWorld
{
    ManagedObjectTest::World world;

    MonoClass* Class(const char* name) const { return world.EngineClass(name); }

    MonoObject* NewMesh()
    {
        MonoObject* object = mono_object_new(world.Domain(), Class("Mesh"));
        EXPECT_FALSE(world.Call("TovakEngine.Mesh:.ctor()", object).Raised());
        return object;
    }
    // The member carries its parameter list, as in "set_triangles(int[])". An exception is not
    // checked here; it comes back in the Outcome for the caller to test.
    Outcome Call(MonoObject* self, const std::string& member, std::vector<void*> arguments = {})
    {
        return world.Call("TovakEngine.Mesh:" + member, self, std::move(arguments));
    }

    // klass is the element class, not the array class, and sizeof(T) must equal its element size.
    // An empty vector skips the copy, as there is no element 0 to address.
    template <class T>
    MonoArray* Array(MonoClass* klass, const std::vector<T>& values)
    {
        MonoArray* array = mono_array_new(world.Domain(), klass, values.size());
        if (!values.empty())
            std::memcpy(mono_array_addr_with_size(array, sizeof(T), 0), values.data(), values.size() * sizeof(T));
        return array;
    }
    MonoArray* Ints(const std::vector<int>& values) { return Array(mono_get_int32_class(), values); }
    MonoArray* Vectors(const std::vector<Vector3f>& values) { return Array(Class("Vector3"), values); }
    MonoArray* Vectors2(const std::vector<Vector2f>& values) { return Array(Class("Vector2"), values); }

    template <class T>
    static std::vector<T> Read(MonoArray* array)
    {
        std::vector<T> values;
        // A null array reads as an empty vector, so Get can report the null and still return.
        if (array == nullptr)
            return values;
        values.resize(mono_array_length(array));
        if (!values.empty())
            std::memcpy(values.data(), mono_array_addr_with_size(array, sizeof(T), 0), values.size() * sizeof(T));
        return values;
    }
    template <class T>
    std::vector<T> Get(MonoObject* mesh, const std::string& member, std::vector<void*> arguments = {})
    {
        const Outcome outcome = Call(mesh, member, std::move(arguments));
        EXPECT_FALSE(outcome.Raised()) << member << ": " << outcome.message;
        EXPECT_NE(outcome.result, nullptr) << member << " gave null";
        return Read<T>(outcome.Array());
    }
    void Set(MonoObject* mesh, const std::string& member, MonoArray* value)
    {
        const Outcome outcome = Call(mesh, member, {value});
        EXPECT_FALSE(outcome.Raised()) << member << ": " << outcome.message;
    }

    // A mesh of count vertices along x with one triangle list.
    MonoObject* MeshWith(int count, const std::vector<int>& triangles)
    {
        MonoObject* mesh = NewMesh();
        std::vector<Vector3f> vertices;
        // A count of 4 gives (0,0), (1,1), (2,0), (3,1): the alternating y keeps neighbouring
        // triples off one line.
        for (int i = 0; i < count; ++i)
            vertices.emplace_back(static_cast<float>(i), static_cast<float>(i % 2), 0.0f);
        // Vertices go in before the triangles, whose indices refer to them.
        Set(mesh, "set_vertices(TovakEngine.Vector3[])", Vectors(vertices));
        Set(mesh, "set_triangles(int[])", Ints(triangles));
        return mesh;
    }
};

inline Mesh* NativeMesh(MonoObject* mesh)
{
    return ScriptingObjectToObject<Mesh>(mesh);
}
} // namespace MeshTest
