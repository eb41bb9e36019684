# OpenSSL's brainpoolP256r1 ECDH is the peer the scalar multiplication is measured against.
find_package(OpenSSL REQUIRED)
target_link_libraries(bench_ecc PRIVATE OpenSSL::Crypto)
