# The dialog tests build their secrets folders with the logic tests' fixture.
if(TARGET test_keystore_gui)
  target_sources(test_keystore_gui PRIVATE ${CMAKE_SOURCE_DIR}/tests/keystore/store_fixture.cpp)
  # The session the program hands the key dialogs' guard from.
  target_link_libraries(test_keystore_gui PRIVATE quorvant_session)
endif()
