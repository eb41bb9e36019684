/*
 * Converts between hex text and longnumber, builds small and built-in curves and repeatable
 * scalars, and fetches reference results from outside the code under test. Those come by two
 * paths: openssl_public_point writes a key description, lets the openssl command derive the point
 * and picks it out of the printed text with openssl_hex_block, while load_ecdh_vectors cuts test
 * cases out of a JSON file by plain string search. Neither is a general parser; both rely on the
 * layout of their input.
 */
#include "tests/ecc/ecc_test_util.h"

#include "tests/support/test_util.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

longnumber hexnum(const std::string& hex)
{
    longnumber v;
    // An empty string skips from_hex and leaves the number as it was constructed.
    if (!hex.empty())
        v.from_hex(wxString(hex));
    v.setsize(1);
    return v;
}

std::string hexof(const longnumber& v)
{
    longnumber copy(v);
    wxString out;
    copy.to_hex(out, 0);
    return std::string(out.utf8_str());
}

std::string hexof(const longnumber& v, size_t bytes)
{
    // Pads on the left only: 02e7 at three bytes becomes 0002e7. A number wider than bytes is
    // returned in full, not cut, so callers that join fields must pass a sufficient width.
    std::string h = hexof(v);
    // Zero is cleared first so that a width of 0 gives an empty string.
    if (h == "0")
        h.clear();
    while (h.size() < 2 * bytes)
        h.insert(0, "0");
    return h;
}

ellipdomain toy_domain()
{
    ellipdomain dom;
    dom.name = "toy_3011";
    dom.modul = hexnum("0bc3");
    dom.coeff_a = hexnum("02");
    dom.coeff_b = hexnum("01");
    dom.q_modul = hexnum("05e7");
    dom.d0 = ellpoint(hexnum("02e7"), hexnum("06ae"));
    dom.a_minus3 = 0;
    // The values must be those of the data file.
    std::ifstream in(test_data("ecc/toy_domain.els"));
    std::string word, value;
    // Reads label and value pairs up to END. The value after "ID:" is not consumed here; it comes
    // round as the next word and is skipped for lacking a colon.
    while (in >> word && word != "END") {
        if (word.back() != ':' || word == "ID:")
            continue;
        in >> value;
        // Compared as text, so the data file must use lower case and exactly these widths. Any
        // label not named here is held against the y coordinate.
        const std::string have = word == "MODUL:"     ? hexof(dom.modul, 2)
                                 : word == "coeff_A:" ? hexof(dom.coeff_a, 1)
                                 : word == "coeff_B:" ? hexof(dom.coeff_b, 1)
                                 : word == "q_MODUL:" ? hexof(dom.q_modul, 2)
                                 : word == "X0:"      ? hexof(dom.d0.x, 2)
                                                      : hexof(dom.d0.y, 2);
        // A difference shows through the name: tests that look the domain up as "toy_3011" no
        // longer find it.
        if (have != value)
            dom.name = "toy_domain_mismatch";
    }
    return dom;
}

ellpoint toy_order2_point()
{
    // With y = 0 the point is its own negative, so doubling it gives the neutral element. For x =
    // 1990, x^3 + 2x + 1 is 0 mod 3011.
    return ellpoint(hexnum("07c6"), hexnum("00"));
}

ellipdomain builtin_domain(const std::string& name)
{
    ellipdomain dom;
    // "p256r1" needs no branch, since a default-constructed ellipdomain is that curve. An unknown
    // name gives it as well, without an error.
    if (name == "stretchdom_253")
        dom.set_stretchdom_253();
    else if (name == "stretchdom_1024")
        dom.set_stretchdom_1024();
    else if (name == "velmor_768_1")
        dom.set_velmor_768_1();
    return dom;
}

const std::vector<std::string>& builtin_names()
{
    static const std::vector<std::string> names = {"p256r1", "stretchdom_253", "velmor_768_1",
                                                   "stretchdom_1024"};
    return names;
}

longnumber seeded_scalar(unsigned seed, int bits)
{
    // The output sequence of mt19937_64 is fixed by the C++ standard, so a seed names the same
    // scalar on each platform.
    std::mt19937_64 gen(seed);
    std::vector<unsigned char> bytes(size_t(bits + 7) / 8);
    for (auto& b : bytes)
        b = (unsigned char)gen();
    // Clears the surplus bits of the last byte. 255 bits take 32 bytes, and 255 % 8 = 7 gives the
    // mask 127. The bound holds because from_bytes counts the last byte as the most significant.
    if (bits % 8)
        bytes.back() &= (unsigned char)((1u << (bits % 8)) - 1);
    longnumber v;
    v.from_bytes(bytes.data(), int(bytes.size()));
    v.setsize(1);
    return v;
}

std::string openssl_hex_block(const std::string& text, const std::string& label)
{
    std::istringstream in(text);
    std::string line, hex;
    bool inside = false;
    while (std::getline(in, line)) {
        const size_t first = line.find_first_not_of(" \t");
        if (!inside) {
            // The label has to start the line, after any indentation, and is matched as a prefix.
            // Digits on the label line itself are not collected.
            inside = first != std::string::npos && line.compare(first, label.size(), label) == 0;
            continue;
        }
        // The block ends at a line that is blank, not indented, or holds anything but hex digits,
        // colons and blanks, such as the next label.
        if (first == 0 || first == std::string::npos ||
            line.find_first_not_of("0123456789abcdef: \t") != std::string::npos)
            break;
        for (char c : line) {
            if (std::isxdigit((unsigned char)c))
                hex += c;
        }
    }
    return hex;
}

namespace {

size_t byte_length(const longnumber& v)
{
    longnumber c(v);
    // Rounds up to whole bytes from the zero-based index of the top bit: 3011 has top bit 11, and
    // (11 + 8) / 8 = 2.
    return (size_t(c.topbit()) + 8) / 8;
}

} // namespace

bool openssl_public_point(const ellipdomain& dom, const longnumber& d, std::string& x,
                          std::string& y)
{
    // x and y are written only on success, so a caller must not read them after false.
    if (!have_command("openssl"))
        return false;
    temp_dir dir;
    const size_t n = byte_length(dom.modul);
    std::ostringstream conf;
    // The key sequence holds the version and the scalar but no public point, which forces openssl
    // to compute one. The scalar is padded to the byte length of the order.
    conf << "asn1=SEQUENCE:ec\n[ec]\nversion=INTEGER:1\nkey=FORMAT:HEX,OCTETSTRING:"
         << hexof(d, byte_length(dom.q_modul)) << "\n";
    if (dom.name == "p256r1") {
        conf << "params=EXPLICIT:0,OID:brainpoolP256r1\n";
    } else {
        // Explicit parameters: the base point is written uncompressed, 04 followed by x and y,
        // each padded to the width of the modulus so that the reader can split them.
        longnumber a(dom.coeff_a), b(dom.coeff_b);
        conf << "params=EXPLICIT:0,SEQUENCE:ecparams\n"
             << "[ecparams]\nversion=INTEGER:1\nfield=SEQUENCE:field\ncurve=SEQUENCE:curve\n"
             << "base=FORMAT:HEX,OCTETSTRING:04" << hexof(dom.d0.x, n) << hexof(dom.d0.y, n) << "\n"
             << "order=INTEGER:0x" << hexof(dom.q_modul) << "\ncofactor=INTEGER:1\n"
             << "[field]\ntype=OID:prime-field\nprime=INTEGER:0x" << hexof(dom.modul) << "\n"
             << "[curve]\na=FORMAT:HEX,OCTETSTRING:" << hexof(a, n)
             << "\nb=FORMAT:HEX,OCTETSTRING:" << hexof(b, n) << "\n";
    }
    write_bytes(dir.file("key.conf"), conf.str());
    int status = 0;
    run_command("openssl asn1parse -genconf " + dir.file("key.conf") + " -out " + dir.file("key.der") +
                    " >/dev/null 2>&1",
                &status);
    if (status != 0)
        return false;
    const std::string text = run_command("openssl ec -inform DER -in " + dir.file("key.der") +
                                             " -text -noout 2>/dev/null",
                                         &status);
    if (status != 0)
        return false;
    const std::string hex = openssl_hex_block(text, "pub:");
    // Expects an uncompressed point, 04 and two coordinates of n bytes. For n = 32 that is 2 + 128
    // = 130 digits, with x at 2 and y at 66.
    if (hex.size() != 2 + 4 * n || hex.compare(0, 2, "04") != 0)
        return false;
    x = hex.substr(2, 2 * n);
    y = hex.substr(2 + 2 * n);
    return true;
}

namespace {

// The string value after "key": inside one test object.
std::string string_field(const std::string& obj, const std::string& key)
{
    // The quotes belong to the search, so "public" does not match a longer key that merely starts
    // with it. An absent key gives an empty string.
    const size_t k = obj.find("\"" + key + "\"");
    if (k == std::string::npos)
        return {};
    // The value runs to the next quote; escaped quotes are not understood.
    const size_t q1 = obj.find('"', obj.find(':', k) + 1);
    const size_t q2 = obj.find('"', q1 + 1);
    return obj.substr(q1 + 1, q2 - q1 - 1);
}

} // namespace

std::vector<ecdh_vector> load_ecdh_vectors(const std::string& path)
{
    std::vector<ecdh_vector> out;
    const std::string text = read_bytes(path);
    size_t at = 0;
    while ((at = text.find("\"tcId\"", at)) != std::string::npos) {
        // A test case is taken from its "tcId" to the next closing brace, so the fields must
        // follow tcId and contain no nested object.
        const size_t end = text.find('}', at);
        const std::string obj = text.substr(at, end - at);
        ecdh_vector v;
        v.id = std::atoi(obj.c_str() + obj.find(':') + 1);
        v.comment = string_field(obj, "comment");
        v.pub = string_field(obj, "public");
        v.priv = string_field(obj, "private");
        v.shared = string_field(obj, "shared");
        v.result = string_field(obj, "result");
        const size_t f1 = obj.find('[', obj.find("\"flags\""));
        const size_t f2 = obj.find(']', f1);
        std::string flags = obj.substr(f1 + 1, f2 - f1 - 1);
        size_t q = 0;
        // Each round takes one quoted flag and goes on behind its closing quote. An empty array
        // has no quotes and leaves the list empty.
        while ((q = flags.find('"', q)) != std::string::npos) {
            const size_t e = flags.find('"', q + 1);
            v.flags.push_back(flags.substr(q + 1, e - q - 1));
            q = e + 1;
        }
        out.push_back(v);
        at = end;
    }
    return out;
}

bool has_flag(const ecdh_vector& v, const std::string& flag)
{
    for (const auto& f : v.flags) {
        if (f == flag)
            return true;
    }
    return false;
}
