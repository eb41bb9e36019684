# The mixing family starts worker threads: its tests also run under ThreadSanitizer.
set_tests_properties(core PROPERTIES LABELS threads)
# SHA-256 keeps the long golden outputs short.
target_link_libraries(test_core PRIVATE OpenSSL::Crypto)
