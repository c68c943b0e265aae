# Managed assemblies: every .cs under api/ becomes TovakEngine.dll, every .cs under game/
# becomes Assembly-CSharp.dll (referencing TovakEngine.dll). Both land in Data/Managed beside
# the class-library assemblies the host loads. A generated assembly-info file is always compiled
# in, so the rules also hold while a folder has no sources yet.
find_program(TOVAK_MCS mcs REQUIRED)
set(TOVAK_CLASS_LIBRARY_DIR "/usr/lib/mono/4.5" CACHE PATH "Folder of the host's class library")
set(TOVAK_CLASS_LIBRARY mscorlib.dll System.dll System.Core.dll Mono.Security.dll)

file(MAKE_DIRECTORY "${TOVAK_MANAGED_DIR}")
set(TOVAK_MANAGED_GEN "${CMAKE_BINARY_DIR}/managed")
file(MAKE_DIRECTORY "${TOVAK_MANAGED_GEN}")

function(tovak_managed_assembly name folder)
  cmake_parse_arguments(ARG "" "" "REFERENCES;DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${folder}/*.cs")
  list(SORT sources)
  set(info "${TOVAK_MANAGED_GEN}/${name}.AssemblyInfo.cs")
  file(CONFIGURE OUTPUT "${info}" CONTENT
       "[assembly: System.Reflection.AssemblyTitle(\"${name}\")]\n")
  set(out "${TOVAK_MANAGED_DIR}/${name}.dll")
  set(refs)
  set(ref_files)
  foreach(ref IN LISTS ARG_REFERENCES)
    list(APPEND refs "-r:${TOVAK_MANAGED_DIR}/${ref}.dll")
    list(APPEND ref_files "${TOVAK_MANAGED_DIR}/${ref}.dll")
  endforeach()
  add_custom_command(
    OUTPUT "${out}"
    COMMAND "${TOVAK_MCS}" -nologo -target:library -unsafe -optimize+ -debug-
            "-out:${out}" ${refs} "${info}" ${sources}
    DEPENDS ${sources} "${info}" ${ref_files} ${ARG_DEPENDS}
    COMMENT "Compiling managed assembly ${name}.dll"
    VERBATIM)
  set(TOVAK_MANAGED_OUTPUTS ${TOVAK_MANAGED_OUTPUTS} "${out}" PARENT_SCOPE)
endfunction()

set(TOVAK_MANAGED_OUTPUTS)
tovak_managed_assembly(TovakEngine api)
tovak_managed_assembly(Assembly-CSharp game REFERENCES TovakEngine)
# The game's tests, run by the test runners.
tovak_managed_assembly(GameTests tests/game/managed REFERENCES TovakEngine Assembly-CSharp)

set(class_library_copies)
foreach(lib IN LISTS TOVAK_CLASS_LIBRARY)
  set(dst "${TOVAK_MANAGED_DIR}/${lib}")
  add_custom_command(
    OUTPUT "${dst}"
    COMMAND ${CMAKE_COMMAND} -E copy "${TOVAK_CLASS_LIBRARY_DIR}/${lib}" "${dst}"
    DEPENDS "${TOVAK_CLASS_LIBRARY_DIR}/${lib}"
    COMMENT "Copying class library ${lib}"
    VERBATIM)
  list(APPEND class_library_copies "${dst}")
endforeach()

add_custom_target(TovakManagedAssemblies ALL DEPENDS ${TOVAK_MANAGED_OUTPUTS} ${class_library_copies})

# The content tool: the game's one table writer. It compiles the game's literal registry and
# cipher with its own sources and runs under mono as a build step, turning the plain table
# sources of content/tables into the enciphered tables the data builder stores.
find_program(TOVAK_MONO mono REQUIRED)
file(GLOB TOVAK_CONTENT_TOOL_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tools/ContentTool/*.cs")
list(SORT TOVAK_CONTENT_TOOL_SOURCES)
set(TOVAK_GAME_SHARED_SOURCES
    "${CMAKE_SOURCE_DIR}/game/managers/GameLiterals.cs"
    "${CMAKE_SOURCE_DIR}/game/managers/TextAssetCipher.cs")
set(TOVAK_CONTENT_TOOL "${CMAKE_BINARY_DIR}/GameContentTool.exe")
add_custom_command(
  OUTPUT "${TOVAK_CONTENT_TOOL}"
  COMMAND "${TOVAK_MCS}" -nologo -target:exe -optimize+ -debug- "-out:${TOVAK_CONTENT_TOOL}"
          ${TOVAK_CONTENT_TOOL_SOURCES} ${TOVAK_GAME_SHARED_SOURCES}
  DEPENDS ${TOVAK_CONTENT_TOOL_SOURCES} ${TOVAK_GAME_SHARED_SOURCES}
  COMMENT "Compiling the content tool GameContentTool.exe"
  VERBATIM)
file(GLOB TOVAK_TABLE_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/content/tables/*.txt")
set(TOVAK_GAME_TABLES_DIR "${CMAKE_BINARY_DIR}/content/tables")
set(tables_stamp "${TOVAK_MANAGED_GEN}/game-tables.stamp")
add_custom_command(
  OUTPUT "${tables_stamp}"
  COMMAND "${TOVAK_MONO}" "${TOVAK_CONTENT_TOOL}" --in "${CMAKE_SOURCE_DIR}/content/tables"
          --out "${TOVAK_GAME_TABLES_DIR}" --game "${TOVAK_MANAGED_DIR}/Assembly-CSharp.dll"
  COMMAND ${CMAKE_COMMAND} -E touch "${tables_stamp}"
  DEPENDS "${TOVAK_CONTENT_TOOL}" ${TOVAK_TABLE_SOURCES} "${TOVAK_MANAGED_DIR}/Assembly-CSharp.dll"
          "${TOVAK_MANAGED_DIR}/TovakEngine.dll"
  COMMENT "Enciphering the game tables"
  VERBATIM)
# What the world demo's payment service answers, from the same product registry as the game.
set(TOVAK_DEMO_STORE_SCRIPT "${CMAKE_BINARY_DIR}/content/demo-store.txt")
add_custom_command(
  OUTPUT "${TOVAK_DEMO_STORE_SCRIPT}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/content"
  COMMAND "${TOVAK_MONO}" "${TOVAK_CONTENT_TOOL}" --store-demo "${TOVAK_DEMO_STORE_SCRIPT}"
  DEPENDS "${TOVAK_CONTENT_TOOL}"
  COMMENT "Writing the world demo's store script"
  VERBATIM)
add_custom_target(TovakGameTables ALL DEPENDS "${tables_stamp}" "${TOVAK_DEMO_STORE_SCRIPT}")
