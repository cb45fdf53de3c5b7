#pragma once
// Whether a peer certificate is made out to an IP address.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <mbedtls/x509_crt.h>

namespace ventrix {

// The bytes of a host written as an IPv4 or IPv6 address (4 or 16, the IPv6 brackets of a
// URI allowed); none for a host name.
std::optional<std::vector<unsigned char>> addressBytes(const std::string& host);

// True when one of the certificate's subjectAltName iPAddress entries holds exactly these
// bytes. The entries are read from the raw extension: mbedTLS compares only the common name
// and the DNS names with the name it expects.
bool namesAddress(const mbedtls_x509_crt& certificate, std::span<const unsigned char> address);

}  // namespace ventrix
