# develop_ln2_mt starts worker threads inside the family hashes: run these
# tests under ThreadSanitizer too.
set_tests_properties(hashing PROPERTIES LABELS threads)
