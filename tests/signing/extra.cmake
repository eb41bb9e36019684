# The openssl cross-check helpers of the ecc tests; the precalculation runs threads.
target_sources(test_signing PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/ecc/sign_openssl.cpp
                                    ${CMAKE_CURRENT_SOURCE_DIR}/ecc/ecc_test_util.cpp
                                    ${CMAKE_CURRENT_SOURCE_DIR}/ecc/sign_test_util.cpp)
set_tests_properties(signing PROPERTIES LABELS threads)
# The key lists of a logged-in session, from the key-store tests.
target_sources(test_signing PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/keystore/store_fixture.cpp)
# The sign-and-encipher compound, split and proved like any signature.
target_link_libraries(test_signing PRIVATE quorvant_pkcipher)
# The dialog tests open on keys stored in a secrets folder of the same fixture.
if(TARGET test_signing_gui)
  target_sources(test_signing_gui PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/keystore/store_fixture.cpp)
endif()
