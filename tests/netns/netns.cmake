# Registers tests that open sockets so that they run in a private network
# namespace with only lo up (tests/netns/netns-run). Where namespaces are not
# allowed the wrapper exits 77 and CTest reports the test as skipped.
#
# Include once per CMakeLists.txt that needs it (include guards keep it cheap):
#   include(${TESSARO_SOURCE_ROOT}/tests/netns/netns.cmake)
#
# Usage:
#   tessaro_add_netns_test(NAME <test name>
#                          COMMAND <program or target> [args...]
#                          [BROADCAST_TO_LO]           # route 255.255.255.255 to lo
#                          [ENVIRONMENT VAR=value ...] # extra test environment
#                          [TIMEOUT <seconds>])        # default 60
#   A COMMAND naming a target runs that target's file. A GoogleTest program is
#   registered whole: tessaro_add_netns_test(NAME foo_net_test COMMAND foo_net_test)
include_guard(GLOBAL)

function(tessaro_add_netns_test)
  cmake_parse_arguments(ARG "BROADCAST_TO_LO" "NAME;TIMEOUT" "COMMAND;ENVIRONMENT" ${ARGN})
  if(NOT ARG_NAME OR NOT ARG_COMMAND)
    message(FATAL_ERROR "tessaro_add_netns_test: NAME and COMMAND are required")
  endif()
  list(POP_FRONT ARG_COMMAND program)
  if(TARGET ${program})
    set(program $<TARGET_FILE:${program}>)
  endif()
  set(flags)
  if(ARG_BROADCAST_TO_LO)
    list(APPEND flags --broadcast-to-lo)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 60)
  endif()
  add_test(NAME ${ARG_NAME}
           COMMAND ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/netns-run ${flags} -- ${program} ${ARG_COMMAND})
  set_tests_properties(${ARG_NAME} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT ${ARG_TIMEOUT})
  if(ARG_ENVIRONMENT)
    set_tests_properties(${ARG_NAME} PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
endfunction()
