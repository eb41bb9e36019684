// The hybrid RSA file cipher: a session key sent as K^e mod n in front of
// Feistel-enciphered blocks that carry "siz:<z> ", random filler and the file.
#include "ecc/rsa/rsakey.h"
#include "core/files/guarded_output.h"
#include "ecc/rsa/rsa_random.h"

#include "core/mixing/algo_number.h"
#include "core/mixing/feistel.h"
#include "core/messages.h"
#include "core/secure_memory.h"
#include "core/translate.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace {

// The input and the output of one run. The output is written to a temporary
// file that takes the output's name only when the run succeeded; a failed run
// leaves whatever had that name as it was.
class file_pair {
public:
    FILE* in = nullptr;
    // Borrowed from output_, which commits or discards it, so it is not closed through this
    // pointer.
    FILE* out = nullptr;
    struct stat in_status {};
    // Opens the input (a regular file) for reading and the output's temporary
    // file for writing. An output name that leads to the input, or is taken by
    // a link or a special file, is refused.
    bool open(const std::string& in_path, const std::string& out_name)
    {
        read_refusal why;
        in = open_regular_file(in_path, in_status, why);
        if (!in)
            return false;
        // The input's status goes along so that an output name leading to the same file can be
        // recognised, which is why the input is opened first.
        switch (output_.create(out_name, &in_status)) {
        case new_output::refusal::none:
            out = output_.file();
            return true;
        case new_output::refusal::is_input:
            newsbox(translated("the output file would overwrite the input file!\nDo Nothing."));
            return false;
        case new_output::refusal::not_regular:
            newsbox(translated("the output file name is taken by a link or special file!\nDo Nothing."));
            return false;
        // Other refusals return false without a message from here.
        default:
            return false;
        }
    }
    // Closes the input, then commits the output if ok is true and discards it otherwise. The
    // result also turns false when the commit fails. A second call, such as the destructor's,
    // finds both handles null and does nothing.
    bool finish(bool ok)
    {
        if (in)
            std::fclose(in);
        in = nullptr;
        if (out) {
            out = nullptr;
            if (ok)
                ok = output_.commit();
            else
                output_.discard();
        }
        return ok;
    }
    ~file_pair() { finish(false); }

private:
    new_output output_;
};

// The Feistel step of one block: the first block by name, later ones by number.
bool feistel_block(size_t block, const std::vector<unsigned char>& in, std::vector<unsigned char>& out,
                   const secure_bytes& key, int rounds, int parameter)
{
    const wxString cipher = translated("Csqdjv_3_7");
    bool ok;
    if (block == 0) {
        ok = dofeistel_named((int)in.size(), (int)key.size(), in.data(), out.data(), key.data(), rounds,
                             parameter, 0, nullptr, cipher);
    } else {
        const unsigned number = algo_number(cipher);
        // A number above 1000 counts as a failure, and dofeistel is then not called.
        ok = number <= 1000 && dofeistel((int)in.size(), (int)key.size(), in.data(), out.data(),
                                         key.data(), rounds, parameter, 0, nullptr, number);
    }
    if (!ok) {
        // A block that failed must not be written as it stands: it could be plaintext.
        std::fputs("Error in dofeistel", stdout);
        std::fflush(stdout);
    }
    return ok;
}

// K := key^exponent through the state's power; the caller's number is replaced.
void rsa_power(longnumber& value, const rsakey& key, bool private_exp)
{
    const longnumber& exponent = private_exp ? key.d : key.e;
    // State 3 computes with p and q, other states with n alone. The private power uses an explicit
    // record so that its intermediate values can be cleared afterwards.
    if (key.state == 3 && !private_exp) {
        value.powmodul_chinrem(exponent, key.p, key.q);
    } else if (key.state == 3) {
        chinrem_record record(value, key.p, key.q);
        record.powhalves(exponent);
        record.combine(value);
        // The record holds the primes and values derived from the secret, so they are zeroed, but
        // only after combine has read them.
        record.half_p.fill(0);
        record.half_q.fill(0);
        record.value_p.fill(0);
        record.value_q.fill(0);
        record.p.fill(0);
        record.q.fill(0);
    } else {
        value.powmodul(exponent, key.n);
    }
    value.setsize(1);
}

// The session-key length must give blocks below n and a real key.
bool usable_blosiz(const rsakey& key)
{
    const uint32_t nbytes = key.modulus_bytes();
    // With a 128-byte modulus the lengths 1 to 127 pass: a number of 127 bytes is below one whose
    // 128th byte is not zero. Testing nbytes >= 2 first also keeps the unsigned nbytes - 1 from
    // wrapping.
    if (nbytes >= 2 && key.blosiz >= 1 && key.blosiz <= nbytes - 1)
        return true;
    newsbox(translated("unusable session-key length in rsa key\n aborting!"));
    return false;
}

// A wrong key and a damaged file cannot be told apart by the checks that call this, so they share
// one message.
void damaged()
{
    newsbox(translated("cannot decipher:\nwrong key or damaged rsa file!"));
}

// Reads "rsa: %d :" without trusting the number: digits only, bounded.
bool read_key_count(FILE* f, long& count)
{
    const char* lead = "rsa: ";
    for (const char* c = lead; *c; ++c) {
        int ch = std::fgetc(f);
        // A blank in the lead matches any run of white space, even an empty one. The first other
        // character is put back for the digits below.
        if (*c == ' ') {
            while (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f')
                ch = std::fgetc(f);
            std::ungetc(ch, f);
            continue;
        }
        if (ch != *c)
            return false;
    }
    int ch = std::fgetc(f);
    long value = 0;
    int digits = 0;
    // Nine digits give at most 999999999, which fits a 32-bit long. A tenth digit ends the loop
    // and is refused below.
    while (ch >= '0' && ch <= '9' && digits < 9) {
        value = value * 10 + (ch - '0');
        ++digits;
        ch = std::fgetc(f);
    }
    if (digits == 0 || (ch >= '0' && ch <= '9'))
        return false;
    while (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f')
        ch = std::fgetc(f);
    // Reading stops right at the colon. The next byte is already binary data, so white space after
    // it must not be skipped.
    if (ch != ':')
        return false;
    count = value;
    return true;
}

// Reads "siz:%ld" from the start of the first plain block.
bool read_plain_size(const std::vector<unsigned char>& block, long long& z)
{
    if (block.size() < 5 || std::memcmp(block.data(), "siz:", 4) != 0)
        return false;
    size_t i = 4;
    while (i < block.size() && (block[i] == ' ' || block[i] == '\t' || block[i] == '\n'))
        ++i;
    long long value = 0;
    int digits = 0;
    // Eighteen digits stay below 10^18 and fit a long long, with room for the block arithmetic
    // done on the result. A nineteenth digit is refused.
    while (i < block.size() && block[i] >= '0' && block[i] <= '9' && digits < 18) {
        value = value * 10 + (block[i] - '0');
        ++digits;
        ++i;
    }
    if (digits == 0 || (i < block.size() && block[i] >= '0' && block[i] <= '9'))
        return false;
    z = value;
    return true;
}

} // namespace

// Returns 1 on success and 0 on failure. An unsuitable key state only brings a warning, while an
// unusable session-key length stops the run. Rounds, parameter and c are not stored in the file,
// so deciphering needs the same values.
int rsa_enciph_file(std::string& name, const rsakey& key, int rounds, int parameter, int c)
{
    if (key.state != 2 && key.state != 3) {
        newsbox(translated("warning!\n unable to rsa-decipher \n with incomplete keyset!"));
        if (key.state == 0)
            newsbox(translated("warning , untested keyset!"));
    }
    if (key.modulus_bytes() == 0 || !usable_blosiz(key))
        return 0;
    secure_bytes session(key.blosiz);
    if (!rsa_random_bytes(session.data(), session.size()))
        return 0;
    longnumber sent;
    sent.set_secret(true);
    sent.from_bytes(session.data(), (int)session.size());
    // Only sent is replaced by its power; session keeps the plain key bytes for the Feistel steps.
    rsa_power(sent, key, false);

    // c is half a block. From 26 up a block has at least 52 bytes, so the size text of at most 24
    // characters lies wholly in the first block, where deciphering looks for it.
    if (c < 26 || name.size() > 198)
        return 0;
    const std::string plain_name = name;
    // The caller's name is the output name from here on, even if a later step fails.
    name += "_rsa";
    file_pair files;
    if (!files.open(plain_name, name))
        return 0;

    struct stat st;
    if (fstat(fileno(files.in), &st) != 0)
        return files.finish(false);
    const long long z = st.st_size;
    const size_t block_len = 2 * (size_t)c;
    // Rounds z + 50 up to whole blocks, so at least 50 bytes precede the file. For c = 26 and z =
    // 100 that is 201 / 52 = 3 blocks, and the file begins at 156 - 100 = 56.
    const long long blocks = (z + 50 + (long long)block_len - 1) / (long long)block_len;
    const long long body_start = blocks * (long long)block_len - z; // first file byte

    // The count includes the four zero bytes written after the number. They are its top bytes and
    // do not change its value.
    bool ok = std::fprintf(files.out, "rsa: %d :", (int)(sent.len + 4)) > 0;
    ok = ok && std::fwrite(sent.digits, 1, sent.len, files.out) == sent.len;
    const unsigned char zeros[4] = {0, 0, 0, 0};
    ok = ok && std::fwrite(zeros, 1, 4, files.out) == 4;

    char head[40];
    const int head_len = std::snprintf(head, sizeof head, "siz:%lld ", z);
    std::vector<unsigned char> plain(block_len), ciph(block_len);
    // Counts positions in the whole plain stream (size text, filler, file) and not in the block. A
    // block can hold parts of all three, and the three steps below fill it in that order.
    long long stream = 0;
    for (long long b = 0; ok && b < blocks; ++b) {
        size_t j = 0;
        while (j < block_len && stream < head_len)
            plain[j++] = (unsigned char)head[stream++];
        if (j < block_len && stream < body_start) {
            const size_t fill = (size_t)std::min<long long>(block_len - j, body_start - stream);
            if (!rsa_random_bytes(plain.data() + j, fill)) {
                ok = false;
                break;
            }
            j += fill;
            stream += fill;
        }
        if (j < block_len) {
            const size_t want = block_len - j;
            // body_start + z is exactly blocks * block_len, so the last block ends with the file's
            // last byte and a short read means the file changed.
            if (std::fread(plain.data() + j, 1, want, files.in) != want) {
                ok = false; // the file shrank while we read it
                break;
            }
            stream += want;
        }
        // The && keeps a block whose Feistel step failed from being written.
        ok = feistel_block((size_t)b, plain, ciph, session, rounds, parameter) &&
             std::fwrite(ciph.data(), 1, block_len, files.out) == block_len;
    }
    secure_wipe(plain.data(), plain.size());
    return files.finish(ok) ? 1 : 0;
}

// Reverses rsa_enciph_file: recovers the session key with the private exponent, deciphers the
// first block to learn the file's size, then writes the file's bytes from the blocks. Returns 1 on
// success and 0 on failure.
int rsa_deciph_file(std::string& name, const rsakey& key, int rounds, int parameter, int c)
{
    if (c < 26)
        return 0;
    if (key.state < 2) {
        newsbox(translated("cannot decipher, unknown private key!"));
        return 0;
    }
    if (!usable_blosiz(key) || name.size() < 3)
        return 0;
    const std::string cipher_name = name;
    // Replaces the last three characters, so "a.txt_rsa" becomes "a.txt_p".
    name = name.substr(0, name.size() - 3) + "p";
    file_pair files;
    if (!files.open(cipher_name, name))
        return 0;

    const uint32_t nbytes = key.modulus_bytes();
    long count = 0;
    // The count is checked before it sizes the buffer. The extra 4 allows for the zero bytes the
    // enciphering side appends.
    if (!read_key_count(files.in, count) || count < 1 || count > (long)nbytes + 4) {
        damaged();
        return files.finish(false);
    }
    std::vector<unsigned char> sent_bytes((size_t)count);
    if (std::fread(sent_bytes.data(), 1, sent_bytes.size(), files.in) != sent_bytes.size()) {
        damaged();
        return files.finish(false);
    }
    longnumber value;
    value.set_secret(true);
    value.from_bytes(sent_bytes.data(), (int)sent_bytes.size());
    rsa_power(value, key, true);
    secure_bytes session(key.blosiz);
    // The copy is bounded by both buffers. With a wrong key the value may have more bytes than the
    // session key; only the low ones are taken, and the error shows up in the size check below.
    std::memcpy(session.data(), value.digits, std::min<size_t>(value.capacity, session.size()));
    value.fill(0);

    const size_t block_len = 2 * (size_t)c;
    std::vector<unsigned char> ciph(block_len), plain(block_len);
    // The first block is handled ahead of the loop because the number of blocks depends on the
    // size it carries.
    if (std::fread(ciph.data(), 1, block_len, files.in) != block_len ||
        !feistel_block(0, ciph, plain, session, rounds, parameter)) {
        damaged();
        return files.finish(false);
    }
    long long z = 0;
    // This also serves as the key check: a wrong session key will hardly produce "siz:" followed
    // by a digit.
    if (!read_plain_size(plain, z)) {
        damaged();
        return files.finish(false);
    }
    // Must stay the same arithmetic as in rsa_enciph_file, or the file's start would be sought at
    // the wrong place.
    const long long blocks = (z + 50 + (long long)block_len - 1) / (long long)block_len;
    const long long body_start = blocks * (long long)block_len - z;
    bool ok = true;
    for (long long b = 0; ok && b < blocks; ++b) {
        // Block 0 is already in plain, so reading starts with block 1.
        if (b > 0) {
            if (std::fread(ciph.data(), 1, block_len, files.in) != block_len) {
                damaged();
                ok = false;
                break;
            }
            ok = feistel_block((size_t)b, ciph, plain, session, rounds, parameter);
            if (!ok)
                break;
        }
        const long long first = b * (long long)block_len;
        // The part of the block that lies before the file's first byte. For c = 26 and z = 100
        // (start at 56) block 0 gives 56 and writes nothing, block 1 gives 4 and writes 48 bytes,
        // and block 2 gives 0 and writes 52, together 100.
        const long long from = std::max(first, body_start) - first;
        if (from < (long long)block_len)
            ok = std::fwrite(plain.data() + from, 1, block_len - from, files.out) ==
                 block_len - (size_t)from;
    }
    secure_wipe(plain.data(), plain.size());
    // The output takes its name only if every block was read, deciphered and written; a run that
    // broke off leaves no partial file under that name.
    return files.finish(ok) ? 1 : 0;
}
