# mbed TLS SHA-256 in memory is set beside the "sha2" file hash.
target_link_libraries(${name} PRIVATE mbedcrypto)
# OpenSSL's SHA-256 in memory beside it: the machine's own ceiling.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
target_link_libraries(${name} PRIVATE OpenSSL::Crypto)
