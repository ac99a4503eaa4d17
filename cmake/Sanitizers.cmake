# FRAMORY_SANITIZE=ON builds everything with AddressSanitizer,
# UndefinedBehaviorSanitizer and LeakSanitizer.
option(FRAMORY_SANITIZE "Build with ASan, UBSan and LSan" OFF)
if(FRAMORY_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
