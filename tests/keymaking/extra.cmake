# The domain editor's tests reuse the curve tests' domains and comparisons;
# the soundness test and the maintainer's signature multiply on worker threads.
target_sources(test_keymaking PRIVATE ${CMAKE_SOURCE_DIR}/tests/ecc/domfile_util.cpp
                                      ${CMAKE_SOURCE_DIR}/tests/ecc/ecc_test_util.cpp)
if(TARGET test_keymaking_gui)
  target_sources(test_keymaking_gui PRIVATE ${CMAKE_SOURCE_DIR}/tests/ecc/domfile_util.cpp
                                            ${CMAKE_SOURCE_DIR}/tests/ecc/ecc_test_util.cpp)
endif()
set_tests_properties(keymaking PROPERTIES LABELS threads)
# The key-making tests build their secrets folders with the key store's fixture.
target_sources(test_keymaking PRIVATE ${CMAKE_SOURCE_DIR}/tests/keystore/store_fixture.cpp)
if(TARGET test_keymaking_gui)
  target_sources(test_keymaking_gui PRIVATE ${CMAKE_SOURCE_DIR}/tests/keystore/store_fixture.cpp)
endif()
