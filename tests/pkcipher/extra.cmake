# The openssl reference helpers of the ecc tests, the recipient's side of the
# round trips, and the key store of a logged-in session from the key-store
# tests (the decipher tests load keys from it). The scalar multiplications
# and counter-mode bodies run threads.
target_sources(test_pkcipher PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/ecc/ecc_test_util.cpp
                                     ${CMAKE_CURRENT_SOURCE_DIR}/keystore/store_fixture.cpp)
set_tests_properties(pkcipher PROPERTIES LABELS threads)
if(TARGET test_pkcipher_gui)
  target_sources(test_pkcipher_gui PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/pkcipher/pk_test_util.cpp
                                           ${CMAKE_CURRENT_SOURCE_DIR}/keystore/store_fixture.cpp)
endif()
