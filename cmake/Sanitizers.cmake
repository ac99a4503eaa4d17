# FRAMORY_SANITIZE=ON builds everything with AddressSanitizer,
# UndefinedBehaviorSanitizer and LeakSanitizer (LeakSanitizer comes with
# AddressSanitizer on Linux). Undefined behaviour stops the program, so that a
# test run cannot pass over it. scripts/sanitize.sh sets the run-time options.
#
# FRAMORY_FUZZ=ON (clang only) instruments everything for libFuzzer with
# AddressSanitizer and UndefinedBehaviorSanitizer; only the fuzz targets link
# the fuzzer's own main (fuzz/CMakeLists.txt).
option(FRAMORY_SANITIZE "Build with ASan, UBSan and LSan" OFF)
option(FRAMORY_FUZZ "Build the libFuzzer targets (clang only)" OFF)

if(FRAMORY_SANITIZE AND FRAMORY_FUZZ)
  message(FATAL_ERROR "FRAMORY_SANITIZE and FRAMORY_FUZZ are separate builds; choose one")
endif()

if(FRAMORY_SANITIZE)
  add_compile_options(-fsanitize=address,undefined
                      -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(FRAMORY_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "FRAMORY_FUZZ needs clang (configure with CXX=clang++ CC=clang)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined
                      -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
