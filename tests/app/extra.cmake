# The start scenarios read the pictures of images/ and start themselves again.
if(TARGET test_app_gui)
  target_compile_definitions(test_app_gui PRIVATE QUORVANT_IMAGES="${CMAKE_SOURCE_DIR}/images")
endif()
# The initial values include the GnuPG front-end's.
if(TARGET test_app)
  target_link_libraries(test_app PRIVATE quorvant_gnupg)
endif()
# The menu and reset tests use the session tests' secrets folder.
if(TARGET test_app)
  target_sources(test_app PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/session/session_fixture.cpp)
endif()
if(TARGET test_app_gui)
  target_compile_definitions(test_app_gui PRIVATE QUORVANT_ARTEFACTS="${CMAKE_BINARY_DIR}/tests/artefacts")
endif()
