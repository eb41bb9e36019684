# The openssl cross-check helpers of the ecc tests; the precalculation runs threads.
target_sources(test_signing PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/ecc/sign_openssl.cpp
                                    ${CMAKE_CURRENT_SOURCE_DIR}/ecc/ecc_test_util.cpp)
set_tests_properties(signing PROPERTIES LABELS threads)
# The key lists of a logged-in session, from the key-store tests.
target_sources(test_signing PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/keystore/store_fixture.cpp)
