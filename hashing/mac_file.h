#pragma once
// ".mac" files: a document's hash by name, enciphered under a key by the
// at-rest transform of longnumber, stored as hex text beside the document.
//
//   "MAC: <hex, most significant byte first> \nh_algo: <hash> \nc_algo: <cipher> \n"
#include <cstdio>
#include <string>
#include <wx/string.h>

class longnumber;

// result := lonu_encipher(get_lonu_hash(document), key, cipher_name); false
// (after the refusal) for a hash that may not prove a document (proof_hashes.h).
bool make_mac(longnumber& result, const wxString& document, const longnumber& key,
              const wxString& hash_name, const wxString& cipher_name);

// The MAC file's text for document (to be written elsewhere than beside it,
// e.g. into a staging folder). False after "Error \nCould not make MAC\nAborting" (3 s).
bool mac_file_text(const longnumber& key, const wxString& document, const wxString& hash_name,
                   const wxString& cipher_name, std::string& text);

// Writes document + ".mac". The old MAC file is replaced only once the new
// one is wholly on disk; on any failure it stays as it was.
bool write_mac_file(const longnumber& key, const wxString& document, const wxString& hash_name,
                    const wxString& cipher_name);

// Reads the MAC file ("default": document + ".mac", and mac_path is set to
// it), computes the MAC and compares values. The file does not choose how it
// is checked: a file naming another hash or cipher than the caller's (the
// names the caller writes with) is refused before anything is computed.
// quiet suppresses this function's own messages.
bool check_mac_file(const longnumber& key, const wxString& document, wxString& mac_path,
                    const wxString& hash_name, const wxString& cipher_name, bool quiet);

// The three values of a MAC file as the reader takes them.
struct mac_fields {
    std::string mac;
    std::string hash_name;
    std::string cipher_name;
};
// 0 when all three were read; else 1, 2 or 3 for the value that was not.
int read_mac_fields(std::FILE* in, mac_fields& out);
