# GMP is the outside primality reference; the multiplication tests run threads.
target_link_libraries(test_ecc PRIVATE gmp)
set_tests_properties(ecc PROPERTIES LABELS threads)
