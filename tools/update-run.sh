#!/usr/bin/env bash
# update-run.sh BUILD PROGRAM [ARGS...]: runs the update tests (PROGRAM) under Wine against an
# update server of their own.
#
# The test keys and certificates are made at test time in BUILD/tests/update-keys, once a day (they
# are valid for two): a test root with its revocation list, code-signing certificates issued by it
# for the publisher (BUILD/tests/update-test.env names it) and for another publisher, certificates
# in the publisher's name that must be refused (self-signed, expired, not yet valid, issued for
# other purposes than signing code), and a self-signed server certificate that nobody trusts. The test root goes into the Root store of the
# build's prefix once (Wine's certificate chains take the roots a process finds when it starts, and
# reading the store costs seconds). Each run then makes, in a fresh folder inside the build tree, a
# TLS certificate for localhost naming the run's revocation list address, and the stand-in installer
# unsigned, signed by each of these signers, signed and then changed, and a file of 2200 bytes; starts
# tools/update-server.py on 127.0.0.1 and tells the program where everything is
# (TESSAREL_UPDATE_RUN, TESSAREL_UPDATE_HTTP, TESSAREL_UPDATE_HTTPS, TESSAREL_UPDATE_HTTPS_STRANGER:
# the server whose root nobody trusts). The installers that TESSAREL_UPDATE_SIGN names are signed by
# the publisher into the run's files/ as well. When the program has ended the server is ended by its
# process id; the folder is removed unless the program failed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath -m "${1:?build dir}"); shift
# Listing the tests needs no server.
for arg in "$@"; do
  [ "$arg" = "--gtest_list_tests" ] && exec "$here/wine-env.sh" exec "$build" "$@"
done
# shellcheck source=/dev/null
source "$build/tests/update-test.env" # PUBLISHER, STANDIN, TEST_ROOT

ssl() { openssl "$@" >/dev/null 2>&1; }
# Debian's interpreter directly: a version manager's wrapper in front of it costs seconds a call.
py=/usr/bin/python3
[ -x "$py" ] || py=python3

# --- Keys and certificates of the build, renewed daily -------------------------------------------
keys="$build/tests/update-keys"
mkdir -p "$keys"
exec 8>"$keys.lock"
flock 8
# "ready.2": the keys of this script's signers are all there (an older set lacks some).
if [ -z "$(find "$keys/ready.2" -mmin -1440 2>/dev/null)" ]; then
  rm -f "$keys"/*
  (
    cd "$keys"
    ssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -subj "/CN=Tessarel Test Root" \
      -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign"
    openssl x509 -in ca.pem -outform DER -out ca.der
    printf '[ca]\ndefault_ca=test\n[test]\ndatabase=index.txt\ncrlnumber=crlnumber\ndefault_md=sha256\ndefault_crl_days=2\n' >ca.cnf
    : >index.txt; echo 01 >crlnumber
    ssl ca -config ca.cnf -gencrl -keyfile ca.key -cert ca.pem -out ca.crl.pem
    openssl crl -in ca.crl.pem -outform DER -out ca.crl
    for name in tls publisher other; do ssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$name.key"; done
    signing="keyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n"
    for signer in "publisher:$PUBLISHER" "other:Fremder Herausgeber"; do
      name=${signer%%:*}
      ssl req -new -key "$name.key" -out "$name.csr" -subj "/CN=${signer#*:}"
      printf '%b' "$signing" >"$name.ext"
      ssl x509 -req -in "$name.csr" -CA ca.pem -CAkey ca.key -CAcreateserial -out "$name.pem" -days 2 -extfile "$name.ext"
      cat "$name.pem" ca.pem >"$name.chain.pem"
    done
    # Signers that name the publisher and must all the same be refused: one that made its own
    # certificate, one whose certificate the test root issued for other purposes, and two whose
    # certificates are out of their validity period while these keys are in use (issued with the CA
    # tool, which takes dates).
    ssl req -x509 -newkey rsa:2048 -nodes -keyout selfsigned.key -out selfsigned.pem -days 2 -subj "/CN=$PUBLISHER" \
      -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning"
    printf '[ca]\ndefault_ca=test\n[test]\ndatabase=issued.txt\nnew_certs_dir=.\nserial=issued.serial\ndefault_md=sha256\npolicy=any\nunique_subject=no\n[any]\ncommonName=supplied\n' >issue.cnf
    : >issued.txt; openssl rand -hex 8 >issued.serial
    stamp() { date -u -d "$1" +%Y%m%d%H%M%SZ; }
    for signer in "expired:$(stamp '-5 days'):$(stamp '-3 days'):codeSigning" \
                  "notyet:$(stamp '+3 days'):$(stamp '+5 days'):codeSigning" \
                  "nocodesign:$(stamp '-1 hour'):$(stamp '+2 days'):serverAuth"; do
      IFS=: read -r name from until usage <<<"$signer"
      ssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$name.key"
      ssl req -new -key "$name.key" -out "$name.csr" -subj "/CN=$PUBLISHER"
      printf 'keyUsage=critical,digitalSignature\nextendedKeyUsage=%s\n' "$usage" >"$name.ext"
      ssl ca -batch -notext -config issue.cnf -cert ca.pem -keyfile ca.key -in "$name.csr" -out "$name.pem" \
        -startdate "$from" -enddate "$until" -extfile "$name.ext"
      cat "$name.pem" ca.pem >"$name.chain.pem"
    done
    # A server certificate of its own root, which nobody trusts.
    ssl req -x509 -newkey rsa:2048 -nodes -keyout stranger.key -out stranger.pem -days 2 -subj "/CN=localhost" \
      -addext "subjectAltName=DNS:localhost"
    touch ready.2
  )
fi
root_mark="${TESSAREL_WINEPREFIX:-$build/wineprefix}/.tessarel-update-root-$(sha256sum "$keys/ca.der" | cut -c1-16)"
if [ ! -f "$root_mark" ]; then
  "$here/wine-env.sh" exec "$build" "$TEST_ROOT" "$keys/ca.der"
  touch "$root_mark"
fi
flock -u 8
exec 8>&-

# --- This run ---------------------------------------------------------------------------------------
run=$(mktemp -d "$build/tests/update-run.XXXXXX")
server=""
finish() {
  local rc=$?
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
  [ "$rc" -eq 0 ] && rm -rf "$run"
  exit "$rc"
}
trap finish EXIT

cd "$run"
mkdir -p files www/download appdata
cp "$keys/ca.crl" www/ca.crl
# Three free ports; the TLS certificate names where its root's revocation list is (Windows checks it).
read -r http_port https_port stranger_port < <("$py" -c '
import socket
s = [socket.socket() for _ in range(3)]
for x in s: x.bind(("127.0.0.1", 0))
print(*[x.getsockname()[1] for x in s])')
ssl req -new -key "$keys/tls.key" -out tls.csr -subj "/CN=localhost"
printf '%b' "subjectAltName=DNS:localhost,IP:127.0.0.1\nextendedKeyUsage=serverAuth\ncrlDistributionPoints=URI:http://127.0.0.1:$http_port/ca.crl\n" >tls.ext
ssl x509 -req -in tls.csr -CA "$keys/ca.pem" -CAkey "$keys/ca.key" -set_serial "0x$(openssl rand -hex 8)" -out tls.pem \
  -days 1 -extfile tls.ext

cp "$STANDIN" files/unsigned.exe
for signer in publisher other expired notyet nocodesign; do
  osslsigncode sign -certs "$keys/$signer.chain.pem" -key "$keys/$signer.key" -h sha256 -in files/unsigned.exe \
    -out "files/$signer.exe" >/dev/null
done
osslsigncode sign -certs "$keys/selfsigned.pem" -key "$keys/selfsigned.key" -h sha256 -in files/unsigned.exe \
  -out files/selfsigned.exe >/dev/null
# Further installers named in TESSAREL_UPDATE_SIGN (Unix paths separated by ":"), signed by the
# publisher into files/ under their own names: the installer tests update to the real installer.
IFS=: read -r -a extra_installers <<<"${TESSAREL_UPDATE_SIGN:-}"
for installer in "${extra_installers[@]}"; do
  osslsigncode sign -certs "$keys/publisher.chain.pem" -key "$keys/publisher.key" -h sha256 -in "$installer" \
    -out "files/$(basename "$installer")" >/dev/null
done
"$py" - <<'FILES'
data = bytearray(open("files/publisher.exe", "rb").read())
data[len(data) // 3] ^= 0xFF  # inside the signed sections, far from the signature at the end
open("files/tampered.exe", "wb").write(data)
open("files/small.exe", "wb").write(b"MZ" + bytes(2198))
FILES

"$py" "$here/update-server.py" "$run/www" "$run/requests.log" "$http_port" "$https_port" "$stranger_port" \
  tls.pem "$keys/tls.key" "$keys/stranger.pem" "$keys/stranger.key" 600 \
  >"$run/server.log" 2>&1 </dev/null &
server=$!
for _ in $(seq 1 100); do [ -f requests.log.ready ] && break; sleep 0.05; done
[ -f requests.log.ready ] || { echo "update-run: the update server did not start" >&2; exit 1; }
export TESSAREL_UPDATE_RUN="$run" TESSAREL_UPDATE_HTTP="http://127.0.0.1:$http_port"
export TESSAREL_UPDATE_HTTPS="https://localhost:$https_port"
export TESSAREL_UPDATE_HTTPS_STRANGER="https://localhost:$stranger_port"
cd - >/dev/null
"$here/wine-env.sh" exec "$build" "$@"
