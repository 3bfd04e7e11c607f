// The HTTP client's cookie jar: which cookies a reply sets, which a request
// carries, and the cookie file in the Netscape format that other programs
// (curl among them) read and write too.
#include "engine/network/CookieJar.h"

#include "engine/testing/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using engine::CookieJar;

// Binary mode keeps the bytes as they are on disk, so tabs and line ends can be compared exactly.
// A file that cannot be opened reads as an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// An empty header column means that no cookie may be sent, whether it was refused when set or
// merely does not match the later request.
TEST(CookieJar, ARepliesCookiesGoBackOnlyWhereTheirAttributesAllow) {
    struct Case {
        const char* what;
        const char* setBy;      // the URL of the reply
        const char* setCookie;  // its Set-Cookie line
        const char* askedBy;    // a later request
        const char* header;     // the Cookie header it carries
    } cases[] = {
        {"same host, another port", "http://127.0.0.1:3000/apps/user/login", "s=1; Path=/; Max-Age=60",
         "http://127.0.0.1:0/apps/score/x", "s=1"},
        {"another host", "http://127.0.0.1:3000/", "s=1; Path=/", "http://localhost:3000/", ""},
        {"below its path", "http://h/", "s=1; Path=/apps", "http://h/apps/score?x=1", "s=1"},
        {"beside its path", "http://h/", "s=1; Path=/apps", "http://h/applesauce", ""},
        {"default path", "http://h/apps/user/login", "s=1", "http://h/apps/user/x", "s=1"},
        {"outside the default path", "http://h/apps/user/login", "s=1", "http://h/other", ""},
        {"max-age 0 sets nothing", "http://h/", "s=1; Max-Age=0", "http://h/", ""},
        {"expired", "http://h/", "s=1; Expires=Wed, 21 Oct 2015 07:28:00 GMT", "http://h/", ""},
        {"max-age wins over expires", "http://h/", "s=1; Expires=Wed, 21 Oct 2015 07:28:00 GMT; Max-Age=60",
         "http://h/", "s=1"},
        {"secure over http is refused", "http://h/", "s=1; Secure", "https://h/", ""},
        {"secure over https", "https://h/", "s=1; Secure", "https://h/", "s=1"},
        {"secure never over http", "https://h/", "s=1; Secure", "http://h/", ""},
        {"domain covers subdomains", "http://a.example.com/", "s=1; Domain=.example.com", "http://b.example.com/",
         "s=1"},
        {"foreign domain refused", "http://a.example.com/", "s=1; Domain=other.com", "http://other.com/", ""},
        {"a tab in the value is refused", "http://h/", "s=a\tb", "http://h/", ""},
    };
    // A new jar for each row keeps a cookie of one row out of the next. Paths match by whole
    // segments: /apps covers /apps/score but not /applesauce. Without a Path, a reply from
    // /apps/user/login sets the cookie for /apps/user.
    for (const Case& c : cases) {
        CookieJar jar;
        jar.takeReplyHeaders(c.setBy, {"HTTP/1.1 200 OK", std::string("Set-Cookie: ") + c.setCookie});
        EXPECT_EQ(jar.headerFor(c.askedBy), c.header) << c.what;
    }
}

TEST(CookieJar, ALaterCookieReplacesOrRemovesTheOneOfTheSameNameAndPath) {
    CookieJar jar;
    // Header names match in any case, and a list without a status line is accepted too.
    jar.takeReplyHeaders("http://h/", {"Set-Cookie: a=1; Path=/", "Set-Cookie: b=2; Path=/", "set-cookie: c=3; Path=/x"});
    EXPECT_EQ(jar.headerFor("http://h/x/y"), "c=3; a=1; b=2");  // the longer path first
    // a keeps its name and path, so 9 takes the place of 1 instead of adding a second a. Max-Age=0
    // deletes the stored b.
    jar.takeReplyHeaders("http://h/", {"Set-Cookie: a=9; Path=/", "Set-Cookie: b=; Max-Age=0; Path=/"});
    // c is still in the jar, but its path /x does not cover the root.
    EXPECT_EQ(jar.headerFor("http://h/"), "a=9");
}

TEST(CookieJar, TheFileKeepsCookiesAcrossARestartOwnerOnlyAndDropsExpiredOnes) {
    engine::TempDir dir("zk-cookie-jar");
    const std::string file = dir.file("kovani.txt");
    // The file stores expiry as seconds since the Unix epoch, so one hour ahead stays valid for
    // the whole test, while the 1000 used below lies in 1970.
    const long later = static_cast<long>(std::time(nullptr)) + 3600;
    // Lines as another program writes them: comments, an HttpOnly cookie, a
    // domain cookie, one for this session only (0), one that has expired.
    std::ofstream(file) << "# Netscape HTTP Cookie File\n\n"
                        << "#HttpOnly_127.0.0.1\tFALSE\t/\tFALSE\t" << later << "\tkovani_session\tabc123\n"
                        << ".example.com\tTRUE\t/\tFALSE\t" << later << "\twide\tyes\n"
                        << "127.0.0.1\tFALSE\t/\tFALSE\t0\tfor_now\t1\n"
                        << "127.0.0.1\tFALSE\t/\tFALSE\t1000\told\tgone\n";
    {
        // This jar is gone at the end of the block, so the checks after it depend on what reached
        // the file.
        CookieJar jar;
        jar.useFile(file);
        // An expiry of 0 marks a session cookie and is not read as a time long past, so for_now is
        // sent while old is not.
        EXPECT_EQ(jar.headerFor("http://127.0.0.1:0/apps/score/x"), "kovani_session=abc123; for_now=1");
        EXPECT_EQ(jar.headerFor("http://www.example.com/"), "wide=yes");
        jar.takeReplyHeaders("http://127.0.0.1:0/apps/user/login", {"Set-Cookie: next=2; Path=/; Max-Age=60"});
    }
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask leaves the permission bits: read and write for the owner, nothing for group or
    // others, whatever mode the stream above created the file with.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string text = readFile(file);
    // The line must come back unchanged, with its HttpOnly prefix and expiry, or other programs
    // would read a different cookie.
    EXPECT_NE(text.find("#HttpOnly_127.0.0.1\tFALSE\t/\tFALSE\t" + std::to_string(later) + "\tkovani_session\tabc123\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("old\tgone"), std::string::npos) << text;

    CookieJar again;
    again.useFile(file);
    // The session cookie survives in the file as well, and next follows the cookies that were
    // loaded before it.
    EXPECT_EQ(again.headerFor("http://127.0.0.1/"), "kovani_session=abc123; for_now=1; next=2");
}

}  // namespace
