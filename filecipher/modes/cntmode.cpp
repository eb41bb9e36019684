/*
 * Runs the counter-mode ciphers over whole files and passes Threefish and chimera rows to their
 * own code. The public functions choose the path limit, the output name and whether worker threads
 * may make the keystream. encipher_cnt and decipher_cnt then do the work in a fixed order: open
 * the input, find the row, open the staged output, settle the IV block, run the body, commit. Both
 * directions share run_cnt_body, since XOR with the same keystream undoes itself. The plain IV
 * seeds the counter, so it has to be known before the first data block.
 */
#include "filecipher/modes/cntmode.h"
#include "core/messages.h"
#include "core/translate.h"
#include "filecipher/modes/chimera.h"
#include "filecipher/modes/cntmode_workers.h"
#include "filecipher/modes/threefish_file.h"

namespace {

// The row of a counter-mode cipher; null for any other.
const cipher_row* find_cnt(const cipher_row* cipher)
{
    return cipher && cipher->stream_number != 0 ? cipher : nullptr;
}

constexpr long threaded_path_limit = 598;
constexpr long plain_path_limit = 398;

// h below 1 would divide by zero; an odd h cannot be halved by the IV cipher,
// which would leave the IV block's last byte unwritten.
bool block_length_fits(int h, int e)
{
    // h = 3 passes with e = 0 but not with e = 1; h = 4 passes with both.
    return h >= 1 && (e < 1 || h % 2 == 0);
}

// The data of a counter-mode body, from the current read position on.
bool run_cnt_body(stream_input& in, staged_output& out, stream_counter& counter, uint64_t full,
                  size_t tail, int h, const unsigned char* key, int keylen, int r, unsigned number,
                  bool threaded, stream_progress& progress)
{
    stream_result result;
    // Only full blocks count here, so a short file runs on the calling thread even when threads
    // were asked for. Both sources make the same bytes, so the file need not record the choice.
    if (threaded && full >= cntmode_workers::minimum_blocks) {
        cntmode_workers workers(counter, h, key, keylen, r, number);
        if (!workers.start())
            return false;
        result = stream_body(in, out, full, tail, h, workers, progress);
    } else {
        cntmode_blocks single(counter, h, key, keylen, r, number);
        result = stream_body(in, out, full, tail, h, single, progress);
    }
    report_stream_failure(result);
    return result == stream_result::done;
}

// A null outpath puts the output at path plus the row's suffix. Each return before the last line
// leaves the staged output uncommitted.
bool encipher_cnt(const wxString& path, const unsigned char* key, int keylen, int r, int h, int e,
                  const cipher_row* cipher, bool progress, bool threaded,
                  const wxString* outpath = nullptr, uint64_t lead = 0,
                  file_growth* growth = nullptr)
{
    if (!block_length_fits(h, e))
        return false;
    stream_input in;
    if (open_stream_input(path, threaded ? threaded_path_limit : plain_path_limit, in,
                          "File does not exist!!\nAborting.") != input_check::ok)
        return false;
    // The row has to be settled before the output can be named: entry->suffix below relies on it
    // being non-null.
    const cipher_row* entry = find_cnt(cipher);
    if (!entry) {
        newsbox(translated("unknown algorithm! \n aborting (0)"));
        return false;
    }
    staged_output out;
    if (!out.open(outpath ? *outpath : path + translated(entry->suffix), path, lead, growth))
        return false;
    const size_t hb = size_t(h);
    const uint64_t length = in.length();
    // With h = 64 a file of 200 bytes gives 3 full blocks and a tail of 8.
    const uint64_t full = length / hb;
    stream_progress box(true, progress, full);

    stream_counter counter;
    if (!counter.reset(hb)) {
        report_stream_failure(stream_result::no_memory);
        return false;
    }
    secure_bytes iv;
    // The lambda turns the plain IV into the stored block; iv keeps the plain one, which the
    // counter needs next.
    if (!write_iv_block(out, iv, hb, [&](const unsigned char* plain, unsigned char* block) {
            return cntmode_iv_block(iv_direction::forward, h, key, keylen, e, entry->stream_number, plain, block);
        }))
        return false;
    // The counter starts at the IV itself, not one past it as in chimera_counters. Both directions
    // must agree on this, or the data would come out wrong from the first block on.
    counter.set(iv.data(), hb);
    if (!run_cnt_body(in, out, counter, full, size_t(length % hb), h, key, keylen, r, entry->stream_number,
                      threaded, box))
        return false;
    return commit_stream_output(out);
}

// given takes the caller's path. checked and plain derive it from the ending of the input and
// differ when that ending is unknown: checked appends a dot, plain cuts three characters.
enum class naming { given, checked, plain };

bool decipher_cnt(uint32_t offset, const wxString& path, const wxString& given_out,
                  const unsigned char* key, int keylen, int r, int h, int e, const cipher_row* cipher,
                  bool progress, bool threaded, naming names, long limit)
{
    // Only the lower bound can be tested yet: whether an odd h matters depends on the row, which
    // is found further down.
    if (h < 1)
        return false;
    stream_input in;
    if (open_stream_input(path, limit, in, "Cipherfile does not exist!!\nAborting.") != input_check::ok)
        return false;
    wxString outpath = given_out;
    if (names == naming::checked)
        outpath = cntmode_checked_output(path);
    else if (names == naming::plain)
        outpath = cntmode_plain_output(path);
    const cipher_row* entry = find_cnt(cipher);
    // Threefish has no stream number, so entry is null for it; this flag lets it through, but only
    // when no worker threads were asked for.
    const bool threefish = !threaded && cipher && cipher->body == cipher_body::threefish;
    if (!entry && !threefish) {
        newsbox(translated("unknown algorithm! \n aborting (2)"));
        return false;
    }
    // Skipped for Threefish, which has its own length test below.
    if (entry && !block_length_fits(h, e))
        return false;
    staged_output out;
    if (!out.open(outpath, path))
        return false;
    const size_t hb = size_t(h);
    const body_extent extent = body_extent_of(in.length(), offset, hb);
    const uint64_t full = extent.full;
    const size_t tail = extent.tail;
    stream_progress box(false, progress, full);

    secure_bytes iv(hb), block(hb);
    if (iv.size() != hb || block.size() != hb) {
        report_stream_failure(stream_result::no_memory);
        return false;
    }
    // Also leaves the input at the first data byte, where the body run goes on reading.
    if (!read_iv_block(in, offset, extent, block.data(), hb)) {
        throwmsg(translated("Error, couldn't get IV"), 5);
        return false;
    }
    if (threefish) {
        if (h != threefish_block) {
            throwmsg(translated("blocklength error  in threefish call"), 10);
            return false;
        }
        // Gets the stored block as read, with e and the key, instead of an IV recovered here.
        if (!threefish_body_decipher(in, out, block.data(), e, key, keylen, full, tail, box))
            return false;
        return commit_stream_output(out);
    }
    // Must get the same key, e and number as the enciphering call. A wrong key is not noticed
    // here: it yields a wrong IV and so wrong output.
    if (!cntmode_iv_block(iv_direction::backward, h, key, keylen, e, entry->stream_number, block.data(), iv.data()))
        return false;
    stream_counter counter;
    if (!counter.reset(hb)) {
        report_stream_failure(stream_result::no_memory);
        return false;
    }
    counter.set(iv.data(), hb);
    if (!run_cnt_body(in, out, counter, full, tail, h, key, keylen, r, entry->stream_number, threaded, box))
        return false;
    return commit_stream_output(out);
}

} // namespace

unsigned cntmode_number(const cipher_row* cipher)
{
    const cipher_row* e = find_cnt(cipher);
    return e ? e->stream_number : 0;
}

wxString cntmode_suffix(const cipher_row* cipher)
{
    const cipher_row* e = find_cnt(cipher);
    return e ? translated(e->suffix) : wxString();
}

bool encipher_file_cntmode_mt(const wxString& path, const unsigned char* key, int keylen, int r, int h,
                              int e, const cipher_row* cipher, bool progress)
{
    return encipher_cnt(path, key, keylen, r, h, e, cipher, progress, true);
}

bool encipher_file_cntmode(const wxString& path, const unsigned char* key, int keylen, int r, int h, int e,
                           const cipher_row* cipher, bool progress)
{
    // "F_cnt_1c" (9) and "F_cnt_1d" (10) take the threaded encipherer's longer
    // paths here; "G_wrb_8y" keeps the single one's limit.
    if (cipher && (cipher->stream_number == 9 || cipher->stream_number == 10))
        return encipher_file_cntmode_mt(path, key, keylen, r, h, e, cipher, progress);
    // This row and the chimera row have bodies of their own; encipher_cnt would refuse them, as
    // find_cnt gives null for both.
    if (cipher && cipher->body == cipher_body::threefish)
        return threefish_encipher_file(path, key, keylen, r, h, e, cipher, progress);
    if (cipher && cipher->body == cipher_body::chimera)
        return encipher_tolvafishfish(path, key, keylen, r, h, e, cipher, progress);
    // A null row ends up here too and is refused inside with the "unknown algorithm" message.
    return encipher_cnt(path, key, keylen, r, h, e, cipher, progress, false);
}

bool encipher_file_cntmode_to(const wxString& path, const wxString& outpath, const unsigned char* key,
                              int keylen, int r, int h, int e, const cipher_row* cipher, bool progress,
                              uint64_t lead, file_growth* growth)
{
    if (cipher && cipher->body == cipher_body::threefish)
        return threefish_encipher_file_to(path, outpath, key, keylen, r, h, e, cipher, progress, lead, growth);
    if (cipher && cipher->body == cipher_body::chimera)
        return encipher_tolvafishfish_to(path, outpath, key, keylen, r, h, e, cipher, progress, lead, growth);
    // Only counter_single rows stay on the calling thread, so "G_wrb_8y" may use workers and the
    // 598-byte path limit here, where the form without outpath holds it to 398.
    const bool threaded = !cipher || cipher->body != cipher_body::counter_single;
    return encipher_cnt(path, key, keylen, r, h, e, cipher, progress, threaded, &outpath, lead, growth);
}

bool decipher_file_cntmode_mt(uint32_t offset, const wxString& path, const wxString& outpath,
                              const unsigned char* key, int keylen, int r, int h, int e,
                              const cipher_row* cipher, bool progress)
{
    // Passing true also shuts out Threefish rows, which decipher_cnt accepts only unthreaded.
    return decipher_cnt(offset, path, outpath, key, keylen, r, h, e, cipher, progress, true,
                        naming::given, threaded_path_limit);
}

bool decipher_file_cntmode_checked(uint32_t offset, const wxString& path, const unsigned char* key,
                                   int keylen, int r, int h, int e, const cipher_row* cipher,
                                   bool progress)
{
    // A negative length is refused along with one above 598, with no message from here.
    const long len = narrow_path_length(path);
    if (len < 0 || len > threaded_path_limit)
        return false;
    // Tested ahead of the name, so that a missing file does not first bring up the message about a
    // weird extension.
    if (!regular_file_exists(path)) {
        throwmsg(translated("Cipherfile does not exist!!\nAborting."), 2);
        return false;
    }
    return decipher_file_cntmode_mt(offset, path, cntmode_checked_output(path), key, keylen, r, h, e,
                                    cipher, progress);
}

bool decipher_file_cntmode(uint32_t offset, const wxString& path, const unsigned char* key, int keylen,
                           int r, int h, int e, const cipher_row* cipher, bool progress)
{
    // The empty path is dropped: naming::plain replaces it with the derived name.
    return decipher_cnt(offset, path, wxString(), key, keylen, r, h, e, cipher, progress, false,
                        naming::plain, plain_path_limit);
}

bool decipher_file_cntmode_to(uint32_t offset, const wxString& path, const wxString& outpath,
                              const unsigned char* key, int keylen, int r, int h, int e,
                              const cipher_row* cipher, bool progress)
{
    return decipher_cnt(offset, path, outpath, key, keylen, r, h, e, cipher, progress, false,
                        naming::given, plain_path_limit);
}

wxString cntmode_checked_output(const wxString& path)
{
    // The first match ends the search, so one ending goes at a time: "a_1c_1d" becomes "a_1c".
    // "_tf" and "_ff" are not in this list and fall through to the added dot.
    for (const char* s : {"_1c", "_1d", "_1b", "_fl", "_fx"})
        if (path_ends_with(path, s))
            return cut_path(path, 3);
    if (path_ends_with(path, ".ciph") || path_ends_with(path, "_ciph"))
        return cut_path(path, 5);
    throwmsg(translated("weird cipher extension!\n"), 2);
    // Returned uncut, the name would equal the input path; with the dot, "a.txt" becomes "a.txt.".
    return path + ".";
}

wxString cntmode_plain_output(const wxString& path)
{
    for (const char* s : {"_1c", "_1d", "_1b", "_tf", "_fl", "_fx", "_ff"})
        if (path_ends_with(path, s))
            return cut_path(path, 3);
    if (path_ends_with(path, ".ciph") || path_ends_with(path, "_ciph"))
        return cut_path(path, 5);
    throwmsg(translated("Warning!\nno reasonable file extension found\n cutting off last 3 chars in decipher"), 3);
    // The cut happens whatever the characters are: "notes.txt" becomes "notes.".
    return cut_path(path, 3);
}

// The name forms: the name is looked up once here.

unsigned cntmode_number(const wxString& cipher_name)
{
    return cntmode_number(find_cipher(cipher_name));
}

wxString cntmode_suffix(const wxString& cipher_name)
{
    return cntmode_suffix(find_cipher(cipher_name));
}

bool encipher_file_cntmode_mt(const wxString& path, const unsigned char* key, int keylen, int r, int h, int e,
                              const wxString& cipher_name, bool progress)
{
    return encipher_file_cntmode_mt(path, key, keylen, r, h, e, find_cipher(cipher_name), progress);
}

bool encipher_file_cntmode(const wxString& path, const unsigned char* key, int keylen, int r, int h, int e,
                           const wxString& cipher_name, bool progress)
{
    return encipher_file_cntmode(path, key, keylen, r, h, e, find_cipher(cipher_name), progress);
}

bool encipher_file_cntmode_to(const wxString& path, const wxString& outpath, const unsigned char* key, int keylen,
                              int r, int h, int e, const wxString& cipher_name, bool progress, uint64_t lead,
                              file_growth* growth)
{
    // lead and growth go through untouched; their defaults stand in the header, so callers may
    // leave them off.
    return encipher_file_cntmode_to(path, outpath, key, keylen, r, h, e, find_cipher(cipher_name), progress, lead,
                                    growth);
}

bool decipher_file_cntmode_mt(uint32_t offset, const wxString& path, const wxString& outpath,
                              const unsigned char* key, int keylen, int r, int h, int e,
                              const wxString& cipher_name, bool progress)
{
    return decipher_file_cntmode_mt(offset, path, outpath, key, keylen, r, h, e, find_cipher(cipher_name),
                                    progress);
}

bool decipher_file_cntmode_checked(uint32_t offset, const wxString& path, const unsigned char* key, int keylen,
                                   int r, int h, int e, const wxString& cipher_name, bool progress)
{
    return decipher_file_cntmode_checked(offset, path, key, keylen, r, h, e, find_cipher(cipher_name), progress);
}

bool decipher_file_cntmode(uint32_t offset, const wxString& path, const unsigned char* key, int keylen, int r,
                           int h, int e, const wxString& cipher_name, bool progress)
{
    return decipher_file_cntmode(offset, path, key, keylen, r, h, e, find_cipher(cipher_name), progress);
}

bool decipher_file_cntmode_to(uint32_t offset, const wxString& path, const wxString& outpath,
                              const unsigned char* key, int keylen, int r, int h, int e,
                              const wxString& cipher_name, bool progress)
{
    // The cipher name picks only the algorithm; the output goes to outpath whatever the ending of
    // path is.
    return decipher_file_cntmode_to(offset, path, outpath, key, keylen, r, h, e, find_cipher(cipher_name),
                                    progress);
}
