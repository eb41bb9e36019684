# GnuPG tests run real gpg programs and fake ones; keep them apart from the sanitizer-free runs.
target_sources(test_gnupg PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/gnupg/fake_programs.h)
if(TARGET test_gnupg_gui)
  target_sources(test_gnupg_gui PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/gnupg/fake_programs.cpp)
endif()
