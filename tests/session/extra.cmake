# The maintainer-signature tests sign with openssl through the curve tests' helpers.
target_sources(test_session PRIVATE ${CMAKE_SOURCE_DIR}/tests/ecc/sign_openssl.cpp
                                    ${CMAKE_SOURCE_DIR}/tests/ecc/ecc_test_util.cpp)
# Verification runs its second product on a worker thread.
set_tests_properties(session PROPERTIES LABELS threads)
# The dialog tests build their secrets folders with the logic tests' fixture.
target_sources(test_session_gui PRIVATE ${CMAKE_SOURCE_DIR}/tests/session/session_fixture.cpp)
# The remembered-key tests store their keys with the key-store tests' fixture.
target_sources(test_session PRIVATE ${CMAKE_SOURCE_DIR}/tests/keystore/store_fixture.cpp)
