#pragma once
// The HTTP client's cookies, kept in one cookie file of the Netscape format
// (the one curl and browsers' export tools read and write: a line per cookie,
// seven tab-separated fields, "#HttpOnly_" before the domain of an HttpOnly
// cookie). The client owns it on the main thread and uses it for every
// exchange, whatever carries it, so one writer keeps the file.
//
// The file is guarded as it holds the player's session:
//  - a symbolic link in its place is renamed aside and never followed,
//  - lines that cannot be read are kept in a copy ("<file>.bad") before the
//    file is next written, so nothing the player had is lost,
//  - in a folder that cannot be written the file is left as it is and the
//    run's cookies live in memory,
//  - it is written whole under a temporary name, owner-only, and renamed
//    into place.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class CookieJar {
public:
    struct Cookie {
        std::string domain;  // without a leading dot
        bool includeSubdomains = false;
        std::string path = "/";
        bool secure = false;
        bool httpOnly = false;
        std::int64_t expires = 0;  // seconds since the epoch; 0: for this run only
        std::string name;
        std::string value;
    };

    // Uses this file from now on ("" keeps cookies in memory only); it is
    // read at once (once per file: the same file again is not re-read).
    void useFile(const std::string& file);
    const std::string& file() const { return _file; }

    // The Cookie header's value for a request to url ("" when none matches).
    std::string headerFor(const std::string& url) const;
    // Takes the Set-Cookie lines of a reply to url (whole header lines,
    // "Set-Cookie: ..."; other lines are skipped) and writes the file when
    // they changed something.
    void takeReplyHeaders(const std::string& url, const std::vector<std::string>& headerLines);

    const std::vector<Cookie>& cookies() const { return _cookies; }

private:
    void load();
    void save();
    // False when a link is in the way and cannot be set aside.
    bool setAsideLink();
    // True when the copy was written.
    bool keepDamagedCopy(const std::string& text);
    bool setCookie(const std::string& host, const std::string& path, bool https, const std::string& value);

    std::string _file;
    std::vector<Cookie> _cookies;
    bool _readOnlyNoted = false;
};

}  // namespace engine
