# The threaded counter modes run four keystream workers: these tests also run
# under ThreadSanitizer.
set_tests_properties(filecipher PROPERTIES LABELS threads)
