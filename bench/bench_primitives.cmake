# OpenSSL's SHA-512 is the reference the primitives are measured beside.
target_link_libraries(${name} PRIVATE OpenSSL::Crypto)
