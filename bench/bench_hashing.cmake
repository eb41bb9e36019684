# OpenSSL's SHA-256 in memory beside the file hashes: the machine's own ceiling.
target_link_libraries(${name} PRIVATE OpenSSL::Crypto)
