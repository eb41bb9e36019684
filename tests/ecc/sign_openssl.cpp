/*
 * Turns domains, points and signatures into files that the openssl command line reads, and turns
 * its answers back into longnumbers. Input for openssl is written as genconf text, compiled to DER
 * by asn1parse and, for keys, converted to PEM. The helpers share one folder and fixed file names,
 * so a key helper has to run before signing or verifying there. The file e.bin is read by both
 * openssl operations but written by none of the helpers, so the caller supplies it. Failures come
 * back as false or an empty string, with openssl's own output discarded.
 */
#include "tests/ecc/sign_openssl.h"

#include <cstdio>
#include <gtest/gtest.h>

#include "ecc/sign/sign_hash.h"
#include "tests/ecc/ecc_test_util.h"
#include "tests/support/test_util.h"

namespace sign_openssl {

namespace {

// Keeps blanks and shell characters in a path from splitting the command; the path must not
// contain a single quote itself.
std::string quoted(const std::string& path)
{
    return "'" + path + "'";
}

bool run_ok(const std::string& command)
{
    // Starts as a failure, so a command that never reports a status does not count as a success.
    int status = -1;
    run_command(command + " >/dev/null 2>&1", &status);
    return status == 0;
}

longnumber reduced_copy(const longnumber& v, const longnumber& m)
{
    longnumber c(v);
    c.reduce(m);
    return c;
}

// The explicit ECParameters section of the genconf text.
std::string explicit_parameters(const ellipdomain& dom)
{
    // Coordinates and coefficients are octet strings, whose width counts, so all are written with
    // fb bytes; p and the order are INTEGERs and need no padding. The cofactor is stated as 1, so
    // the base point must generate the whole group.
    const size_t fb = field_bytes(dom);
    const longnumber a = reduced_copy(dom.coeff_a, dom.modul);
    const longnumber b = reduced_copy(dom.coeff_b, dom.modul);
    return "[ecparams]\nversion=INTEGER:1\nfieldID=SEQUENCE:fieldid\ncurve=SEQUENCE:curve\n"
           "base=FORMAT:HEX,OCTETSTRING:04" +
           hexof(dom.d0.x, fb) + hexof(dom.d0.y, fb) + "\norder=INTEGER:0x" +
           hexof(dom.q_modul) + "\ncofactor=INTEGER:1\n[fieldid]\noid=OID:prime-field\np=INTEGER:0x" +
           hexof(dom.modul) + "\n[curve]\na=FORMAT:HEX,OCTETSTRING:" + hexof(a, fb) +
           "\nb=FORMAT:HEX,OCTETSTRING:" + hexof(b, fb) + "\n";
}

bool genconf(const std::string& folder, const std::string& name, const std::string& text)
{
    write_bytes(folder + "/" + name + ".cnf", text);
    return run_ok("openssl asn1parse -genconf " + quoted(folder + "/" + name + ".cnf") +
                  " -noout -out " + quoted(folder + "/" + name + ".der"));
}

// Decides between a curve OID and explicit parameters. Key making and parameters_item both ask
// here, so the two always choose the same form.
bool named(const ellipdomain& dom)
{
    return dom.name == "p256r1";
}

// DER length at pos (advances pos); -1 when malformed.
long der_length(const std::string& der, size_t& pos)
{
    if (pos >= der.size())
        return -1;
    unsigned char first = (unsigned char)der[pos++];
    // Below 0x80 the byte is the length itself. Otherwise its low seven bits count the length
    // bytes that follow: 82 01 00 means two bytes, giving 256.
    if (first < 0x80)
        return first;
    int count = first & 0x7f;
    long len = 0;
    while (count--) {
        if (pos >= der.size())
            return -1;
        len = (len << 8) | (unsigned char)der[pos++];
    }
    return len;
}

// On success pos stands just behind the integer, ready for the next one; on failure out is left
// unchanged. A leading zero byte, which DER adds when the top bit is set, does not alter the
// value.
bool der_integer(const std::string& der, size_t& pos, longnumber& out)
{
    if (pos >= der.size() || der[pos++] != 0x02)
        return false;
    long len = der_length(der, pos);
    if (len < 0 || pos + size_t(len) > der.size())
        return false;
    out = from_be_bytes(der.substr(pos, size_t(len)));
    pos += size_t(len);
    return true;
}

} // namespace

longnumber from_be_bytes(const std::string& bytes)
{
    longnumber v(uint32_t(bytes.size() + 4));
    // The last byte is the least significant and goes to digit 0: the bytes 01 02 give digits 2,
    // 1, which is 258.
    for (size_t i = 0; i < bytes.size(); ++i)
        v.digits[i] = (unsigned char)bytes[bytes.size() - 1 - i];
    v.setsize(1);
    return v;
}

size_t field_bytes(const ellipdomain& dom)
{
    // The size is trimmed on a copy, since the domain's modulus may carry leading zero digits and
    // is const here.
    longnumber p(dom.modul);
    p.setsize(1);
    return p.len;
}

std::string parameters_item(const ellipdomain& dom, std::string& extra_sections)
{
    if (named(dom))
        return "oid2=OID:brainpoolP256r1\n";
    extra_sections += explicit_parameters(dom);
    return "params=SEQUENCE:ecparams\n";
}

bool write_public_key(const std::string& folder, const ellipdomain& dom, const ellpoint& q)
{
    const size_t fb = field_bytes(dom);
    std::string extra;
    std::string text = "asn1=SEQUENCE:spki\n[spki]\nalg=SEQUENCE:alg\nkey=FORMAT:HEX,BITSTRING:04" +
                       hexof(q.x, fb) + hexof(q.y, fb) + "\n[alg]\noid1=OID:id-ecPublicKey\n";
    // The item has to follow oid1 directly, while [alg] is still the open section; the extra text
    // opens sections of its own and so comes last.
    text += parameters_item(dom, extra);
    text += extra;
    if (!genconf(folder, "pub", text))
        return false;
    return run_ok("openssl pkey -pubin -inform DER -in " + quoted(folder + "/pub.der") + " -out " +
                  quoted(folder + "/pub.pem"));
}

bool make_private_key(const std::string& folder, const ellipdomain& dom, ellpoint& q)
{
    const std::string key = quoted(folder + "/key.pem");
    if (named(dom)) {
        if (!run_ok("openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:brainpoolP256r1 -out " +
                    key))
            return false;
    } else {
        if (!genconf(folder, "params", "asn1=SEQUENCE:ecparams\n" + explicit_parameters(dom)))
            return false;
        if (!run_ok("openssl ecparam -inform DER -in " + quoted(folder + "/params.der") +
                    " -genkey -noout -out " + key))
            return false;
    }
    // Both kinds of key go through pub.der, which is needed twice: to make pub.pem and to read the
    // point below.
    if (!run_ok("openssl pkey -in " + key + " -pubout -outform DER -out " +
                quoted(folder + "/pub.der")) ||
        !run_ok("openssl pkey -pubin -inform DER -in " + quoted(folder + "/pub.der") + " -out " +
                quoted(folder + "/pub.pem")))
        return false;
    // The SubjectPublicKeyInfo ends with the uncompressed point 04 | X | Y.
    const std::string der = read_bytes(folder + "/pub.der");
    const size_t fb = field_bytes(dom);
    // The size is tested before indexing. With 32-byte coordinates the point fills the last 65
    // bytes, and its 04 marker stands at size - 65.
    if (der.size() < 2 * fb + 1 || der[der.size() - 2 * fb - 1] != 0x04)
        return false;
    q = ellpoint(from_be_bytes(der.substr(der.size() - 2 * fb, fb)),
                 from_be_bytes(der.substr(der.size() - fb, fb)));
    return true;
}

bool write_signature(const std::string& folder, const longnumber& r, const longnumber& s)
{
    const std::string text = "asn1=SEQUENCE:sig\n[sig]\nr=INTEGER:0x" + hexof(r) +
                             "\ns=INTEGER:0x" + hexof(s) + "\n";
    return genconf(folder, "sig", text);
}

bool read_signature(const std::string& der, longnumber& r, longnumber& s)
{
    size_t pos = 0;
    // The emptiness test must come first, because the next one already reads a byte and moves pos
    // on.
    if (der.empty() || der[pos++] != 0x30 || der_length(der, pos) < 0)
        return false;
    return der_integer(der, pos, r) && der_integer(der, pos, s);
}

std::string signed_integer_bytes(const ellipdomain& dom, const longnumber& e)
{
    const size_t fb = field_bytes(dom);
    longnumber q(dom.q_modul);
    const int qbits = q.topbit() + 1;
    longnumber v(e);
    // On an order of 11 bits with 2-byte field elements the shift is 16 - 11 = 5, so e = 1 becomes
    // 32, written 00 20. Taking the leftmost 11 of the 16 bits shifts right by 5 again and gives
    // 1.
    v.shiftbits(int(8 * fb) - qbits);
    v.setsize(1);
    std::string be;
    // Runs from the top byte down to digit 0 and writes zeros for places beyond the number's
    // capacity, so the result always has fb bytes.
    for (size_t i = fb; i > 0; --i)
        be += char(i - 1 < v.capacity ? v.digits[i - 1] : 0);
    return be;
}

bool openssl_verifies(const std::string& folder)
{
    return run_ok("openssl pkeyutl -verify -pubin -inkey " + quoted(folder + "/pub.pem") + " -in " +
                  quoted(folder + "/e.bin") + " -sigfile " + quoted(folder + "/sig.der"));
}

std::string openssl_sign(const std::string& folder)
{
    if (!run_ok("openssl pkeyutl -sign -inkey " + quoted(folder + "/key.pem") + " -in " +
                quoted(folder + "/e.bin") + " -out " + quoted(folder + "/sig.der")))
        return std::string();
    return read_bytes(folder + "/sig.der");
}

longnumber reduced_digest(const std::string& file, const std::string& hash, const ellipdomain& dom)
{
    longnumber h(8);
    // A fatal ASSERT cannot be used in a function that returns a value, so a digest failure is
    // recorded and the code runs on.
    EXPECT_EQ(sign_digest(h, wxString(file), wxString(hash), digest_caller::verify, false), digest_result::ok);
    h.reduce(dom.q_modul);
    h.setsize(1);
    return h;
}

} // namespace sign_openssl
