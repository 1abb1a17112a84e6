# Strict mode of the stand-ins in every test run.
#
# ctest reads one CTestTestfile.cmake per build folder; each of them includes
# the small file written here, which sets TESSARO_STRICT=1 in ctest's own
# environment. Every test, whether added or discovered, and every program a
# test starts inherits it, also when ctest runs from a sub-folder of the build.
# A test that must see the tolerant stand-ins says TESSARO_STRICT=0 in its
# ENVIRONMENT.
#
# Called once, at the end of the top-level CMakeLists.txt, when every folder
# is known.
function(tessaro_strict_mode_in_every_test)
  set(env_file ${CMAKE_BINARY_DIR}/tessaro_strict_mode.cmake)
  file(WRITE ${env_file} "set(ENV{TESSARO_STRICT} 1)\n")
  set(dirs ${CMAKE_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    set_property(DIRECTORY ${dir} APPEND PROPERTY TEST_INCLUDE_FILES ${env_file})
    get_property(subs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subs})
  endwhile()
endfunction()
