# Read by cpack before it makes the package (CPACK_PROJECT_CONFIG_FILE):
# the package's own Depends name the packages of the LibAV libraries that no
# shipped program links, and the fonts. The linked ones are named by
# dpkg-shlibdeps, and a package named twice in Depends is a fault.
# FRAMORY_PROGRAMS, FRAMORY_SONAME_DEPENDS (soname=dependency) and
# FRAMORY_OTHER_DEPENDS come from the build.
set(needed "")
foreach(program ${FRAMORY_PROGRAMS})
  execute_process(COMMAND readelf -d ${program} OUTPUT_VARIABLE dynamic RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "readelf -d ${program} failed")
  endif()
  string(REGEX MATCHALL "\\(NEEDED\\)[^[]*\\[[^]]+\\]" entries "${dynamic}")
  foreach(entry ${entries})
    string(REGEX REPLACE ".*\\[([^]]+)\\]" "\\1" soname "${entry}")
    list(APPEND needed ${soname})
  endforeach()
endforeach()
set(depends "")
foreach(pair ${FRAMORY_SONAME_DEPENDS})
  # the first "=" ends the soname; a version relation has its own
  string(FIND "${pair}" "=" eq)
  string(SUBSTRING "${pair}" 0 ${eq} soname)
  math(EXPR after "${eq} + 1")
  string(SUBSTRING "${pair}" ${after} -1 dependency)
  list(FIND needed "${soname}" at)
  if(at EQUAL -1)
    list(APPEND depends "${dependency}")
  endif()
endforeach()
list(APPEND depends "${FRAMORY_OTHER_DEPENDS}")
list(JOIN depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
