# Debian's hardening flags for every program and library the build makes,
# so the package and the setup wizard's payload (made from the same build)
# carry them alike: dpkg-buildflags with hardening=+all gives
# _FORTIFY_SOURCE, the stack protector, format checks, RELRO and BIND_NOW;
# position-independent executables come from POSITION_INDEPENDENT_CODE.
# The build type keeps its own optimisation and debug flags, and the
# reproducible-build path mapping is left out so that every checkout of the
# repository shares one compiler cache.
#
# Not with the sanitizers or the fuzzer: _FORTIFY_SOURCE replaces the very
# calls AddressSanitizer watches.
option(FRAMORY_HARDENING "Build with Debian's hardening flags (dpkg-buildflags)" ON)

if(FRAMORY_HARDENING AND NOT FRAMORY_SANITIZE AND NOT FRAMORY_FUZZ)
  find_program(FRAMORY_DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
  function(framory_buildflags kind out)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env
        "DEB_BUILD_MAINT_OPTIONS=hardening=+all reproducible=-fixfilepath,-fixdebugpath"
        "DEB_${kind}_MAINT_STRIP=-g -O2"
        ${FRAMORY_DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE flags RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(failed)
      message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    set(${out} ${flags} PARENT_SCOPE)
  endfunction()
  framory_buildflags(CPPFLAGS cppflags)
  framory_buildflags(CFLAGS cflags)
  framory_buildflags(CXXFLAGS cxxflags)
  framory_buildflags(LDFLAGS ldflags)
  # _FORTIFY_SOURCE needs an optimised build; a debug build goes without.
  if(CMAKE_BUILD_TYPE STREQUAL "Debug")
    list(FILTER cppflags EXCLUDE REGEX "^-D_FORTIFY_SOURCE")
  endif()
  add_compile_options(${cppflags} "$<$<COMPILE_LANGUAGE:C>:${cflags}>" "$<$<COMPILE_LANGUAGE:CXX>:${cxxflags}>")
  add_link_options(${ldflags})
  include(CheckPIESupported)
  check_pie_supported()
  message(STATUS "Hardening: ${cppflags} ${cxxflags} ${ldflags}")
endif()
