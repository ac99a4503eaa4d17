# Appends the staged payload to a copy of the setup executable. Called by the
# build with PACK, BARE, OUTPUT, STAGE, LIBS and PATCHELF.

include(${CMAKE_CURRENT_LIST_DIR}/RunTool.cmake)

# The installer runs as root: it takes its libraries from the system's
# folders only, never from a build folder a user could write to.
set(bare ${STAGE}-FramorySetup)
file(COPY_FILE ${BARE} ${bare})
run(${PATCHELF} --remove-rpath ${bare})

set(items
  A1 1A "${STAGE}/Framory HELP.CHM"
  A2 2A ${STAGE}/Framory
  A3 3A ${STAGE}/Uninstall
  A4 4A ${STAGE}/Setup.ini
  A5 5A ${STAGE}/LibAV/libmyutil.so)
set(n 6)
foreach(lib ${LIBS})
  list(APPEND items A${n} ${n}A ${STAGE}/LibAV/${lib})
  math(EXPR n "${n} + 1")
endforeach()
list(APPEND items A${n} ${n}A ${STAGE}/Framory.png)
run(${PACK} ${OUTPUT} ${bare} ${items})
file(REMOVE ${bare})
