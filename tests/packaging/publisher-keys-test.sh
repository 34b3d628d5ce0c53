#!/bin/sh
# Runs the build's check of MIRVA_PUBLISHER_KEYS (the file that packaging/CMakeLists.txt includes)
# on keys of every kind that a publisher may list by mistake: only Ed25519 public keys pass, and
# every refusal names the file and says why. Then configures the whole tree with a private key,
# which must stop before anything reaches the trust store, and does the same with the folder of
# MIRVA_RELEASE_RECORD_KEYS, whose public key must reach the build tree and turn the check of
# signed records on.
# Usage: publisher-keys-test.sh SOURCE_DIR WORK_DIR
set -eu
source=$1
check=$source/packaging/check-publisher-keys.cmake
work=$2
# shellcheck source=tests/packaging/configure-checks.sh
. "$source/tests/packaging/configure-checks.sh"

openssl genpkey -algorithm ed25519 -out ed25519.key 2>/dev/null
openssl pkey -in ed25519.key -pubout -out ed25519.pem
openssl genpkey -algorithm ed25519 -out other-ed25519.key 2>/dev/null
openssl pkey -in other-ed25519.key -pubout -out other-ed25519.pem
tr -d '\r' <ed25519.pem | sed 's/$/\r/' >crlf.pem
cp ed25519.key private.pem
cat ed25519.key ed25519.pem >private-then-public.pem
cat ed25519.pem ed25519.key >public-then-private.pem
openssl pkey -in ed25519.key -aes-128-cbc -passout pass:secret -out encrypted-private.pem
openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out p256.key 2>/dev/null
openssl ec -in p256.key -out ec-private.pem 2>/dev/null
openssl pkey -in p256.key -pubout -out p256-public.pem
openssl genpkey -algorithm x25519 2>/dev/null | openssl pkey -pubout -out x25519-public.pem
openssl genpkey -algorithm ed448 2>/dev/null | openssl pkey -pubout -out ed448-public.pem
openssl req -x509 -key ed25519.key -subj /CN=publisher -days 1 -out certificate.pem 2>/dev/null
cat ed25519.pem other-ed25519.pem >two-keys.pem
{ echo "publisher: Velloa"; cat ed25519.pem; } >commented.pem
cp ed25519.pem public.key
mkdir folder.pem

# Each line: the list given to MIRVA_PUBLISHER_KEYS, and what the check must say ("" = it passes).
while IFS='|' read -r keys reason; do
  status=0
  cmake -DMIRVA_PUBLISHER_KEYS="$keys" -P "$check" >output.txt 2>&1 || status=$?
  if [ -z "$reason" ]; then
    [ "$status" -eq 0 ] || fail "[$keys] refused: $(cat output.txt)"
    continue
  fi
  [ "$status" -ne 0 ] || fail "[$keys] passed, expected: $reason"
  says output.txt "$reason" || fail "[$keys] said [$(cat output.txt)], expected [$reason]"
done <<'CASES'
ed25519.pem|
crlf.pem|
ed25519.pem;other-ed25519.pem|
|
private.pem|private.pem holds a private key, which would ship with every installer
private-then-public.pem|private-then-public.pem holds a private key
public-then-private.pem|public-then-private.pem holds a private key
encrypted-private.pem|encrypted-private.pem holds a private key
ec-private.pem|ec-private.pem holds a private key
ed25519.pem;private.pem|private.pem holds a private key
p256-public.pem|p256-public.pem is not an Ed25519 public key in PEM
x25519-public.pem|x25519-public.pem is not an Ed25519 public key in PEM
ed448-public.pem|ed448-public.pem is not an Ed25519 public key in PEM
certificate.pem|certificate.pem is not an Ed25519 public key in PEM
two-keys.pem|two-keys.pem is not an Ed25519 public key in PEM
commented.pem|commented.pem is not an Ed25519 public key in PEM
public.key|public.key is not a *.pem file
missing.pem|missing.pem is not a file
folder.pem|folder.pem is not a file
CASES

status=0
cmake -S "$source" -B configured -DMIRVA_BUILD_TESTS=OFF -DMIRVA_BUILD_DEMO=OFF -DMIRVA_BUILD_BENCH=OFF \
  -DMIRVA_RELEASE_SERVICE_BASE_URL=https://releases.example.com \
  -DMIRVA_PUBLISHER_KEYS="$work/private.pem" >output.txt 2>&1 || status=$?
[ "$status" -ne 0 ] || fail "the tree configured with a private key"
says output.txt "private.pem holds a private key" || fail "configuring said: $(cat output.txt)"
[ ! -e configured/share/mirva-installer/trust-store/private.pem ] || fail "the private key reached the trust store"

# The keys that sign release records: a folder, each *.pem in it checked as above.
configure_record_keys() {
  cmake -S "$source" -B "$1" -DMIRVA_BUILD_TESTS=OFF -DMIRVA_BUILD_DEMO=OFF -DMIRVA_BUILD_BENCH=OFF \
    -DMIRVA_RELEASE_SERVICE_BASE_URL=https://releases.example.com -DMIRVA_RELEASE_RECORD_KEYS="$2" >output.txt 2>&1
}
mkdir record-keys-private record-keys
cp private.pem record-keys-private/records.pem
if configure_record_keys records-refused "$work/record-keys-private"; then
  fail "the tree configured with a private record key"
elif ! says output.txt "MIRVA_RELEASE_RECORD_KEYS: $work/record-keys-private/records.pem holds a private key"; then
  fail "configuring with a private record key said: $(cat output.txt)"
fi
[ ! -e records-refused/share/mirva-installer/record-keys/records.pem ] || fail "the private key reached the record keys"
cp ed25519.pem record-keys/records.pem
if ! configure_record_keys records "$work/record-keys"; then
  fail "the tree did not configure with a record key: $(cat output.txt)"
fi
cmp -s ed25519.pem records/share/mirva-installer/record-keys/records.pem || fail "the record key did not reach the build tree"
grep -qxF '#define MIRVA_RELEASE_RECORDS_SIGNED 1' records/generated/BuildSettings.h ||
  fail "a build with record keys does not require signed records"

finish "every key was judged as expected"
