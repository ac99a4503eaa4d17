# Lays out the installation payload in STAGE and writes SIZE_HEADER, the
# installation's size for the wizard's destination page. Called by the build
# with STAGE, SIZE_HEADER, HELP, FRAMORY, UNINSTALL, LIBAV_DIR, MYUTIL, ICON,
# LIBS and PATCHELF.

include(${CMAKE_CURRENT_LIST_DIR}/RunTool.cmake)

file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE}/LibAV)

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
file(COPY_FILE ${ICON} ${STAGE}/Framory.png)

foreach(lib ${LIBS})
  if(NOT EXISTS ${LIBAV_DIR}/${lib})
    message(FATAL_ERROR "library missing from LibAV: ${lib}")
  endif()
  file(REAL_PATH ${LIBAV_DIR}/${lib} src)
  file(COPY_FILE ${src} ${STAGE}/LibAV/${lib})
endforeach()

# What the installation takes on disk: every payload file, in whole
# mebibytes rounded up (the list and the launchers add a few kilobytes).
file(GLOB_RECURSE staged LIST_DIRECTORIES false ${STAGE}/*)
set(bytes 0)
foreach(f ${staged})
  file(SIZE ${f} s)
  math(EXPR bytes "${bytes} + ${s}")
endforeach()
math(EXPR mb "(${bytes} + 1048575) / 1048576")
set(text "// Made by the build from the payload: the installation's size.\n#define FRAMORY_INSTALL_MB ${mb}\n")
if(EXISTS ${SIZE_HEADER})
  file(READ ${SIZE_HEADER} old)
else()
  set(old "")
endif()
if(NOT old STREQUAL text)
  file(WRITE ${SIZE_HEADER} "${text}")
endif()
file(TOUCH ${STAGE}.stamp)
