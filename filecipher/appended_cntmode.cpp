/*
 * Enciphers a header file and a plain file as one stream onto the end of an existing cipher file,
 * and deciphers such an appended part again. The public functions only fix direction and
 * threading; encipher_append_stream and decipher_appended_stream do the work. Both choose the
 * cipher, load its keys, pass the IV through iv_block, load the counters from the plain IV and let
 * run_body XOR the data with keystream. The order matters: prepare must accept h and the keys
 * before the IV is handled, and the counters must be set before keystream is made. stream_state
 * carries choice, keys and counters through these steps.
 */
#include "filecipher/appended_cntmode.h"
#include "core/messages.h"
#include "core/translate.h"
#include "filecipher/appended_output.h"
#include "filecipher/appended_split.h"
#include "filecipher/chimera.h"
#include "filecipher/cntmode.h"
#include "filecipher/cntmode_workers.h"
#include "filecipher/stream_engine.h"
#include "filecipher/threefish_file.h"
#include "hashing/file_stream.h"

#include <memory>
#include <utility>

namespace {

// none marks a name that choose did not accept; both stream functions stop on it before any key is
// loaded.
enum class family { none, counter, threefish, chimera };

struct cipher_choice {
    family kind = family::none;
    // Set for the counter family only; the other families leave it 0.
    unsigned number = 0;
};

// The threaded routines take the counter modes only; the plain ones also
// "threefish" and "chimera".
cipher_choice choose(const wxString& name, bool threaded, bool enciphering)
{
    cipher_choice c;
    const unsigned number = cntmode_number(name);
    if (number != 0) {
        // Number 10 stays 10 when deciphering or without threads; only threaded enciphering swaps
        // it.
        c.kind = family::counter;
        // 13: the bytes of 10, computed in the worker itself.
        c.number = (threaded && enciphering && number == 10) ? 13 : number;
    } else if (!threaded && name == translated("threefish")) {
        c.kind = family::threefish;
    } else if (!threaded && name == translated("chimera")) {
        c.kind = family::chimera;
    }
    // With threaded set, "threefish" and "chimera" come out as none, so the _mt calls refuse them.
    return c;
}

// Groups of four workers only pay from five full blocks on (n = 4 starts none).
constexpr uint64_t threaded_minimum = 5;

// Thin adapters that run the whole-file ciphers' keystream engines block by block.
class counter_blocks : public keystream_sync {
public:
    // Keeps a reference to the counter and the bare key pointer, so both must outlive this object.
    counter_blocks(stream_counter& c, int h, const unsigned char* key, int keylen, int r, unsigned number)
        : c_(c), h_(h), key_(key), keylen_(keylen), r_(r), number_(number)
    {
    }

protected:
    // Goes on from wherever c_ stands, so successive calls give one unbroken keystream: a call for
    // 4 blocks and then one for 2 use the counter values 0 to 5 past the start. A failing block
    // ends the call before its counter value is passed.
    bool make(size_t blocks, unsigned char* out) override
    {
        for (size_t b = 0; b < blocks; ++b) {
            if (!cntmode_keystream(c_, h_, key_, keylen_, r_, number_, out + b * size_t(h_)))
                return false;
            c_.increment();
        }
        return true;
    }

private:
    stream_counter& c_;
    int h_;
    const unsigned char* key_;
    int keylen_, r_;
    unsigned number_;
};

class threefish_blocks : public keystream_sync {
public:
    // Holds references only; the key and the counter belong to the caller's stream_state, which
    // must live longer.
    threefish_blocks(const threefish_key& key, stream_counter& c) : key_(key), c_(c) {}

protected:
    bool make(size_t blocks, unsigned char* out) override
    {
        // There is no increment here, unlike in counter_blocks: moving the counter on is left to
        // threefish_keystream.
        for (size_t b = 0; b < blocks; ++b)
            threefish_keystream(key_, c_, out + b * size_t(threefish_block));
        return true;
    }

private:
    const threefish_key& key_;
    stream_counter& c_;
};

class chimera_blocks : public keystream_sync {
public:
    chimera_blocks(const chimera_keyset& keys, stream_counter& c1, stream_counter& c2)
        : keys_(keys), c1_(c1), c2_(c2)
    {
    }

protected:
    bool make(size_t blocks, unsigned char* out) override
    {
        // Both counters go into each block. The first block that fails ends the call and leaves
        // the rest of out unmade.
        for (size_t b = 0; b < blocks; ++b)
            if (!chimera_keystream(*keys_.k1.get(), keys_.k2.data(), c1_, c2_, out + b * size_t(chimera_block)))
                return false;
        return true;
    }

private:
    const chimera_keyset& keys_;
    stream_counter& c1_;
    stream_counter& c2_;
};

void xor_into(unsigned char* data, const unsigned char* ks, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        data[i] ^= ks[i];
}

// Pairs a begin() with one end(). When run_stream returns early, the destructor still calls end(),
// so that no worker goes on writing into a keystream buffer that is about to be released.
struct pending_keystream {
    keystream_source& source;
    bool open = false;
    bool finish()
    {
        if (!open)
            return true;
        // Cleared before the call, so that the destructor cannot call end() a second time for the
        // same step.
        open = false;
        return source.end();
    }
    ~pending_keystream() { finish(); }
};

// The stream loop over any reader and writer (exactly n bytes each call):
// large steps, the next step's keystream made while this one is XORed.
template <class Reader, class Writer>
stream_result run_stream(Reader& in, Writer& out, uint64_t full, size_t tail, int h, keystream_source& ks,
                         stream_progress& progress)
{
    const size_t hb = size_t(h);
    const size_t chunk = stream_chunk_blocks(h);
    // At least one block, because the last keystream block and the tail need room even when full
    // is 0. With full = 3 and a chunk of 100 the buffers hold 3 blocks.
    const size_t step = full < chunk ? size_t(full > 0 ? full : 1) : chunk;
    secure_bytes ks_a, ks_b, data;
    if (!ks_a.resize(step * hb) || !ks_b.resize(step * hb) || !data.resize(step * hb))
        return stream_result::no_memory;
    unsigned char* cur = ks_a.data();
    unsigned char* next = ks_b.data();
    // Declared after the buffers and therefore destroyed before them: end() has run by the time
    // ks_a and ks_b go.
    pending_keystream pending{ks};
    uint64_t done = 0;
    size_t now = 0;
    if (full > 0) {
        now = size_t(full < chunk ? full : chunk);
        pending.open = true;
        ks.begin(now, cur);
    }
    // With full = 10 and chunk = 4 the passes handle 4, 4 and 2 blocks; left is 6, 2 and 0, so the
    // last pass begins no further keystream.
    while (done < full) {
        // cur must be complete before it is used, and the source holds only one step at a time, so
        // this end() also has to come before the next begin().
        if (!pending.finish())
            return stream_result::keystream_failed;
        const uint64_t left = full - done - now;
        size_t later = 0;
        if (left > 0) {
            later = size_t(left < chunk ? left : chunk);
            pending.open = true;
            ks.begin(later, next);
        }
        const size_t bytes = now * hb;
        if (!in.read(data.data(), bytes))
            return stream_result::read_failed;
        for (size_t b = 0; b < now; ++b) {
            progress.step(done + b);
            xor_into(data.data() + b * hb, cur + b * hb, hb);
        }
        if (!out.write(data.data(), bytes))
            return stream_result::write_failed;
        done += now;
        now = later;
        // The buffer begun above becomes the current one; the one just used is free for the step
        // after it.
        std::swap(cur, next);
    }
    // The last keystream block is made even when no byte of it is used.
    pending.open = true;
    // cur is free here, since the last pass began nothing into either buffer.
    ks.begin(1, cur);
    if (!pending.finish())
        return stream_result::keystream_failed;
    if (tail > 0) {
        if (!in.read(data.data(), tail))
            return stream_result::read_failed;
        // tail is less than h, so one keystream block covers it and the rest of that block is
        // dropped.
        xor_into(data.data(), cur, tail);
        if (!out.write(data.data(), tail))
            return stream_result::write_failed;
    }
    return stream_result::done;
}

// The key material and counters of one call, wiped when it goes.
struct stream_state {
    cipher_choice choice;
    // Only the members of the chosen family are filled. The counter modes use c1 alone and take
    // their key straight from the caller; chimera needs both counters.
    threefish_file_key tf;
    chimera_keyset chimera;
    stream_counter c1, c2;
};

// The counters from the plain IV.
bool set_counters(stream_state& s, const unsigned char* iv, int h)
{
    // Both callers report a false from here as lack of memory, and must not go on to run_body
    // after it.
    switch (s.choice.kind) {
    case family::counter:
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

// Converts one h-byte block between the plain IV and the form stored in the file: forward when
// enciphering, backward when deciphering. The keys must have been loaded by prepare, as threefish
// and chimera read them from s.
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

// Builds the keystream source for the chosen cipher and runs the stream with it. Keys and counters
// must be in s already. A stream failure is reported here, so the callers just return false.
template <class Reader, class Writer>
bool run_body(stream_state& s, Reader& in, Writer& out, uint64_t full, size_t tail, int h,
              const unsigned char* key, int keylen, int r, bool threaded, stream_progress& box)
{
    stream_result result;
    if (s.choice.kind == family::threefish) {
        threefish_blocks ks(*s.tf.get(), s.c1);
        result = run_stream(in, out, full, tail, h, ks, box);
    } else if (s.choice.kind == family::chimera) {
        chimera_blocks ks(s.chimera, s.c1, s.c2);
        result = run_stream(in, out, full, tail, h, ks, box);
    } else if (threaded && full >= threaded_minimum) {
        // At h = 64, 320 bytes are 5 full blocks and start the workers; 300 bytes are only 4 and
        // take the plain branch below even when threaded is set. The object is local to this
        // branch, so its threads are joined before the result is reported.
        cntmode_workers ks(s.c1, h, key, keylen, r, s.choice.number);
        if (!ks.start())
            return false;
        result = run_stream(in, out, full, tail, h, ks, box);
    } else {
        counter_blocks ks(s.c1, h, key, keylen, r, s.choice.number);
        result = run_stream(in, out, full, tail, h, ks, box);
    }
    report_stream_failure(result);
    return result == stream_result::done;
}

// h and the keys for the chosen cipher; false after its message.
bool prepare(stream_state& s, int h, int e, const unsigned char* key, int keylen)
{
    // Has to succeed before the callers divide by h. For the counter modes h = 65 passes with e =
    // 0 and is refused with e = 2; the other two families accept a single block length.
    switch (s.choice.kind) {
    case family::counter:
        // h below 1 divides by zero; an odd h cannot be halved by the IV cipher.
        return h >= 1 && (e < 1 || h % 2 == 0);
    case family::threefish:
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

// Gives stream_input the exact-count read that run_stream expects: a short read, as at the end of
// the file, counts as a failure.
struct reader_of_input {
    stream_input& in;
    bool read(unsigned char* dst, size_t n)
    {
        size_t got = 0;
        return in.read(dst, n, got) && got == n;
    }
};

// Appends one h-byte IV block and then as many enciphered bytes as the two inputs hold together.
// At h = 64 a header of 50 bytes and a plain file of 150 add 64 + 200 = 264 bytes; the 200 are 3
// full blocks and a tail of 8.
bool encipher_append_stream(const wxString& cipher_path, const wxString& header_path,
                            const wxString& plain_path, const unsigned char* key, int keylen, int r, int h,
                            int e, const wxString& cipher_name, bool progress, bool threaded)
{
    if (!regular_file_exists(cipher_path)) {
        throwmsg(translated("File to append cipher to does not exist!!\nAborting."), 2);
        return false;
    }
    if (!regular_file_exists(header_path)) {
        throwmsg(translated("File for first level header does not exist!!\nAborting."), 2);
        return false;
    }
    if (!regular_file_exists(plain_path)) {
        throwmsg(translated("Plainfile does not exist!!\nAborting."), 2);
        return false;
    }
    // Paths without a narrow form are refused here, before the cipher file is opened for writing.
    if (narrow_file_name(cipher_path).empty()) {
        throwmsg(translated("error! Could not allocate filename buffer?"), 2);
        return false;
    }
    if (narrow_file_name(plain_path).empty()) {
        throwmsg(translated("error! Could not allocate plain-filename buffer?"), 2);
        return false;
    }
    if (narrow_file_name(header_path).empty()) {
        throwmsg(translated("error! Could not allocate header1-filename buffer?"), 2);
        return false;
    }
    // Once this is open, a return without commit() makes the destructor cut the cipher file back
    // to its old length, so the error paths below need no cleanup.
    append_output out;
    if (!out.open(cipher_path)) {
        throwmsg(translated("could not open cipherfile"), 2);
        return false;
    }
    joined_input in;
    if (!in.open_second(plain_path)) {
        throwmsg(translated("could not open plainfile"), 2);
        return false;
    }
    if (!in.open_first(header_path)) {
        throwmsg(translated("could not open header_1_file"), 2);
        return false;
    }
    stream_state s;
    s.choice = choose(cipher_name, threaded, true);
    if (s.choice.kind == family::none) {
        newsbox(translated("Error! \nunknown primary algo in countermode enciphering"));
        return false;
    }
    if (!prepare(s, h, e, key, keylen))
        return false;
    const size_t hb = size_t(h);
    // Both inputs must be open by now, as this is the sum of their lengths.
    const uint64_t length = in.length();
    const uint64_t full = length / hb;
    stream_progress box(true, progress, full);

    secure_bytes iv(hb), block(hb);
    // The constructor returns no result, so the sizes tell whether the memory was obtained.
    if (iv.size() != hb || block.size() != hb) {
        report_stream_failure(stream_result::no_memory);
        return false;
    }
    if (!draw_iv(iv.data(), hb))
        return false;
    // Only the converted IV goes into the file; the counters below start from the plain one.
    if (!iv_block(s, iv_direction::forward, h, key, keylen, e, iv.data(), block.data()))
        return false;
    if (!out.write(block.data(), hb)) {
        report_stream_failure(stream_result::write_failed);
        return false;
    }
    if (!set_counters(s, iv.data(), h)) {
        report_stream_failure(stream_result::no_memory);
        return false;
    }
    // Must come after set_counters, which still reads the plain IV; nothing later needs it.
    iv.wipe();
    if (!run_body(s, in, out, full, size_t(length % hb), h, key, keylen, r, threaded, box))
        return false;
    if (!out.commit()) {
        report_stream_failure(stream_result::write_failed);
        return false;
    }
    return true;
}

// Reads the IV block at offset and takes everything after it, up to the end of the file, as data.
// XOR with the same keystream undoes itself, so run_body serves this direction too, with the split
// as its writer.
bool decipher_appended_stream(uint32_t offset, const wxString& cipher_path, wxString& output_name,
                              const unsigned char* key, int keylen, int r, int h, int e,
                              const wxString& cipher_name, bool progress, bool threaded)
{
    // Refused before any message, file access or division by h.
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
    s.choice = choose(cipher_name, threaded, false);
    if (s.choice.kind == family::none) {
        newsbox(translated("unknown algorithm! \n aborting (2)"));
        return false;
    }
    if (!prepare(s, h, e, key, keylen))
        return false;
    // Opened only after the cipher name and the keys have been accepted.
    appended_split split(cipher_path, threaded);
    if (!split.open())
        return false;
    const size_t hb = size_t(h);
    const uint64_t length = in.length();
    // This and the next line clamp to 0, so that a short file cannot wrap the unsigned
    // differences. At h = 64 a file of 1264 bytes with offset 1000 gives body 264, data 200, full
    // 3 and a tail of 8.
    const uint64_t body = length > offset ? length - offset : 0;
    const uint64_t data = body >= hb ? body - hb : 0;
    const uint64_t full = data / hb;
    stream_progress box(false, progress, full);

    secure_bytes iv(hb), block(hb);
    if (iv.size() != hb || block.size() != hb) {
        report_stream_failure(stream_result::no_memory);
        return false;
    }
    size_t got = 0;
    // A body of exactly h bytes is accepted and means empty data. The read leaves the input at the
    // first data byte, where run_body goes on.
    if (body < hb || !in.seek(offset) || !in.read(block.data(), hb, got) || got != hb) {
        throwmsg(translated("Error, couldn't get IV"), 5);
        return false;
    }
    if (!iv_block(s, iv_direction::backward, h, key, keylen, e, block.data(), iv.data()))
        return false;
    if (!set_counters(s, iv.data(), h)) {
        report_stream_failure(stream_result::no_memory);
        return false;
    }
    iv.wipe();
    reader_of_input reader{in};
    if (!run_body(s, reader, split, full, size_t(data % hb), h, key, keylen, r, threaded, box))
        return false;
    // Reached only when the whole body has been deciphered and written to the split.
    return split.finish(output_name);
}

} // namespace

// cipher_name must be a counter mode here; "threefish" and "chimera" end with the message for an
// unknown algorithm.
bool encipher_append_cntmode_mt(const wxString& cipher_path, const wxString& header_path,
                                const wxString& plain_path, const unsigned char* key, int keylen, int r,
                                int h, int e, const wxString& cipher_name, bool progress)
{
    return encipher_append_stream(cipher_path, header_path, plain_path, key, keylen, r, h, e, cipher_name,
                                  progress, true);
}

// Accepts all three families and never starts cntmode_workers.
bool encipher_append_cntmode(const wxString& cipher_path, const wxString& header_path,
                             const wxString& plain_path, const unsigned char* key, int keylen, int r, int h,
                             int e, const wxString& cipher_name, bool progress)
{
    return encipher_append_stream(cipher_path, header_path, plain_path, key, keylen, r, h, e, cipher_name,
                                  progress, false);
}

// offset is where the appended IV block begins; as a 32-bit value it reaches no further than byte
// 4294967295.
bool decipher_appended_cntmode_mt(uint32_t offset, const wxString& cipher_path, wxString& output_name,
                                  const unsigned char* key, int keylen, int r, int h, int e,
                                  const wxString& cipher_name, bool progress)
{
    return decipher_appended_stream(offset, cipher_path, output_name, key, keylen, r, h, e, cipher_name,
                                    progress, true);
}

bool decipher_appended_cntmode(uint32_t offset, const wxString& cipher_path, wxString& output_name,
                               const unsigned char* key, int keylen, int r, int h, int e,
                               const wxString& cipher_name, bool progress)
{
    return decipher_appended_stream(offset, cipher_path, output_name, key, keylen, r, h, e, cipher_name,
                                    progress, false);
}
