/*
 * Adds a header file and a plain file to an existing file as one counter-mode stream, and
 * deciphers such a stream from a byte offset. The public functions only fix the threaded flag; the
 * work is done by encipher_append_stream and decipher_appended_stream. Both choose a cipher
 * family, prepare its keys, deal with the IV block, set the counters from the plain IV and hand
 * the payload to run_body, in that order, since each step uses what the one before left in
 * stream_state. Enciphering ends with a commit, deciphering with the split that names the plain
 * file.
 */
#include "filecipher/formats/appended_cntmode.h"
#include "core/messages.h"
#include "core/translate.h"
#include "filecipher/formats/appended_output.h"
#include "filecipher/formats/appended_split.h"
#include "filecipher/modes/chimera.h"
#include "filecipher/modes/cntmode.h"
#include "filecipher/modes/cntmode_block.h"
#include "filecipher/modes/cntmode_workers.h"


namespace {

// The value none is the default and means that the row fits no family; both stream routines refuse
// it before any key is prepared.
enum class family { none, counter, threefish, chimera };

struct cipher_choice {
    family kind = family::none;
    // Set for the counter modes only; threefish and chimera run without it.
    unsigned number = 0;
};

// The threaded routines take the counter modes only; the plain ones also
// "threefish" and "chimera".
cipher_choice choose(const cipher_row* cipher, bool threaded, bool enciphering)
{
    cipher_choice c;
    const unsigned number = cntmode_number(cipher);
    // A nonzero number marks a counter mode. Only threaded enciphering turns 10 into 13; as both
    // give the same bytes, deciphering can stay with 10.
    if (number != 0) {
        c.kind = family::counter;
        // 13: the bytes of 10, computed in the worker itself.
        c.number = (threaded && enciphering && number == 10) ? 13 : number;
    } else if (!threaded && cipher && cipher->body == cipher_body::threefish) {
        c.kind = family::threefish;
    } else if (!threaded && cipher && cipher->body == cipher_body::chimera) {
        c.kind = family::chimera;
    }
    return c;
}

// The key material and counters of one call, wiped when it goes.
struct stream_state {
    cipher_choice choice;
    // Filled by prepare for threefish only; the chimera keyset below is likewise filled only for
    // its own family.
    threefish_file_key tf;
    chimera_keyset chimera;
    // All three families count with c1; c2 is set for chimera alone.
    stream_counter c1, c2;
};

// The counters from the plain IV.
bool set_counters(stream_state& s, const unsigned char* iv, int h)
{
    switch (s.choice.kind) {
    case family::counter:
        // The counter needs room for h bytes before the IV is copied in; the callers report a
        // failure of this function as lack of memory.
        if (!s.c1.reset(size_t(h)))
            return false;
        s.c1.set(iv, size_t(h));
        return true;
    case family::threefish:
        return threefish_counter(iv, s.c1);
    case family::chimera:
        return chimera_counters(iv, s.c1, s.c2);
    case family::none:
        break;
    }
    return false;
}

// Turns the plain IV into the block stored in the file (forward) or the stored block back into the
// plain IV (backward). The parameter e is handed through to each family's routine and must be the
// same both ways. Threefish uses its loaded key and chimera the k2 part of its keyset, so prepare
// has to run first.
bool iv_block(stream_state& s, iv_direction d, int h, const unsigned char* key, int keylen, int e,
              const unsigned char* source, unsigned char* destination)
{
    switch (s.choice.kind) {
    case family::counter:
        return cntmode_iv_block(d, h, key, keylen, e, s.choice.number, source, destination);
    case family::threefish:
        threefish_iv_block(d, e, *s.tf.get(), source, destination);
        return true;
    case family::chimera:
        return chimera_iv_block(d, e, s.chimera.k2.data(), source, destination);
    case family::none:
        break;
    }
    return false;
}

// Runs the payload through the keystream of the chosen family: full counts the whole blocks of h
// bytes, tail the bytes left after them. One function serves both directions, because a counter
// mode applies the same keystream to encipher and to decipher; only the reader and the writer
// differ. The counters in s must be set before the call.
template <class Reader, class Writer>
bool run_body(stream_state& s, Reader& in, Writer& out, uint64_t full, size_t tail, int h,
              const unsigned char* key, int keylen, int r, bool threaded, stream_progress& box)
{
    stream_result result;
    if (s.choice.kind == family::threefish) {
        threefish_blocks ks(*s.tf.get(), s.c1);
        result = stream_loop(in, out, full, tail, h, ks, box, final_block::always);
    } else if (s.choice.kind == family::chimera) {
        chimera_blocks ks(s.chimera, s.c1, s.c2);
        result = stream_loop(in, out, full, tail, h, ks, box, final_block::always);
    } else if (threaded && full >= cntmode_workers::minimum_blocks) {
        // Worker threads are used only from minimum_blocks whole blocks on; a shorter payload
        // takes the plain loop below even in a threaded call.
        cntmode_workers ks(s.c1, h, key, keylen, r, s.choice.number);
        // Without running workers there is no keystream, so the call ends before any payload is
        // read.
        if (!ks.start())
            return false;
        result = stream_loop(in, out, full, tail, h, ks, box, final_block::always);
    } else {
        cntmode_blocks ks(s.c1, h, key, keylen, r, s.choice.number);
        result = stream_loop(in, out, full, tail, h, ks, box, final_block::always);
    }
    // Receives done as well as the failures; the caller learns the outcome from the return value.
    report_stream_failure(result);
    return result == stream_result::done;
}

// h and the keys for the chosen cipher; false after its message.
bool prepare(stream_state& s, int h, int e, const unsigned char* key, int keylen)
{
    switch (s.choice.kind) {
    case family::counter:
        // h below 1 divides by zero; an odd h cannot be halved by the IV cipher.
        return h >= 1 && (e < 1 || h % 2 == 0);
    case family::threefish:
        // This cipher's block size is fixed, and h also sets the IV length and the division of the
        // payload into blocks, so no other value can be let through. Chimera is held to its own
        // size in the same way.
        if (h != threefish_block) {
            throwmsg(translated("blocklength error  in threefish call"), 10);
            return false;
        }
        return threefish_file_key_load(key, keylen, s.tf);
    case family::chimera: {
        if (h != chimera_block) {
            throwmsg(translated("blocklength error  in chimera call"), 10);
            return false;
        }
        // Receives a reason code from chimera_keys; of the failures, only code 2 gets a message
        // here.
        int failed = 0;
        if (!chimera_keys(key, keylen, s.chimera, &failed)) {
            if (failed == 2)
                newsbox(translated(" failed malloc in enc tolvafish(3)"));
            return false;
        }
        return true;
    }
    case family::none:
        break;
    }
    return false;
}

// Writes the IV block first and the enciphered payload after it, the order in which
// decipher_appended_stream reads them back. The body joins the existing file only with the commit
// at the end.
bool encipher_append_stream(const wxString& cipher_path, const wxString& header_path,
                            const wxString& plain_path, const unsigned char* key, int keylen, int r, int h,
                            int e, const cipher_row* cipher, bool progress, bool threaded)
{
    append_output out;
    joined_input in;
    if (!open_append_streams(cipher_path, header_path, plain_path, out, in))
        return false;
    stream_state s;
    s.choice = choose(cipher, threaded, true);
    if (s.choice.kind == family::none) {
        newsbox(translated("Error! \nunknown primary algo in countermode enciphering"));
        return false;
    }
    // Has to come before the division below, because for the counter modes this is the check that
    // rules out h = 0.
    if (!prepare(s, h, e, key, keylen))
        return false;
    const size_t hb = size_t(h);
    const uint64_t length = in.length();
    // With h = 64, a payload of 1000 bytes makes 15 whole blocks (960 bytes) and a tail of 40.
    const uint64_t full = length / hb;
    stream_progress box(true, progress, full);

    secure_bytes iv;
    // After this call iv holds the plain IV for the counters, while the lambda has made the
    // enciphered block that goes into the file.
    if (!write_iv_block(out, iv, hb, [&](const unsigned char* plain, unsigned char* block) {
            return iv_block(s, iv_direction::forward, h, key, keylen, e, plain, block);
        }))
        return false;
    if (!set_counters(s, iv.data(), h)) {
        report_stream_failure(stream_result::no_memory);
        return false;
    }
    // The counters have taken what they need, so the plain IV does not stay in memory while the
    // payload runs through.
    iv.wipe();
    if (!run_body(s, in, out, full, size_t(length % hb), h, key, keylen, r, threaded, box))
        return false;
    if (!out.commit()) {
        report_stream_failure(stream_result::write_failed);
        return false;
    }
    return true;
}

// Undoes encipher_append_stream: offset is where the stored IV block begins, and the payload
// follows it directly. The deciphered bytes go into an appended_split, which separates the header
// from the plain file as they arrive, so no intermediate payload file is needed.
bool decipher_appended_stream(uint32_t offset, const wxString& cipher_path, wxString& output_name,
                              const unsigned char* key, int keylen, int r, int h, int e,
                              const cipher_row* cipher, bool progress, bool threaded, bool keep_unnamed)
{
    if (h < 1)
        return false;
    if (!regular_file_exists(cipher_path)) {
        throwmsg(translated("Cipherfile does not exist!!\nAborting."), 2);
        return false;
    }
    stream_input in;
    if (!in.open(cipher_path)) {
        throwmsg(translated("couldn't open cipherfile\naborting"), 5);
        return false;
    }
    stream_state s;
    s.choice = choose(cipher, threaded, false);
    if (s.choice.kind == family::none) {
        newsbox(translated("unknown algorithm! \n aborting (2)"));
        return false;
    }
    if (!prepare(s, h, e, key, keylen))
        return false;
    // Opened only once the cipher and the keys are accepted, so a refusal up to this point happens
    // before there is any output.
    appended_split split(cipher_path, threaded, keep_unnamed);
    if (!split.open())
        return false;
    const size_t hb = size_t(h);
    // Divides what follows the offset into whole blocks and a tail; run_body and the progress box
    // both use these numbers.
    const body_extent extent = body_extent_of(in.length(), offset, hb);
    stream_progress box(false, progress, extent.full);

    secure_bytes iv(hb), block(hb);
    if (iv.size() != hb || block.size() != hb) {
        report_stream_failure(stream_result::no_memory);
        return false;
    }
    // Also leaves the input at the first payload byte: run_body is given no offset and simply
    // reads on from there.
    if (!read_iv_block(in, offset, extent, block.data(), hb)) {
        throwmsg(translated("Error, couldn't get IV"), 5);
        return false;
    }
    // The stored block is enciphered, so it goes through the backward direction before the
    // counters can start from it.
    if (!iv_block(s, iv_direction::backward, h, key, keylen, e, block.data(), iv.data()))
        return false;
    if (!set_counters(s, iv.data(), h)) {
        report_stream_failure(stream_result::no_memory);
        return false;
    }
    iv.wipe();
    // The extent was computed from the length at opening, so the reader must deliver exactly that
    // many bytes.
    exact_reader reader{in};
    if (!run_body(s, reader, split, extent.full, extent.tail, h, key, keylen, r, threaded, box))
        return false;
    // The plain file gets its name only after the whole payload has passed through; output_name
    // receives the path.
    return split.finish(output_name);
}

} // namespace

// With the threaded flag set, choose accepts counter modes only, so threefish and chimera rows are
// refused here.
bool encipher_append_cntmode_mt(const wxString& cipher_path, const wxString& header_path,
                                const wxString& plain_path, const unsigned char* key, int keylen, int r,
                                int h, int e, const cipher_row* cipher, bool progress)
{
    return encipher_append_stream(cipher_path, header_path, plain_path, key, keylen, r, h, e, cipher,
                                  progress, true);
}

bool encipher_append_cntmode(const wxString& cipher_path, const wxString& header_path,
                             const wxString& plain_path, const unsigned char* key, int keylen, int r, int h,
                             int e, const cipher_row* cipher, bool progress)
{
    return encipher_append_stream(cipher_path, header_path, plain_path, key, keylen, r, h, e, cipher,
                                  progress, false);
}

// The threaded flag affects speed, not format: a stream written by either form for the same
// counter mode can be read by this one.
bool decipher_appended_cntmode_mt(uint32_t offset, const wxString& cipher_path, wxString& output_name,
                                  const unsigned char* key, int keylen, int r, int h, int e,
                                  const cipher_row* cipher, bool progress, bool keep_unnamed)
{
    return decipher_appended_stream(offset, cipher_path, output_name, key, keylen, r, h, e, cipher,
                                    progress, true, keep_unnamed);
}

bool decipher_appended_cntmode(uint32_t offset, const wxString& cipher_path, wxString& output_name,
                               const unsigned char* key, int keylen, int r, int h, int e,
                               const cipher_row* cipher, bool progress, bool keep_unnamed)
{
    return decipher_appended_stream(offset, cipher_path, output_name, key, keylen, r, h, e, cipher,
                                    progress, false, keep_unnamed);
}

// The name forms: the name is looked up once here.

bool encipher_append_cntmode_mt(const wxString& cipher_path, const wxString& header_path,
                                const wxString& plain_path, const unsigned char* key, int keylen, int r, int h,
                                int e, const wxString& cipher_name, bool progress)
{
    // A row that fits no family is refused in encipher_append_stream, after the files have been
    // opened.
    return encipher_append_cntmode_mt(cipher_path, header_path, plain_path, key, keylen, r, h, e,
                                      find_cipher(cipher_name), progress);
}

bool encipher_append_cntmode(const wxString& cipher_path, const wxString& header_path, const wxString& plain_path,
                             const unsigned char* key, int keylen, int r, int h, int e,
                             const wxString& cipher_name, bool progress)
{
    return encipher_append_cntmode(cipher_path, header_path, plain_path, key, keylen, r, h, e,
                                   find_cipher(cipher_name), progress);
}

bool decipher_appended_cntmode_mt(uint32_t offset, const wxString& cipher_path, wxString& output_name,
                                  const unsigned char* key, int keylen, int r, int h, int e,
                                  const wxString& cipher_name, bool progress, bool keep_unnamed)
{
    return decipher_appended_cntmode_mt(offset, cipher_path, output_name, key, keylen, r, h, e,
                                        find_cipher(cipher_name), progress, keep_unnamed);
}

bool decipher_appended_cntmode(uint32_t offset, const wxString& cipher_path, wxString& output_name,
                               const unsigned char* key, int keylen, int r, int h, int e,
                               const wxString& cipher_name, bool progress, bool keep_unnamed)
{
    return decipher_appended_cntmode(offset, cipher_path, output_name, key, keylen, r, h, e,
                                     find_cipher(cipher_name), progress, keep_unnamed);
}
