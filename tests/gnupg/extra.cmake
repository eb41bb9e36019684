# The dialog tests use the same fake programs as the logic tests.
if(TARGET test_gnupg_gui)
  target_sources(test_gnupg_gui PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/gnupg/fake_programs.cpp)
endif()
