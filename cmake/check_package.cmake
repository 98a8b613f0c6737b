# SPDX-License-Identifier: GPL-3.0-or-later
# check_package.cmake -- makes the Debian package of a build with CPack, as scripts/package.sh
# does (same install rules, /usr, the program stripped), and checks it with the tools
# distributions use: lintian must report no error and no warning, and appstreamcli must find
# the installed AppStream description and desktop entry valid. Works offline and as root.
# Usage: cmake -DBUILD=<build dir> -DWORK=<scratch dir> -P check_package.cmake
cmake_minimum_required(VERSION 3.25)
foreach(tool lintian appstreamcli dpkg-deb)
  string(TOUPPER "${tool}" var)
  string(REPLACE "-" "_" var "${var}")
  find_program(${var} ${tool})
  if(NOT ${var})
    message(FATAL_ERROR "${tool} is missing (installed by scripts/setup.sh)")
  endif()
endforeach()
get_filename_component(cmake_dir "${CMAKE_COMMAND}" DIRECTORY)
find_program(CPACK cpack HINTS "${cmake_dir}" REQUIRED)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND ${CPACK} -G DEB --config "${BUILD}/CPackConfig.cmake" -B "${WORK}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
file(GLOB debs "${WORK}/*.deb")
list(LENGTH debs count)
if(NOT rc EQUAL 0 OR NOT count EQUAL 1)
  message(FATAL_ERROR "cpack made no package (${rc}):\n${out}")
endif()

# Every tag is shown, informational ones included; errors and warnings fail. --allow-root
# keeps lintian from warning that it runs as root (the test command runs the suite as root).
execute_process(COMMAND ${LINTIAN} --allow-root --fail-on error,warning --display-info "${debs}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message(STATUS "lintian ${debs} (exit ${rc}):\n${out}${err}")
string(REGEX MATCHALL "(^|\n)[EW]: [^\n]*" bad "${out}")
if(NOT rc EQUAL 0 OR bad)
  message(FATAL_ERROR "lintian finds errors or warnings in the package (exit ${rc}):\n${out}${err}")
endif()
# A program that reads the network is built hardened: these informational tags fail too.
string(REGEX MATCHALL "(hardening-no-[a-z-]*|binary-has-unneeded-section)[^\n]*" unhardened "${out}")
if(unhardened)
  message(FATAL_ERROR "the program is not built as Debian hardens its packages:\n${unhardened}")
endif()

# The AppStream description as installed, with the desktop entry it names beside it.
set(root "${WORK}/root")
execute_process(COMMAND ${DPKG_DEB} -x "${debs}" "${root}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "dpkg-deb -x failed (${rc})")
endif()
file(GLOB metainfo "${root}/usr/share/metainfo/*.metainfo.xml")
list(LENGTH metainfo count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "the package holds ${count} AppStream descriptions in /usr/share/metainfo, not one")
endif()
foreach(check "validate;${metainfo}" "validate-tree;${root}")
  execute_process(COMMAND ${APPSTREAMCLI} ${check} --no-net --strict --pedantic
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  list(GET check 0 what)
  message(STATUS "appstreamcli ${what} --no-net --strict (exit ${rc}):\n${out}")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "appstreamcli ${what} finds the package's AppStream data invalid")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
