# The native runtime: every C++ source of the engine's folders, one static library.
# Sources are found by folder so that new files join the build without editing this list.
set(TOVAK_SOURCE_FOLDERS Classes Runtime PlatformDependent External Platform game/plugins)
set(TOVAK_RUNTIME_SOURCES)
foreach(folder IN LISTS TOVAK_SOURCE_FOLDERS)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS
       "${CMAKE_SOURCE_DIR}/${folder}/*.cpp" "${CMAKE_SOURCE_DIR}/${folder}/*.c")
  list(APPEND TOVAK_RUNTIME_SOURCES ${found})
endforeach()
# The program entry belongs to the player executable, not the library.
set(TOVAK_PLAYER_MAIN "${CMAKE_SOURCE_DIR}/Classes/main.cpp")
list(REMOVE_ITEM TOVAK_RUNTIME_SOURCES "${TOVAK_PLAYER_MAIN}")

add_library(TovakRuntime STATIC ${TOVAK_RUNTIME_SOURCES})

# The vector kernels and their scalar twins must round alike, bit for bit: no fused multiply-add
# (and never -march=native or -mfma here), and the twins kept scalar so that they stay the
# reference the kernels are tested and timed against.
set(TOVAK_VECTOR_KERNEL_SOURCES
  Runtime/Math/MatrixKernels.cpp
  Runtime/Filters/Deformation/SkinningKernels.cpp
  Runtime/Filters/Mesh/TransformVertex.cpp)
set(TOVAK_SCALAR_TWIN_SOURCES
  Runtime/Math/MatrixKernelsScalar.cpp
  Runtime/Filters/Deformation/SkinningKernelsScalar.cpp
  Runtime/Filters/Mesh/TransformVertexScalar.cpp)
list(TRANSFORM TOVAK_VECTOR_KERNEL_SOURCES PREPEND "${CMAKE_SOURCE_DIR}/")
list(TRANSFORM TOVAK_SCALAR_TWIN_SOURCES PREPEND "${CMAKE_SOURCE_DIR}/")
set_source_files_properties(${TOVAK_VECTOR_KERNEL_SOURCES} PROPERTIES COMPILE_OPTIONS "-ffp-contract=off")
set_source_files_properties(${TOVAK_SCALAR_TWIN_SOURCES}
  PROPERTIES COMPILE_OPTIONS "-ffp-contract=off;-fno-tree-vectorize")
target_include_directories(TovakRuntime PUBLIC "${CMAKE_SOURCE_DIR}")
# Off builds the occlusion kit's null variant: no data ever loads, culling uses planes only.
option(TOVAK_OCCLUSION_KIT "Build the occlusion kit" ON)
if(NOT TOVAK_OCCLUSION_KIT)
  target_compile_definitions(TovakRuntime PUBLIC TOVAK_NULL_OCCLUSION_KIT)
endif()
target_compile_options(TovakRuntime PRIVATE ${TOVAK_WARNINGS})
target_link_libraries(TovakRuntime PUBLIC
  Threads::Threads
  ${TOVAK_MONO_BOEHM}
  PkgConfig::EGL PkgConfig::GLESV2 ${TOVAK_GLESV1}
  PNG::PNG
  JPEG::JPEG
  PkgConfig::LZMA
  ${TOVAK_SQUISH}
  BulletDynamics BulletCollision LinearMath
  PkgConfig::MPG123 PkgConfig::VORBISFILE
  CURL::libcurl OpenSSL::SSL OpenSSL::Crypto
  ${CMAKE_DL_LIBS})
# Mono's headers come from its pkg-config entry; the library is the Boehm one above.
target_include_directories(TovakRuntime SYSTEM PUBLIC ${MONO_INCLUDE_DIRS} ${BULLET_INCLUDE_DIRS})
target_include_directories(TovakRuntime SYSTEM PRIVATE ${TOVAK_SQUISH_INCLUDE})
target_compile_definitions(TovakRuntime PUBLIC _REENTRANT)
add_dependencies(TovakRuntime TovakManagedAssemblies)

if(EXISTS "${TOVAK_PLAYER_MAIN}")
  add_executable(TovakPlayer "${TOVAK_PLAYER_MAIN}")
  target_compile_options(TovakPlayer PRIVATE ${TOVAK_WARNINGS})
  target_link_libraries(TovakPlayer PRIVATE TovakRuntime)
endif()
