/*
 * Creates a throwaway set of TLS certificates by running the openssl command line tool in a
 * temporary directory. The constructor writes the configuration first, then makes two certificate
 * authorities, the leaves they sign and one self-signed certificate; later steps use the files of
 * earlier ones. The leaves differ in issuer, common name or alternative names, so that each gives
 * a TLS client a different case to accept or reject. A failing step throws with openssl's own
 * output.
 */
#include "tests/support/test_certs.hpp"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <cerrno>
#include <iterator>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {

namespace {

// Our own configuration, so the system's openssl.cnf cannot add or clash with extensions.
constexpr const char* kConfig = R"(
[req]
distinguished_name = dn
prompt = no
[dn]
CN = unused
[ca_ext]
basicConstraints = critical,CA:TRUE
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
[localhost_ext]
basicConstraints = CA:FALSE
keyUsage = critical,digitalSignature
extendedKeyUsage = serverAuth
subjectAltName = DNS:localhost
[wrong_name_ext]
basicConstraints = CA:FALSE
keyUsage = critical,digitalSignature
extendedKeyUsage = serverAuth
subjectAltName = DNS:wrong.example
[address4_ext]
basicConstraints = CA:FALSE
keyUsage = critical,digitalSignature
extendedKeyUsage = serverAuth
subjectAltName = DNS:register.example,IP:192.0.2.7,IP:127.0.0.1
[address6_ext]
basicConstraints = CA:FALSE
keyUsage = critical,digitalSignature
extendedKeyUsage = serverAuth
subjectAltName = IP:::1
[address_as_dns_ext]
basicConstraints = CA:FALSE
keyUsage = critical,digitalSignature
extendedKeyUsage = serverAuth
subjectAltName = DNS:127.0.0.1
[no_san_ext]
basicConstraints = CA:FALSE
keyUsage = critical,digitalSignature
extendedKeyUsage = serverAuth
)";

}  // namespace

const TestCerts& TestCerts::get() {
    // Built on the first call and shared by later ones, so the keys are generated once per
    // process; the directory is removed when statics are destroyed at exit.
    static const TestCerts certs;
    return certs;
}

TestCerts::TestCerts() {
    std::string templ = (std::filesystem::temp_directory_path() / "tls-certs-XXXXXX").string();
    if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed for " + templ);
    dir_ = templ;
    // Has to precede the calls below: the req commands and the leaf signing read this file.
    writeFile("openssl.cnf", kConfig);

    std::string caKey = newKey("ca.key");
    caCert_ = path("ca.pem");
    openssl({"req", "-config", path("openssl.cnf"), "-new", "-x509", "-key", caKey, "-subj", "/CN=Ventrix Test CA",
             "-days", "30", "-extensions", "ca_ext", "-out", caCert_});
    caCertDer_ = path("ca.der");
    // The same CA certificate again in binary form, not a second authority.
    openssl({"x509", "-in", caCert_, "-outform", "DER", "-out", caCertDer_});

    // This authority signs just the `unchained_` leaf. That leaf carries the right name, so a
    // client trusting `caCert_` alone has only the chain to object to.
    std::string otherCaKey = newKey("other-ca.key");
    std::string otherCa = path("other-ca.pem");
    openssl({"req", "-config", path("openssl.cnf"), "-new", "-x509", "-key", otherCaKey, "-subj", "/CN=Untrusted CA",
             "-days", "30", "-extensions", "ca_ext", "-out", otherCa});

    good_ = signedLeaf("good", "localhost", "localhost_ext", caCert_, caKey);
    wrongName_ = signedLeaf("wrong-name", "wrong.example", "wrong_name_ext", caCert_, caKey);
    unchained_ = signedLeaf("unchained", "localhost", "localhost_ext", otherCa, otherCaKey);
    forAddress4_ = signedLeaf("address4", "register.example", "address4_ext", caCert_, caKey);
    forAddress6_ = signedLeaf("address6", "register6.example", "address6_ext", caCert_, caKey);
    addressAsDnsName_ = signedLeaf("address-as-dns", "127.0.0.1", "address_as_dns_ext", caCert_, caKey);
    addressInCnOnly_ = signedLeaf("address-in-cn", "127.0.0.1", "no_san_ext", caCert_, caKey);

    // Uses the same localhost extensions as `good_` but is signed with its own key, so it leads to
    // no authority.
    selfSigned_.key = newKey("self-signed.key");
    selfSigned_.cert = path("self-signed.pem");
    openssl({"req", "-config", path("openssl.cnf"), "-new", "-x509", "-key", selfSigned_.key, "-subj",
             "/CN=localhost", "-days", "30", "-extensions", "localhost_ext", "-out", selfSigned_.cert});
}

TestCerts::~TestCerts() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

std::string TestCerts::writeFile(const std::string& name, const std::string& content) const {
    std::string p = path(name);
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << content;
    // The flush brings write errors to light before openssl reads the file. A failed open is
    // caught here too, because the stream is already in a failed state.
    if (!out.flush()) throw std::runtime_error("cannot write " + p);
    return p;
}

std::string TestCerts::newKey(const std::string& name) const {
    std::string p = path(name);
    openssl({"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", p});
    return p;
}

CertPair TestCerts::signedLeaf(const std::string& name, const std::string& cn, const std::string& extensions,
                               const std::string& caCert, const std::string& caKey) const {
    // Incremented before use, so the first leaf gets 101 and the next 102. Both authorities draw
    // from the one counter, which keeps serial numbers distinct within each issuer.
    static int serial = 100;
    // The key file exists after this line, while the certificate is still just a path until the
    // signing step writes it.
    CertPair pair{path(name + ".pem"), newKey(name + ".key")};
    std::string csr = path(name + ".csr");
    openssl({"req", "-config", path("openssl.cnf"), "-new", "-key", pair.key, "-subj", "/CN=" + cn, "-out", csr});
    // The request supplies the subject and public key; the extensions come from the named section
    // of the configuration at signing.
    openssl({"x509", "-req", "-in", csr, "-CA", caCert, "-CAkey", caKey, "-set_serial", std::to_string(++serial),
             "-days", "30", "-extfile", path("openssl.cnf"), "-extensions", extensions, "-out", pair.cert});
    return pair;
}

// Runs openssl without a shell; its chatter goes to a log file beside the certificates.
void TestCerts::openssl(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{"openssl"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);

    std::string logPath = path("openssl.log");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Appending keeps the output of earlier runs, so the text of a failure may begin with theirs.
    posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // Must follow the redirection of descriptor 1; the other way round, errors would go to the
    // test's own stdout.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid;
    // Searches PATH for openssl and reports failure through the return value rather than errno.
    int rc = posix_spawnp(&pid, "openssl", &actions, nullptr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start openssl");
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Death by a signal counts as failure as well as a nonzero exit status.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::ifstream log(logPath);
        std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        throw std::runtime_error("openssl " + args.front() + " failed: " + text);
    }
}

}  // namespace testsupport
