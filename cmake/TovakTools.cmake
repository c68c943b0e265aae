# Host tools. Each tools/<Name>/ folder is a library of its sources plus main.cpp as the program,
# so tests can drive the same code in-process.
set(TOVAK_DATA_BUILDER_MAIN "${CMAKE_SOURCE_DIR}/tools/DataBuilder/main.cpp")
file(GLOB_RECURSE TOVAK_DATA_BUILDER_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tools/DataBuilder/*.cpp")
list(REMOVE_ITEM TOVAK_DATA_BUILDER_SOURCES "${TOVAK_DATA_BUILDER_MAIN}")
if(TOVAK_DATA_BUILDER_SOURCES)
  add_library(TovakDataBuilderLib STATIC ${TOVAK_DATA_BUILDER_SOURCES})
  target_compile_options(TovakDataBuilderLib PRIVATE ${TOVAK_WARNINGS})
  target_link_libraries(TovakDataBuilderLib PUBLIC TovakRuntime)
  # Glyphs of the built-in font are baked at build time; the runtime rasterises nothing.
  find_package(Freetype REQUIRED)
  target_link_libraries(TovakDataBuilderLib PRIVATE Freetype::Freetype)
  # The built-in shader texts are read from the source tree. Only the one unit that reads them
  # carries the path, so the others stay cacheable for a clone in another folder.
  set_source_files_properties("${CMAKE_SOURCE_DIR}/tools/DataBuilder/BuiltinAssets.cpp" PROPERTIES
    COMPILE_DEFINITIONS TOVAK_BUILTIN_SHADERS_DIR="${CMAKE_SOURCE_DIR}/tools/shaders")
  # The built-in GUI skin is filled by a managed builder of its own, run in the builder's script
  # runtime on the build's engine assembly; it is no part of the player's Data folder.
  file(GLOB TOVAK_SKIN_BUILDER_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tools/DataBuilder/Managed/*.cs")
  set(TOVAK_SKIN_BUILDER_ASSEMBLY "${TOVAK_MANAGED_GEN}/TovakSkinBuilder.dll")
  add_custom_command(
    OUTPUT "${TOVAK_SKIN_BUILDER_ASSEMBLY}"
    COMMAND "${TOVAK_MCS}" -nologo -target:library -optimize+ -debug- "-out:${TOVAK_SKIN_BUILDER_ASSEMBLY}"
            "-r:${TOVAK_MANAGED_DIR}/TovakEngine.dll" ${TOVAK_SKIN_BUILDER_SOURCES}
    DEPENDS ${TOVAK_SKIN_BUILDER_SOURCES} "${TOVAK_MANAGED_DIR}/TovakEngine.dll"
    COMMENT "Compiling managed assembly TovakSkinBuilder.dll"
    VERBATIM)
  add_custom_target(TovakSkinBuilderAssembly ALL DEPENDS "${TOVAK_SKIN_BUILDER_ASSEMBLY}" TovakManagedAssemblies)
  add_dependencies(TovakDataBuilderLib TovakSkinBuilderAssembly)
  # The game bundle's scene descriptions are read from the source tree, as the shader texts are.
  set_source_files_properties("${CMAKE_SOURCE_DIR}/tools/DataBuilder/GameBundle.cpp" PROPERTIES
    COMPILE_DEFINITIONS TOVAK_GAME_SCENES_DIR="${CMAKE_SOURCE_DIR}/content/scenes")
  set_source_files_properties("${CMAKE_SOURCE_DIR}/tools/DataBuilder/BuiltinSkin.cpp" PROPERTIES
    COMPILE_DEFINITIONS "TOVAK_BUILDER_DATA_DIR=\"${TOVAK_DATA_DIR}\";TOVAK_SKIN_BUILDER_ASSEMBLY=\"${TOVAK_SKIN_BUILDER_ASSEMBLY}\"")
  if(EXISTS "${TOVAK_DATA_BUILDER_MAIN}")
    add_executable(TovakDataBuilder "${TOVAK_DATA_BUILDER_MAIN}")
    target_compile_options(TovakDataBuilder PRIVATE ${TOVAK_WARNINGS})
    target_link_libraries(TovakDataBuilder PRIVATE TovakDataBuilderLib)
    # Its default tables folder is the content tool's output.
    add_dependencies(TovakDataBuilder TovakGameTables)
  endif()
endif()

# Fakes of the outside network services, for the tests and the networking tool's service roles.
add_library(TovakNetFakes STATIC "${CMAKE_SOURCE_DIR}/tests/TestSupport/Net/FakeNetServices.cpp")
target_compile_options(TovakNetFakes PRIVATE ${TOVAK_WARNINGS})
target_link_libraries(TovakNetFakes PUBLIC TovakRuntime)

# The networking tool: kit and engine roles over UDP on 127.0.0.1.
if(EXISTS "${CMAKE_SOURCE_DIR}/tools/NetPeer/main.cpp")
  file(GLOB TOVAK_NET_PEER_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tools/NetPeer/*.cpp")
  add_executable(TovakNetPeer ${TOVAK_NET_PEER_SOURCES})
  target_compile_options(TovakNetPeer PRIVATE ${TOVAK_WARNINGS})
  target_link_libraries(TovakNetPeer PRIVATE TovakRuntime TovakNetFakes)
endif()
