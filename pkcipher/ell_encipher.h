#pragma once
// Enciphering one file for the holder of an elliptic-curve public key: the
// work behind "Do Encipher" of elliptic_encipher, as a plain function of the
// dialog's fields. Layout of what it writes: pkcipher/cipher_formats.h.
//
// Everything that can refuse the run does so before a file is made: the
// session guard, the input (a regular file, made absolute), the cipher, an
// output that is the input, the domain, the recipient point (it must parse
// and pass ell_pubkey::accept's tests), the header fields (one token each,
// free of "X:", within the readers' widths), the question before a file
// of the output's name is replaced (cipher_output_for in
// pkcipher/encipher_steps.h, may_write_cipher in
// filecipher/formats/header_files.h), the cap question and a header too long to cap. The cipher file is then written to a unique temporary
// beside the output (O_EXCL, 0600) and renamed onto the output name only when
// complete; every failure removes it, and an existing file of that name stays
// as it was. The metainfo block goes through a unique temporary beside the
// input, removed on every way out.
#include <functional>
#include <wx/string.h>

class wxWindow;
class ell_pubkey;
class ellipdomain;
class longnumber;

// The cipher name of an entry of the dialog's cipher choice (0 "Tolvas_l" to
// 9 "chimera"); empty for any other index.
wxString encipher_cipher_name(int index);
constexpr int encipher_cipher_count = 10;

// What "Do Encipher" takes from the dialog.
struct encipher_request {
    wxString plain_path;  // file_field
    wxString output_path; // output_field
    int cipher_index = -1;
    wxString domain_name; // domain_field
    wxString ax, ay;      // ax_field, ay_field (hex)
    bool nada_cap = false;
    const ell_pubkey* recipient = nullptr; // recipient_key: its ID; its point keys an "intrinsic" cap
    wxWindow* parent = nullptr;            // for the cap question
};

enum class encipher_result {
    done,
    not_armed,      // the guard failed: the dialog is to close
    no_file,        // "file to encipher does not exist!\nDo Nothing."
    no_cipher,      // "No algorithm specified! \nAborting."
    is_input,       // the output would be the input file
    unknown_domain, // "Adressee's Key Domain is not known 8-O ..."
    bad_point,      // "Public key is incompatible with current domain ..."
    bad_header,     // a key ID or domain name the readers cannot read back
    declined,       // a file of the output's name was not to be replaced
    cap_aborted,    // "Aborted, do nothing!"
    cap_failed,     // the cap key or its keystream could not be made
    not_written,    // the body encipherment or the file itself failed
};

// One run, with its messages. plain_path (made absolute) and recipient_domain
// are left as the run set them, as the dialog keeps them.
encipher_result elliptic_encipher_file(const encipher_request& request, wxString& plain_path,
                                       ellipdomain& recipient_domain);

// A test's fixed ephemeral scalar: called with k and q in place of the random
// draw below q. nullptr restores the draw.
using ephemeral_scalar_hook = std::function<void(longnumber& k, const longnumber& q)>;
void set_ephemeral_scalar_hook(ephemeral_scalar_hook hook);

// The six-byte run tag as lower-case hex (twelve digits, fewer when leading
// bytes are zero): the proposed cipher-file names and the metainfo file's.
wxString run_tag();
