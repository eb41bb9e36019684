#pragma once
// Helpers for the signature cross-checks with the openssl command line: DER
// for public keys, key files and signatures made with `asn1parse -genconf`.
#include <string>
#include <vector>

#include "bignum/longnumber.h"
#include "ecc/domains/ellipdomain.h"
#include "ecc/curve/ellpoint.h"

namespace sign_openssl {

// The value of big-endian bytes.
longnumber from_be_bytes(const std::string& bytes);

// Bytes of the field elements of the domain (coordinates, A and B).
size_t field_bytes(const ellipdomain& dom);

// genconf section text for the domain's parameters: the named curve for
// "p256r1", explicit parameters otherwise. Defines the section [ecparams]
// (explicit) and returns what the algorithm identifier's second item is.
std::string parameters_item(const ellipdomain& dom, std::string& extra_sections);

// Writes pub.pem for point Q in folder; false when openssl refused.
bool write_public_key(const std::string& folder, const ellipdomain& dom, const ellpoint& q);
// Writes key.pem, a fresh openssl-made private key on the domain; the public point into q.
bool make_private_key(const std::string& folder, const ellipdomain& dom, ellpoint& q);
// Writes sig.der holding (r, s).
bool write_signature(const std::string& folder, const longnumber& r, const longnumber& s);
// Reads (r, s) from a DER ECDSA signature.
bool read_signature(const std::string& der, longnumber& r, longnumber& s);

// The integer openssl signs for digest value e (already reduced mod q):
// big-endian, as many bytes as a field element; for an order of t bits below
// 8 * bytes, shifted left so that openssl's leftmost-t-bits rule gives e back.
std::string signed_integer_bytes(const ellipdomain& dom, const longnumber& e);

// e: the file's digest by hash name, read least-significant byte first as
// signing reads it, reduced mod q.
longnumber reduced_digest(const std::string& file, const std::string& hash, const ellipdomain& dom);

// openssl pkeyutl -verify over e.bin with pub.pem and sig.der in folder.
bool openssl_verifies(const std::string& folder);
// openssl pkeyutl -sign over e.bin with key.pem into sig.der; returns its bytes.
std::string openssl_sign(const std::string& folder);

} // namespace sign_openssl
