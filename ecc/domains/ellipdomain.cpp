/*
 * Holds the built-in curve domains as hex text and turns them into numbers, and looks after two
 * things derived from a domain's values: the a = -3 mark and the lean form of p. Loading a
 * built-in domain takes the mark from its table and leaves p without a lean form, so check_fast
 * has to follow where that form is wanted. The constructor from values computes both itself, and
 * copying carries both over from the source.
 */
#include "ecc/domains/ellipdomain.h"

#include "core/translate.h"

namespace {

// Only a may be null; every other text is parsed unconditionally. The mark is copied without a
// check, so a table may say 1 only when A = p - 3.
struct builtin_text {
    const char* name;
    const char* a; // nullptr: A = p - 3
    const char* b;
    const char* p;
    const char* q;
    const char* x0;
    const char* y0;
    unsigned char mark;
};

// brainpoolP256r1 (RFC 5639).
const builtin_text p256r1 = {
    "p256r1",
    "7D5A0975FC2C3057EEF67530417AFFE7FB8055C126DC5C6CE94A4B44F330B5D9",
    "26DC5C6CE94A4B44F330B5D9BBD77CBF958416295CF7E1CE6BCCDC18FF8C07B6",
    "A9FB57DBA1EEA9BC3E660A909D838D726E3BF623D52620282013481D1F6E5377",
    "A9FB57DBA1EEA9BC3E660A909D838D718C397AA3B561A6F7901E0E82974856A7",
    "8BD2AEB9CB7E57CB2C4B482FFC81B7AFB9DE27E1E3BD23C23A4453BD9ACE3262",
    "547EF835C3DAC4FD97F8461A14611DC9C27745132DED8E545C1D54C72F046997",
    0,
};

// A as written exceeds p (both have 64 digits, starting DE and 11), so it depends on the reduction
// in load_builtin. x0 is only 32 digits long; the texts need not match p in length.
const builtin_text stretchdom_253 = {
    "stretchdom_253",
    "DEADBEEF15BADF00DDEADBEEF15BADF00DDEADBEEFDEADBEEFDEADBEEFDEADBE",
    "0DEADBEEF15BADF00DDEADBEEF15BADF00BADF00DBADF00DBADF00DBADF00E52",
    "1192C2E34A93083FAE40C0B6D2669AE52B14C8844368D0C10A9AC65C1AE5F903",
    "1192C2E34A93083FAE40C0B6D2669AE555D812FB557FD38C61B363BBEEC17731",
    "0badf00dbadf00dbadf00dbadf00dbb0",
    "05602b4e978a750f400c44c1e46833eacc9aa44b2796de575d2e6f901990187f",
    0,
};

// Adjacent pieces join into one number, and the breaks between them mean nothing. p has 88 + 88 +
// 80 = 256 digits, which makes 1024 bits.
const builtin_text stretchdom_1024 = {
    "stretchdom_1024",
    "b0b00ad02e500a11ce00b0b00ad02e500a11ce00b0b00ad02e500a11ce00b0b00ad02e500a11ce00b0b00ad0"
    "2e500a11ce00b0b00ad02e500a11ce00b0b00ad02e500a11ce00b0b00ad02e500a11ce00b0b00ad02e500a11"
    "ce00b0b00ad02e500a11ce00b0b00ad02e500a11ce00b0b00ad02e500a11ce000000000000000000",
    "de5001500dead0000ae5001500900d0000f1ea5001500be540000f1ea5001500c0010000f1ea5ff15ff25a5a"
    "fe00000000000000000000000000000006c06c057a813fe4fc86eea79422c2f42581b924c73626b35043223f"
    "6c24edb1b00000000000000000000000000000000000000000000000000000000000000000000163",
    "deadbeef001500bad00f00d00deadbeef001500bad00f00d00deadbeef001500bad00f00d00deadbeef00150"
    "0bad00f00d00deadbeef001500bad00f00d00deadbeef001500bad00f00d00deadbeef001500bad00f00d00d"
    "eadbeef001500bad00f00d00deadbeef001500bad00f00d00deadbeef001500bad00f00d00000553",
    "deadbeef001500bad00f00d00deadbeef001500bad00f00d00deadbeef001500bad00f00d00deadbeef00150"
    "0bad00f00d00deadbeef001500bad00f00d00dea795ed3665842e7c5bbe6164c8694f28bfecbbdccaf14eb1d"
    "029be82868f7167ee3d3492126a4eee72ff26a1a9461187a59b40cc8bcfbe87af0405c66f562d68d",
    "0de5ff15ffdeadffffae5ff15ff900dfffff1ea5ff15ffbe54fffff1ea5ff15ffc001fffff1ea5ff15ff25a5"
    "afe0000000de5ff15ffdeadffffae5ff15ff900dfffff1ea5ff15ffbe54fffff1ea5ff15ffc001fffff1ea5f"
    "f15ff25a5afe0000000deadbeef15badf00d00400a11ce00a2d00b0b000000000000000000000001",
    "26f3cec2a668d0d3262431b83d8324cb8314c306a7e619c40cd25964492c5dbcf2a179da1d75c1758a158939"
    "c351c4cfcab769575fc6c4c31e9505ce161d800c7b49255813c3190a5595b5f6a7514a60f8efc8b9eef49c4c"
    "b1c536cbba81e3bf81816790d45b71b14c886c00915e2c9180a6a249eec84097c3cd8f85eb0d05fd",
    0,
};

// A is derived when loading: p ends in e7, so A ends in e4, which agrees with the mark of 1.
const builtin_text velmor_768_1 = {
    "velmor_768_1",
    nullptr,
    "de5ff15ffdeadffffae5ff15ff900dfffff1ea5ff15ffbe54fffff1ea5ff15ffc001fffff1ea5ff15ff25a5a"
    "fe0000000000f0000000d672c90d27a8070266ee8fc8e4b016d9ec4f0edbef9abd2dfd1e8c429db5e2c40000"
    "0000000000000185",
    "fb00000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "00000000000000e7",
    "faffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
    "ffffffff823dec7f8ef180dc44c9e5cd2c1e351b51faf52779db9decc9a3e13d526b0eb2b1816ddd401d83de"
    "0dd0f3999de2fc4f",
    "de5ff15ffdeadffffae5ff15ff900dfffff1ea5ff15ffbe54fffff1ea5ff15ffc001fffff1ea5ff15ff25a5a"
    "fede5ff15ffdeadffffae5ff15ff900dfffff1ea5ff15ffbe54fffff1ea5ff15ffc001fffff1ea5ff15ff25a"
    "5afeffffffffffff",
    "0559cdf3dc6b1e8e0364eb9bdac0b9b72e714c2a6e14a2cc9a188a4e6f67599b83886d1cdf4e1272f282c51b"
    "2bfee63f425f210a7f5b80de67d1d64a19bb8f4e1739d16acf3635efc7a8ff6840f93f0d4c6e6be5298275b2"
    "bad0b84aef2dec95",
    1,
};

void parse(longnumber& n, const char* hex)
{
    n.from_hex(translated(hex));
    n.setsize(1);
    n.makeroom(4);
}

// Overwrites every field of dom with the built-in domain.
void load_builtin(ellipdomain& dom, const builtin_text& text)
{
    // The lean form belongs to the old p and must go before p is overwritten.
    dom.modul.drop_lean();
    if (text.a)
        parse(dom.coeff_a, text.a);
    parse(dom.coeff_b, text.b);
    parse(dom.modul, text.p);
    // This has to come after p is parsed, since A starts as a copy of it.
    if (!text.a) { // A = p - 3
        dom.coeff_a.assign(dom.modul, 0);
        dom.coeff_a.decrement();
        dom.coeff_a.decrement();
        dom.coeff_a.decrement();
    }
    dom.coeff_a.lonumodulo_qqq(dom.modul);
    dom.coeff_b.lonumodulo_qqq(dom.modul);
    parse(dom.q_modul, text.q);
    parse(dom.d0.x, text.x0);
    parse(dom.d0.y, text.y0);
    // The domain may have held a neutral base point before, and parsing x and y does not reset
    // that flag.
    dom.d0.neutral = 0;
    dom.name = translated(text.name);
    dom.a_minus3 = text.mark;
}

// p = A + 3 as numbers.
bool a_is_minus3(const longnumber& a, const longnumber& p)
{
    // Counts up on a copy, so the caller's A stays as it is and a small p cannot push the value
    // below zero. The test is not modulo p: with p = 23, A = 20 matches, but A = 43 gives 46 and
    // does not, although it is also -3 mod 23.
    longnumber a3(a);
    a3.makeroom(2);
    a3.increment();
    a3.increment();
    a3.increment();
    return a3.compare(p) == 0;
}

} // namespace

ellipdomain::ellipdomain() : a_minus3(0)
{
    load_builtin(*this, p256r1);
}

ellipdomain::ellipdomain(const longnumber& a, const longnumber& b, const longnumber& p,
                         const longnumber& q, const ellpoint& base, const wxString& domain_name)
    : name(domain_name), coeff_a(a), coeff_b(b), modul(p), q_modul(q), d0(base), a_minus3(0)
{
    // Any lean form that came along with the copied p is discarded and built anew below. A is not
    // reduced here, so an A at or above p gets mark 0.
    modul.drop_lean();
    a_minus3 = a_is_minus3(coeff_a, modul) ? 1 : 0;
    modul.makelean();
}

ellipdomain::ellipdomain(const ellipdomain& other) : a_minus3(0)
{
    assign(other);
}

ellipdomain& ellipdomain::operator=(const ellipdomain& other)
{
    assign(other);
    return *this;
}

ellipdomain::~ellipdomain()
{
    modul.drop_lean();
}

int ellipdomain::assign(const ellipdomain& source)
{
    // Without this exit, self-assignment would drop the lean form before the source is asked
    // whether it has one, and so lose it.
    if (this == &source)
        return 1;
    modul.drop_lean();
    coeff_a.assign(source.coeff_a, 0);
    coeff_b.assign(source.coeff_b, 0);
    modul.assign(source.modul, source.modul.lean ? 1 : 0);
    q_modul.assign(source.q_modul, 0);
    d0.assign(source.d0);
    name = source.name;
    a_minus3 = source.a_minus3;
    return 1;
}

int ellipdomain::check_fast()
{
    // There is no else branch: a mark set earlier survives even when this test fails, so after
    // changing A or p by hand the mark has to be cleared first.
    if (a_is_minus3(coeff_a, modul))
        a_minus3 = 1;
    modul.makelean();
    return 1;
}

int ellipdomain::qbits()
{
    // topbit counts from 0: the q of stretchdom_253 has 64 hex digits led by a 1, so its top bit
    // is 63 * 4 = 252 and the length 253.
    return q_modul.topbit() + 1;
}

int ellipdomain::set_stretchdom_253()
{
    load_builtin(*this, stretchdom_253);
    return 1;
}

int ellipdomain::set_stretchdom_1024()
{
    load_builtin(*this, stretchdom_1024);
    return 1;
}

int ellipdomain::set_velmor_768_1()
{
    load_builtin(*this, velmor_768_1);
    return 1;
}
