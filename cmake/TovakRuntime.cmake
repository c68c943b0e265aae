# The native runtime: every C++ source of the engine's folders, one static library.
# Sources are found by folder so that new files join the build without editing this list.
set(TOVAK_SOURCE_FOLDERS Classes Runtime PlatformDependent External Platform)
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
target_include_directories(TovakRuntime PUBLIC "${CMAKE_SOURCE_DIR}")
target_compile_options(TovakRuntime PRIVATE ${TOVAK_WARNINGS})
target_link_libraries(TovakRuntime PUBLIC
  Threads::Threads
  ${TOVAK_MONO_BOEHM}
  PkgConfig::EGL PkgConfig::GLESV2 ${TOVAK_GLESV1}
  PNG::PNG
  JPEG::JPEG
  PkgConfig::LZMA
  ${TOVAK_SQUISH}
  ${CMAKE_DL_LIBS})
# Mono's headers come from its pkg-config entry; the library is the Boehm one above.
target_include_directories(TovakRuntime SYSTEM PUBLIC ${MONO_INCLUDE_DIRS})
target_include_directories(TovakRuntime SYSTEM PRIVATE ${TOVAK_SQUISH_INCLUDE})
target_compile_definitions(TovakRuntime PUBLIC _REENTRANT)
add_dependencies(TovakRuntime TovakManagedAssemblies)

if(EXISTS "${TOVAK_PLAYER_MAIN}")
  add_executable(TovakPlayer "${TOVAK_PLAYER_MAIN}")
  target_compile_options(TovakPlayer PRIVATE ${TOVAK_WARNINGS})
  target_link_libraries(TovakPlayer PRIVATE TovakRuntime)
endif()
