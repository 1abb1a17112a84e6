# pdekit_add_panel_bundle(<target>
#     NAME <name>              # folder <name>.plugin, executable Contents/<name>
#     INFO_PLIST <file>        # becomes Contents/Info.plist
#     EXPORTS <symbol>...      # the only symbols the bundle exports (its factory)
#     SOURCES <file>...
#     [LIBRARIES <lib>...]     # linked privately; pdekit_core is always linked
#     [RESOURCES <dir>...]     # copied into Contents/Resources after the core's own
#     [OUTPUT_DIRECTORY <dir>])  # default: the current binary folder
#
# A panel bundle carries its own copy of the core: everything but the listed
# exports stays local to the bundle, so two panels in one process never share
# or interpose each other's core. The print dialog loads it with RTLD_LOCAL.
include_guard(GLOBAL)

set(PDEKIT_CORE_RESOURCES_DIR ${CMAKE_CURRENT_LIST_DIR}/../resources CACHE INTERNAL "")

function(pdekit_add_panel_bundle target)
  cmake_parse_arguments(ARG "" "NAME;INFO_PLIST;OUTPUT_DIRECTORY" "EXPORTS;SOURCES;LIBRARIES;RESOURCES" ${ARGN})
  if(NOT ARG_NAME OR NOT ARG_INFO_PLIST OR NOT ARG_EXPORTS OR NOT ARG_SOURCES)
    message(FATAL_ERROR "pdekit_add_panel_bundle: NAME, INFO_PLIST, EXPORTS and SOURCES are required")
  endif()
  if(NOT ARG_OUTPUT_DIRECTORY)
    set(ARG_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  set(contents ${ARG_OUTPUT_DIRECTORY}/${ARG_NAME}.plugin/Contents)

  add_library(${target} MODULE ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES
    PREFIX "" SUFFIX "" OUTPUT_NAME ${ARG_NAME}
    LIBRARY_OUTPUT_DIRECTORY ${contents}
    CXX_VISIBILITY_PRESET hidden C_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${target} PRIVATE pdekit_core ${ARG_LIBRARIES})
  # A symbol no library defines is a link error, not a bundle that fails to load.
  target_link_options(${target} PRIVATE "LINKER:--no-undefined")

  set(map ${CMAKE_CURRENT_BINARY_DIR}/${target}.exports.map)
  list(JOIN ARG_EXPORTS "; " symbols)
  file(WRITE ${map} "{\n  global: ${symbols};\n  local: *;\n};\n")
  target_link_options(${target} PRIVATE "LINKER:--version-script=${map}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})

  set(copy_resources
    COMMAND ${CMAKE_COMMAND} -E make_directory ${contents}/Resources
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${PDEKIT_CORE_RESOURCES_DIR} ${contents}/Resources)
  foreach(dir ${ARG_RESOURCES})
    list(APPEND copy_resources COMMAND ${CMAKE_COMMAND} -E copy_directory ${dir} ${contents}/Resources)
  endforeach()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy ${ARG_INFO_PLIST} ${contents}/Info.plist
    ${copy_resources}
    VERBATIM)
  set_target_properties(${target} PROPERTIES PDEKIT_BUNDLE_DIR ${ARG_OUTPUT_DIRECTORY}/${ARG_NAME}.plugin)
  # Bundles made under a tests/ folder are test fixtures; the others ship.
  file(RELATIVE_PATH folder ${TESSARO_SOURCE_ROOT} ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT folder MATCHES "(^|/)tests(/|$)")
    set_property(GLOBAL APPEND PROPERTY PDEKIT_SHIPPED_BUNDLES ${target})
  endif()
endfunction()
