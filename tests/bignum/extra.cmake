# GMP is the reference the big-integer results are checked against.
target_link_libraries(test_bignum PRIVATE gmpxx gmp)
# The random pool's tests join this executable and draw from several threads.
set_tests_properties(bignum PROPERTIES LABELS threads)
if(TARGET test_bignum_gui)
  target_link_libraries(test_bignum_gui PRIVATE gmpxx gmp)
endif()
