#pragma once
// Certificates for TLS tests, made once per test process with the `openssl` command in a
// temporary directory that is removed when the process ends. All keys are EC P-256 so that the
// set is quick to make.
//
// The good server certificate names "localhost" (subject CN and DNS alternative name) and is
// signed by the test CA. The bad ones: one signed by the CA for another name, one for
// "localhost" signed by a CA that the tests never trust, and one for "localhost" signed by
// itself.
//
// Certificates for addresses, all signed by the CA: one whose alternative names hold the IP
// address 127.0.0.1 (after a DNS name and another address), one with the IP address ::1 alone,
// and two that name 127.0.0.1 only as text: as a DNS alternative name, and as the subject CN
// of a certificate without alternative names.
#include <string>
#include <vector>

namespace testsupport {

struct CertPair {
    std::string cert;  // PEM certificate path
    std::string key;   // PEM private key path
};

class TestCerts {
public:
    // The process-wide set; throws std::runtime_error when openssl fails.
    static const TestCerts& get();

    const std::string& dir() const { return dir_; }
    const std::string& caCert() const { return caCert_; }        // PEM
    const std::string& caCertDer() const { return caCertDer_; }  // the same certificate in DER
    const CertPair& good() const { return good_; }
    const CertPair& wrongName() const { return wrongName_; }
    const CertPair& unchained() const { return unchained_; }
    const CertPair& selfSigned() const { return selfSigned_; }
    const CertPair& forAddress4() const { return forAddress4_; }
    const CertPair& forAddress6() const { return forAddress6_; }
    const CertPair& addressAsDnsName() const { return addressAsDnsName_; }
    const CertPair& addressInCnOnly() const { return addressInCnOnly_; }

    // Writes `content` to a file of that name in the directory and returns its path.
    std::string writeFile(const std::string& name, const std::string& content) const;

    ~TestCerts();
    TestCerts(const TestCerts&) = delete;
    TestCerts& operator=(const TestCerts&) = delete;

private:
    TestCerts();
    void openssl(const std::vector<std::string>& args) const;
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    CertPair signedLeaf(const std::string& name, const std::string& cn, const std::string& extensions,
                        const std::string& caCert, const std::string& caKey) const;
    std::string newKey(const std::string& name) const;

    std::string dir_;
    std::string caCert_, caCertDer_;
    CertPair good_, wrongName_, unchained_, selfSigned_;
    CertPair forAddress4_, forAddress6_, addressAsDnsName_, addressInCnOnly_;
};

}  // namespace testsupport
