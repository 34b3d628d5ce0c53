#pragma once

#include <string>

// What a signed bundle carries in Contents/_CodeSignature: the manifest, exactly the bytes that
// are signed; the raw 64-byte Ed25519 signature of them; and the public key that verifies it.
struct SignatureFiles {
    std::string manifest; // CodeResources
    std::string signature; // CodeSignature
    std::string publicKeyPem; // SigningKey.pem
};

// Any thread. Reads the signature folder of the open bundle folder `bundle`, which must hold
// these three regular files and nothing else, the key file exactly as writeSignatureFiles writes
// it. Throws ToolError otherwise.
SignatureFiles readSignatureFiles(int bundle);

// Any thread. Writes the three files into the bundle's signature folder, creating it in an
// existing Contents folder. Throws ToolError when it cannot.
void writeSignatureFiles(int bundle, const SignatureFiles& files);
