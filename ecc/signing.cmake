# Signing and verification hash files by name (hashing/).
target_link_libraries(quorvant_ecc PUBLIC quorvant_hashing)
