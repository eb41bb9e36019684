# The start scenarios read the pictures of images/ and start themselves again.
if(TARGET test_app_gui)
  target_compile_definitions(test_app_gui PRIVATE QUORVANT_IMAGES="${CMAKE_SOURCE_DIR}/images")
endif()
