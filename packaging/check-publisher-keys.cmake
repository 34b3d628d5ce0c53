# Stops the configuration unless every file in MIRVA_PUBLISHER_KEYS is exactly one Ed25519 public
# key in PEM, as `openssl pkey -in KEY -pubout` writes it. The trust store is installed and
# packaged with every copy of the installer, so a private key listed by mistake would reach every
# user; and spctl reads the first PUBLIC KEY block of a file, so a private key beside a public one
# would pass a looser test. packaging/CMakeLists.txt includes this file; the same check runs alone
# with `cmake -DMIRVA_PUBLISHER_KEYS=… -P packaging/check-publisher-keys.cmake`.

# The DER prefix of an Ed25519 SubjectPublicKeyInfo (algorithm 1.3.101.112, a 32-byte key) is 12
# bytes, so its base64 text stands alone at the start of the key's one line of 60 characters,
# whose last group holds two bytes: a character with two low zero bits, then one "=".
set(mirva_ed25519_public_key_line "^MCowBQYDK2VwAyEA[A-Za-z0-9+/]+[AEIMQUYcgkosw048]=$")
set(mirva_ed25519_public_key_line_length 60)
# Far more than the 113 bytes of such a key; spctl reads no larger key file.
set(mirva_publisher_key_size_limit 4096)

# Stops the configuration: `key`, listed by the setting `setting`, is refused for `reason`.
function(mirva_refuse_publisher_key setting key reason)
  message(FATAL_ERROR "${setting}: ${key} ${reason}")
endfunction()

# Checks the file `key` that the setting `setting` names: MIRVA_PUBLISHER_KEYS, or the folder of
# MIRVA_RELEASE_RECORD_KEYS, whose keys ship with every installer in the same way.
function(mirva_check_publisher_key setting key)
  if(NOT key MATCHES "\\.pem$")
    mirva_refuse_publisher_key(${setting} "${key}" "is not a *.pem file: the trust store reads only *.pem")
  endif()
  if(NOT EXISTS "${key}" OR IS_DIRECTORY "${key}")
    mirva_refuse_publisher_key(${setting} "${key}" "is not a file")
  endif()
  file(SIZE "${key}" size)
  if(size GREATER mirva_publisher_key_size_limit)
    mirva_refuse_publisher_key(${setting} "${key}" "is larger than any public key (${size} bytes)")
  endif()
  file(READ "${key}" content)
  if(content MATCHES "PRIVATE KEY-----")
    mirva_refuse_publisher_key(${setting} "${key}" "holds a private key, which would ship with every installer. \
List only the public half: openssl pkey -in KEY -pubout -out NAME.pem")
  endif()
  string(STRIP "${content}" content)
  string(REPLACE "\r\n" "\n" content "${content}")
  set(line "")
  if(content MATCHES "^-----BEGIN PUBLIC KEY-----\n([^\n]*)\n-----END PUBLIC KEY-----$")
    set(line "${CMAKE_MATCH_1}")
  endif()
  string(LENGTH "${line}" length)
  if(NOT line MATCHES "${mirva_ed25519_public_key_line}" OR NOT length EQUAL mirva_ed25519_public_key_line_length)
    mirva_refuse_publisher_key(${setting} "${key}" "is not an Ed25519 public key in PEM (one PUBLIC KEY block and nothing \
else, as `openssl pkey -in KEY -pubout` writes it for a key made with `openssl genpkey -algorithm ed25519`)")
  endif()
endfunction()

foreach(key IN LISTS MIRVA_PUBLISHER_KEYS)
  mirva_check_publisher_key(MIRVA_PUBLISHER_KEYS "${key}")
endforeach()
