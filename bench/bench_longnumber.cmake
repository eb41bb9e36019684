# GMP runs beside longnumber in the same binary as the speed reference.
target_link_libraries(bench_longnumber PRIVATE gmpxx gmp)
