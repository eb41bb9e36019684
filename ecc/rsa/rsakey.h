#pragma once
// The RSA key object: a key that checks itself when it is built, the block
// padding and its inverse, the private and public transforms, the public-key
// export, the signature text and the hybrid file cipher. Nothing in the
// program calls this layer; it is kept working and tested.
#include "bignum/longnumber.h"

#include <cstdint>
#include <string>
#include <wx/string.h>

class rsakey {
public:
    // The placeholder object: state 0, blosiz 0, e = n = d = 0.
    rsakey();
    // A public-only key: state 1, d = 0, blosiz stored as given.
    rsakey(const wxString& id, const wxString& name, uint32_t blosiz, const longnumber& e,
           const longnumber& n);
    // A private key: blosiz 0 is replaced by check_blosiz(); the plain
    // self-test decides the state (2 passed, 0 failed).
    rsakey(const wxString& id, const wxString& name, uint32_t blosiz, const longnumber& e,
           const longnumber& n, const longnumber& d);
    // A private key from its primes: n = p*q; the Chinese-remainder self-test
    // gives state 3, failing that the plain one state 2, else 0.
    rsakey(const wxString& id, const wxString& name, uint32_t blosiz, const longnumber& e,
           const longnumber& p, const longnumber& q, const longnumber& d);
    ~rsakey();
    rsakey(const rsakey&) = delete;
    rsakey& operator=(const rsakey&) = delete;

    // Copies id and name (unless other is this key), blosiz, state, e, n, p, q, d.
    int assign(const rsakey& other);
    // m = min(bytes(n) - 1, 65,535) (unsigned: n = 0 gives 65,535); a larger
    // blosiz is mended to m with a message. Returns m.
    uint32_t check_blosiz();
    int selftest();
    int selftest_crt();
    // Writes id + ".r_exp" in the working folder; refused in state 0.
    int export_pub();

    int state = 0; // 0 unverified, 1 public only, 2 plain self-test, 3 CRT self-test
    longnumber e;
    longnumber n;
    longnumber d; // secret: locked memory, wiped
    longnumber p; // secret
    longnumber q; // secret
    longnumber aux;
    uint32_t blosiz = 0;
    wxString id;
    wxString name;
    wxString note;

    // bytes(n), the significant byte length of the modulus.
    uint32_t modulus_bytes() const;

private:
    void make_secret();
    void verify_plain();
};

// Pads M into blocks of L bytes whose last a bytes are random padding; the
// payload is M's length as a 4-byte little-endian word and M's bytes.
// Returns the number of random stretches written, -1 on refusal (M unchanged).
int prep_rsa(longnumber& m, uint32_t block_len, uint32_t pad_len);
// Removes that padding; returns the message length, 0 on refusal (M unchanged).
uint32_t clean_rsa(longnumber& m, uint32_t block_len, uint32_t pad_len);
// Pads and raises every block to d; 1 on success.
int enciph_rsa(longnumber& m, const rsakey& key);
// Raises every block to e and removes the padding; 1 on success.
int deciph_e_rsa(longnumber& m, const rsakey& key);
// "rsg: " and s in decimal; 1 on success, 0 when the file cannot be opened.
int write_rsg(const wxString& file_name, const longnumber& s);

// The hybrid cipher: writes name + "_rsa" (and leaves that name in `name`).
// A positive round count enciphers; the decipherer takes its negative.
int rsa_enciph_file(std::string& name, const rsakey& key, int rounds, int parameter, int c);
// Reads a hybrid cipher file and writes the plain file under the cipher
// name with its last three characters replaced by "p" (left in `name`).
// Both write through a new temporary file (mode 0600) renamed onto the output
// name only on success; an output name that leads to the input, or is taken
// by a link or a special file, is refused with a message.
int rsa_deciph_file(std::string& name, const rsakey& key, int rounds, int parameter, int c);
