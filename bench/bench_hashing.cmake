# mbed TLS SHA-256 in memory is set beside the "sha2" file hash.
target_link_libraries(${name} PRIVATE mbedcrypto)
