# Lays out the installation payload and appends it to the setup executable.
# Called by the build with PACK, BARE, OUTPUT, STAGE, HELP, FRAMORY, UNINSTALL,
# LIBAV_DIR, MYUTIL, LIBS and PATCHELF.

file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE}/LibAV)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN}: ${err}")
  endif()
endfunction()

# The installed program finds its libraries beside it and nowhere in the
# build tree; the uninstaller needs none of them.
file(COPY_FILE ${FRAMORY} ${STAGE}/Framory)
run(${PATCHELF} --set-rpath "$ORIGIN/LibAV" ${STAGE}/Framory)
file(COPY_FILE ${UNINSTALL} ${STAGE}/Uninstall)
run(${PATCHELF} --remove-rpath ${STAGE}/Uninstall)
file(WRITE ${STAGE}/Setup.ini "")
if(NOT EXISTS "${HELP}")
  message(FATAL_ERROR "help file missing: ${HELP}")
endif()
file(COPY_FILE "${HELP}" "${STAGE}/Framory HELP.CHM")
file(COPY_FILE ${MYUTIL} ${STAGE}/LibAV/libmyutil.so)
run(${PATCHELF} --remove-rpath ${STAGE}/LibAV/libmyutil.so)

foreach(lib ${LIBS})
  if(NOT EXISTS ${LIBAV_DIR}/${lib})
    message(FATAL_ERROR "library missing from LibAV: ${lib}")
  endif()
  file(REAL_PATH ${LIBAV_DIR}/${lib} src)
  file(COPY_FILE ${src} ${STAGE}/LibAV/${lib})
endforeach()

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
run(${PACK} ${OUTPUT} ${BARE} ${items})
