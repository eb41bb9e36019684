# The openssl reference helpers of the ecc tests and the recipient's side of
# the round trips. The scalar multiplications and counter-mode bodies run threads.
target_sources(test_pkcipher PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/ecc/ecc_test_util.cpp)
set_tests_properties(pkcipher PROPERTIES LABELS threads)
if(TARGET test_pkcipher_gui)
  target_sources(test_pkcipher_gui PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/pkcipher/pk_test_util.cpp)
endif()
