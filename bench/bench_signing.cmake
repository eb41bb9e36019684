# OpenSSL's libcrypto: the brainpoolP256r1 ECDSA peer of the signing benchmark.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
target_link_libraries(bench_signing PRIVATE OpenSSL::Crypto)
