// The sign-and-encipher dialog's choices: its hash and cipher rows, their
// presets from the settings, and the output path helpers.
#include "pkcipher/sign_encipher.h"

#include "core/translate.h"
#include "filecipher/globals.h"
#include "hashing/proof_hashes.h"
#include "session/globals.h"

const sign_encipher_hash sign_encipher_hashes[sign_encipher_hash_count] = {
    {"sha256 (32 byte)", "sha2"},
    {"sha512 (64 byte)", "sha4"},
    {"JH  (64 byte)", "JH"},
    {"skein(128 byte)", "skein"},
};

const sign_encipher_cipher sign_encipher_ciphers[sign_encipher_cipher_count] = {
    {"Tolvas_l   (1kbyte 2_pth, CBC)", "Tolvas_l"},
    {"Tolvas_lb (1kbyte 2_pth, CBC)", "Tolvas_lb"},
    {"Tolvas_lc (1kbyte 3_pth, CBC)", "Tolvas_lc"},
    {"Tolvas_ld (1kbyte 4_pth, CBC)", "Tolvas_ld"},
    {"AES         (16 byte, CBC)", "aes"},
    {"Threefish(1 kbyte, CNT)", "threefish"},
    {"G_wrb_8y   (Blsiz 4k, 2_paths)", "G_wrb_8y"},
    {"F_cnt_1c   (Blsiz 4k, 3_paths)", "F_cnt_1c"},
    {"F_cnt_1d   (Blsiz 4k, 4_paths)", "F_cnt_1d"},
    {"flightx ((Blsiz 4k,marginal sec.)", "flightx"},
    {"chimera(4k, 4 paranoiacs)", "chimera"},
};

int sign_encipher_hash_preset(int default_hash_index)
{
    // "sha256 (32 byte)" is never preset: the setting's hashes begin at
    // sha512; a setting naming a hash no signature may rest on, or none yet,
    // gives the new user's default (skein).
    return proof_default_hash_index(default_hash_index) + 1;
}

wxString sign_encipher_hash_name(int entry)
{
    if (entry < 0 || entry >= sign_encipher_hash_count)
        return "sha4";
    return sign_encipher_hashes[entry].name;
}

int sign_encipher_cipher_preset(int default_cipher_index)
{
    // The setting's order: aes, threefish, flight_x, F_cnt_lb, F_cnt_lc,
    // F_cnt_ld, Tolvas_l, Tolvas_lc, chimera.
    // Before the settings were read the index is the one the settings file is
    // first written with ("F_cnt_lc"), so the dialog never opens without a cipher.
    static const int entry_of[9] = {4, 5, 9, 6, 7, 8, 0, 2, 10};
    constexpr int written_default = 4;
    const bool set = default_cipher_index >= 0 && default_cipher_index <= 8;
    return entry_of[set ? default_cipher_index : written_default];
}

wxString sign_encipher_cipher_name(int entry)
{
    if (entry < 0 || entry >= sign_encipher_cipher_count)
        return wxString();
    return translated(sign_encipher_ciphers[entry].name);
}

namespace {

// The text after the last "/", and its name part without the extension.
void split_output(const wxString& output, wxString& folder, wxString& name)
{
    const int slash = output.Find('/', true);
    folder = slash == wxNOT_FOUND ? wxString() : output.Left(size_t(slash));
    name = slash == wxNOT_FOUND ? output : output.Mid(size_t(slash) + 1);
    const int dot = name.Find('.', true);
    if (dot > 0)
        name.Truncate(size_t(dot));
}

} // namespace

wxString output_folder_part(const wxString& output)
{
    wxString folder, name;
    split_output(output, folder, name);
    return folder;
}

wxString output_in_folder(const wxString& output, const wxString& folder)
{
    wxString old_folder, name;
    split_output(output, old_folder, name);
    return folder + "/" + name;
}
