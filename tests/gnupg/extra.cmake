# The dialog tests use the same fake programs and real-GnuPG homes as the
# logic tests. Their dialogs take the keyboard focus, which the focus checks
# of other dialog tests on the same display would see: they run alone.
if(TARGET test_gnupg_gui)
  target_sources(test_gnupg_gui PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/gnupg/fake_programs.cpp
                                        ${CMAKE_CURRENT_SOURCE_DIR}/gnupg/real_gpg.cpp)
  set_tests_properties(gnupg_gui PROPERTIES RUN_SERIAL TRUE)
endif()
