#!/usr/bin/env bash
# Makes the demo server's test certificate authority and its server certificate for 127.0.0.1 and localhost.
# The keys exist only in the build folder; nothing secret is kept in the repository.
set -euo pipefail
out=${1:?usage: make-certs.sh OUTPUT-FOLDER}
mkdir -p "$out"
cd "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
curve=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
openssl req -x509 "${curve[@]}" -keyout "$tmp/ca.key" -out "$tmp/ca.pem" -days 3650 -sha256 \
  -subj "/O=Tallix demo/CN=Tallix demo certificate authority" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
openssl req "${curve[@]}" -keyout "$tmp/server.key" -out "$tmp/server.csr" -sha256 \
  -subj "/O=Tallix demo/CN=localhost" 2>/dev/null
cat > "$tmp/server.ext" <<'EXT'
basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectAltName=IP:127.0.0.1,DNS:localhost
EXT
openssl x509 -req -in "$tmp/server.csr" -CA "$tmp/ca.pem" -CAkey "$tmp/ca.key" -CAcreateserial \
  -out "$tmp/server.pem" -days 825 -sha256 -extfile "$tmp/server.ext" 2>/dev/null
# The same key under certificates the client must refuse: one issued for another name, one long expired.
cat > "$tmp/other.ext" <<'EXT'
basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectAltName=DNS:reports.example.org
EXT
openssl x509 -req -in "$tmp/server.csr" -CA "$tmp/ca.pem" -CAkey "$tmp/ca.key" -CAcreateserial \
  -out "$tmp/other-name.pem" -days 825 -sha256 -extfile "$tmp/other.ext" 2>/dev/null
mkdir -p "$tmp/ca-db"
: > "$tmp/ca-db/index.txt"
echo 1000 > "$tmp/ca-db/serial"
cat > "$tmp/ca.cnf" <<CNF
[ca]
default_ca = demo
[demo]
database = $tmp/ca-db/index.txt
serial = $tmp/ca-db/serial
new_certs_dir = $tmp/ca-db
default_md = sha256
policy = any
[any]
organizationName = optional
commonName = supplied
CNF
openssl ca -batch -config "$tmp/ca.cnf" -cert "$tmp/ca.pem" -keyfile "$tmp/ca.key" -in "$tmp/server.csr" \
  -out "$tmp/expired.pem" -startdate 20200101000000Z -enddate 20200201000000Z -extfile "$tmp/server.ext" \
  -notext 2>/dev/null
# A second authority that signed nothing here: trusting it instead of the demo one must fail.
openssl req -x509 "${curve[@]}" -keyout "$tmp/other.key" -out "$tmp/other-ca.pem" -days 3650 -sha256 \
  -subj "/O=Tallix demo/CN=Unrelated certificate authority" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
cp "$tmp/ca.pem" "$tmp/server.pem" "$tmp/server.key" "$tmp/other-ca.pem" "$tmp/other-name.pem" "$tmp/expired.pem" .
chmod 600 server.key
