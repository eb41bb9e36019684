# OpenSSL's SHA-512 is set beside the mixing family on the same blocks.
target_link_libraries(bench_mixing PRIVATE OpenSSL::Crypto)
