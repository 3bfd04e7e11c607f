// Certificates are always verified: a self-signed server is refused unless
// its certificate is given as the CA, and then only under its own name.
#include "NetworkTestSupport.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>

namespace zk::network::testing {
namespace {

// Writes a self-signed certificate for 127.0.0.1 and its key as PEM files.
bool makeSelfSignedCertificate(const std::string& certFile, const std::string& keyFile) {
    // Key and certificate are built in memory first. Later steps add to the flag ok, so a failure
    // skips the remaining work but still reaches the two frees at the end.
    EVP_PKEY* key = EVP_RSA_gen(2048);
    X509* cert = X509_new();
    bool ok = key && cert;
    if (ok) {
        // The version field counts from zero, so 2 means X.509 v3, the version that may carry the
        // extensions added below.
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        // Valid from an hour ago until a day ahead, in seconds relative to now.
        X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                   -1, 0);
        // Issuer and subject are the same name, which together with signing by its own key makes
        // the certificate self-signed.
        X509_set_issuer_name(cert, name);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
        const std::pair<int, const char*> extensions[] = {
            {NID_subject_alt_name, "IP:127.0.0.1"},
            {NID_basic_constraints, "critical,CA:TRUE"},
            {NID_key_usage, "critical,digitalSignature,keyEncipherment,keyCertSign"},
        };
        for (const auto& [nid, value] : extensions) {
            X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
            // X509_add_ext stores a copy, so ext is freed here whether or not it was added;
            // freeing null does nothing.
            ok = ok && ext && X509_add_ext(cert, ext, -1);
            X509_EXTENSION_free(ext);
        }
        // Signing comes last because the signature covers the names, dates, key and extensions set
        // above. X509_sign returns the signature's size, or 0 on failure.
        ok = ok && X509_sign(cert, key, EVP_sha256()) > 0;
    }
    if (ok) {
        FILE* c = std::fopen(certFile.c_str(), "w");
        FILE* k = std::fopen(keyFile.c_str(), "w");
        ok = c && k && PEM_write_X509(c, cert) && PEM_write_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr);
        if (c) std::fclose(c);
        if (k) std::fclose(k);
    }
    X509_free(cert);
    EVP_PKEY_free(key);
    return ok;
}

class TlsTest : public ClientTest {
protected:
    void SetUp() override {
        certFile = dir.file("cert.pem");
        keyFile = dir.file("key.pem");
        ASSERT_TRUE(makeSelfSignedCertificate(certFile, keyFile));
        // The server takes the two files by path, so they must be written before it is
        // constructed.
        fixture = std::make_unique<HttpFixture<httplib::SSLServer>>(certFile.c_str(), keyFile.c_str());
        ASSERT_TRUE(fixture->server.is_valid());
        fixture->server.Get("/ok", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("secure", "text/plain");
        });
        fixture->start("https");
    }
    TempDir dir{"zk-network"};
    std::string certFile, keyFile;
    // Declared after dir, so it is destroyed first and the server is gone before its folder is.
    std::unique_ptr<HttpFixture<httplib::SSLServer>> fixture;
};

TEST_F(TlsTest, ASelfSignedServerIsRefused) {
    auto o = complete(get(fixture->url("/ok")));
    EXPECT_FALSE(o->succeeded);
    EXPECT_NE(o->error.find("certificate"), std::string::npos) << o->error;
    // The handshake fails before any response, so no content may arrive.
    EXPECT_TRUE(o->body.empty());
}

TEST_F(TlsTest, ItsCertificateGivenAsTheCaIsAcceptedForItsOwnNameOnly) {
    client()->setSSLVerification(certFile);
    auto o = complete(get(fixture->url("/ok")));
    EXPECT_TRUE(o->succeeded) << o->error;
    EXPECT_EQ(o->body, "secure");

    // The same server under a name the certificate does not carry.
    auto wrongName = complete(get("https://localhost:" + std::to_string(fixture->port()) + "/ok"));
    EXPECT_FALSE(wrongName->succeeded);
    EXPECT_NE(wrongName->error.find("certificate"), std::string::npos) << wrongName->error;
}

}  // namespace
}  // namespace zk::network::testing
