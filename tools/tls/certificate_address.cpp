/*
 * Turns a host literal into raw address bytes and looks for those bytes in a certificate's
 * subjectAltName. namesAddress walks the raw DER extensions with one moving pointer and hands the
 * matching value to holdsAddress, which walks the names inside it. Both step over entries by their
 * encoded lengths, and DER that fails to parse ends the search with no match.
 */
#include "tools/tls/certificate_address.hpp"

#include <algorithm>

#include <boost/asio/ip/address.hpp>

#include <mbedtls/asn1.h>
#include <mbedtls/oid.h>

namespace ventrix {

namespace {

constexpr int kSequence = MBEDTLS_ASN1_CONSTRUCTED | MBEDTLS_ASN1_SEQUENCE;
// GeneralName ::= CHOICE { ..., iPAddress [7] IMPLICIT OCTET STRING, ... }
constexpr unsigned char kIpAddressTag = MBEDTLS_ASN1_CONTEXT_SPECIFIC | 7;

bool holdsAddress(unsigned char* p, const unsigned char* end, std::span<const unsigned char> address) {
    std::size_t len = 0;
    // GeneralNames ::= SEQUENCE SIZE (1..MAX) OF GeneralName
    if (mbedtls_asn1_get_tag(&p, end, &len, kSequence) != 0) return false;
    end = p + len;
    while (p < end) {
        const unsigned char tag = *p++;
        if (mbedtls_asn1_get_len(&p, end, &len) != 0) return false;
        // The four-iterator form compares lengths too, so a 4-byte IPv4 address never matches a
        // 16-byte entry, even an IPv4-mapped one.
        if (tag == kIpAddressTag && std::equal(p, p + len, address.begin(), address.end())) return true;
        p += len;
    }
    return false;
}

}  // namespace

std::optional<std::vector<unsigned char>> addressBytes(const std::string& host) {
    std::string literal = host;
    // "[::1]" becomes "::1", since make_address takes no brackets.
    if (literal.size() >= 2 && literal.front() == '[' && literal.back() == ']') literal = literal.substr(1, literal.size() - 2);
    boost::system::error_code notLiteral;
    const auto address = boost::asio::ip::make_address(literal, notLiteral);
    if (notLiteral) return std::nullopt;
    if (address.is_v4()) {
        const auto bytes = address.to_v4().to_bytes();
        return std::vector<unsigned char>(bytes.begin(), bytes.end());
    }
    const auto bytes = address.to_v6().to_bytes();
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

bool namesAddress(const mbedtls_x509_crt& certificate, std::span<const unsigned char> address) {
    // v3_ext holds the DER of Extensions ::= SEQUENCE SIZE (1..MAX) OF Extension.
    unsigned char* p = certificate.v3_ext.p;
    if (!p) return false;
    const unsigned char* end = p + certificate.v3_ext.len;
    std::size_t len = 0;
    if (mbedtls_asn1_get_tag(&p, end, &len, kSequence) != 0) return false;
    end = p + len;
    while (p < end) {
        // Extension ::= SEQUENCE { extnID OID, critical BOOLEAN DEFAULT FALSE, extnValue OCTET STRING }
        if (mbedtls_asn1_get_tag(&p, end, &len, kSequence) != 0) return false;
        // Kept because p moves through the fields: this end bounds their reads and is where the
        // next extension starts.
        unsigned char* const next = p + len;
        mbedtls_x509_buf oid{};
        oid.tag = MBEDTLS_ASN1_OID;
        if (mbedtls_asn1_get_tag(&p, next, &oid.len, MBEDTLS_ASN1_OID) != 0) return false;
        oid.p = p;
        p += oid.len;
        int critical = 0;
        // DER leaves critical out when it is false, so the tag here may already be extnValue's.
        // mbedTLS then reports an unexpected tag without moving p, and the octet string is read
        // from the same place.
        const int rc = mbedtls_asn1_get_bool(&p, next, &critical);
        if (rc != 0 && rc != MBEDTLS_ERR_ASN1_UNEXPECTED_TAG) return false;
        if (mbedtls_asn1_get_tag(&p, next, &len, MBEDTLS_ASN1_OCTET_STRING) != 0) return false;
        if (MBEDTLS_OID_CMP(MBEDTLS_OID_SUBJECT_ALT_NAME, &oid) == 0) return holdsAddress(p, p + len, address);
        p = next;
    }
    return false;
}

}  // namespace ventrix
