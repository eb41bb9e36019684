#!/bin/sh
# Makes the test keys under tests/data/gnupg once; the tests only import them.
#   tests/data/gnupg/make-keys.sh tests/data/gnupg
# GnuPG 1.4 (gpg1) keys in gnupg1-*.asc, GnuPG 2.2 (gpg) keys in gnupg2-*.asc:
#   alice    RSA 2048, signs and enciphers (GnuPG 2: an RSA 2048 enciphering subkey)
#   bob      a second signing key (GnuPG 1: RSA 1024, GnuPG 2: the default curve key)
#   mallory  like bob, its user id holds "[GNUPG:] GOODSIG <alice's key id>"
#   carol    like bob, public key only
#   erik     RSA 2048, made and signing on 2020-01-01, expired a day later
#   rita     RSA 2048, revoked after signing
# (erik and rita: public keys in signers-expired-revoked.asc for both
# programs; their signatures of signed.txt in signed.txt.erik.sig and
# signed.txt.rita.sig.)
# Passphrases: "alice pass 1", "bob pass 2", "mallory pass 3", "carol pass 4"
# (test keys only). The passphrases go through standard input.
set -eu
out=${1:?output folder}
work=$(mktemp -d /tmp/qmk.XXXXXX)
trap 'GNUPGHOME=$work/h2 gpgconf --kill gpg-agent 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -m 700 "$work/h1" "$work/h2"
printf 'allow-loopback-pinentry\n' > "$work/h2/gpg-agent.conf"

fpr_of() { # program home uid
    GNUPGHOME=$2 $1 --batch --with-colons --fingerprint --list-keys "$3" | awk -F: '$1=="fpr"{print $10; exit}'
}

# GnuPG 1.4
g1() { GNUPGHOME=$work/h1 gpg1 --batch --no-secmem-warning "$@"; }
make1() { # length uid passphrase
    printf 'Key-Type: RSA\nKey-Length: %s\nName-Real: %s\nPassphrase: %s\nExpire-Date: 0\n%%commit\n' \
        "$1" "$2" "$3" | g1 --gen-key
}
make1 2048 "Alice Test <alice@example.org>" "alice pass 1"
make1 1024 "Bob Test <bob@example.org>" "bob pass 2"
alice1=$(fpr_of gpg1 "$work/h1" alice@example.org)
make1 1024 "Mallory [GNUPG:] GOODSIG $(echo "$alice1" | cut -c25-40) Alice Test" "mallory pass 3"
make1 1024 "Carol Test <carol@example.org>" "carol pass 4"
g1 --armor --export-secret-keys "Alice Test" "Bob Test" "Mallory" > "$out/gnupg1-secret.asc"
g1 --armor --export "Carol Test" > "$out/gnupg1-carol.asc"

# GnuPG 2.2
g2() { GNUPGHOME=$work/h2 gpg --batch --pinentry-mode loopback --passphrase-fd 0 "$@"; }
echo "alice pass 1" | g2 --quick-gen-key "Alice Test <alice@example.org>" rsa2048 sign,cert never
alice2=$(fpr_of gpg "$work/h2" alice@example.org)
echo "alice pass 1" | g2 --quick-add-key "$alice2" rsa2048 encr never
echo "bob pass 2" | g2 --quick-gen-key "Bob Test <bob@example.org>" future-default default never
echo "mallory pass 3" | g2 --quick-gen-key "Mallory [GNUPG:] GOODSIG $(echo "$alice2" | cut -c25-40) Alice Test" \
    future-default default never
echo "carol pass 4" | g2 --quick-gen-key "Carol Test <carol@example.org>" future-default default never
: > "$out/gnupg2-secret.asc"
for who in "alice pass 1:alice@example.org" "bob pass 2:bob@example.org" "mallory pass 3:Mallory"; do
    pass=${who%%:*}
    echo "$pass" | g2 --armor --export-secret-keys "$(fpr_of gpg "$work/h2" "${who#*:}")" >> "$out/gnupg2-secret.asc"
done
GNUPGHOME=$work/h2 gpg --batch --armor --export "Carol Test" > "$out/gnupg2-carol.asc"

# An expired and a revoked signer, with a signature each.
printf 'a document signed by two keys that are no longer good\n' > "$out/signed.txt"
g3() { GNUPGHOME=$work/h3 gpg --batch --pinentry-mode loopback --passphrase-fd 0 "$@"; }
mkdir -m 700 "$work/h3"
printf 'allow-loopback-pinentry\n' > "$work/h3/gpg-agent.conf"
echo "erik pass 5" | g3 --faked-system-time 20200101T000000 --quick-gen-key "Erik Expired <erik@example.org>" \
    rsa2048 sign,cert 1d
echo "erik pass 5" | g3 --faked-system-time 20200101T010000 --local-user erik@example.org \
    --output "$out/signed.txt.erik.sig" --detach-sign "$out/signed.txt"
echo "rita pass 6" | g3 --quick-gen-key "Rita Revoked <rita@example.org>" rsa2048 sign,cert never
echo "rita pass 6" | g3 --local-user rita@example.org --output "$out/signed.txt.rita.sig" --detach-sign "$out/signed.txt"
rita=$(fpr_of gpg "$work/h3" rita@example.org)
sed 's/^:-----BEGIN/-----BEGIN/' "$work/h3/openpgp-revocs.d/$rita.rev" | GNUPGHOME=$work/h3 gpg --batch --import
GNUPGHOME=$work/h3 gpg --batch --armor --export erik@example.org rita@example.org > "$out/signers-expired-revoked.asc"
GNUPGHOME=$work/h3 gpgconf --kill gpg-agent
