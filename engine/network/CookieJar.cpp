/*
 * Keeps cookies in a list that mirrors one file on disk. useFile() empties the list and load()
 * fills it from the file; headerFor() then only reads the list, while takeReplyHeaders() runs the
 * Set-Cookie lines through setCookie() and calls save() when one of them changed the list. load()
 * and save() both start with setAsideLink(), and neither touches the disk when the file name is
 * empty. Domains are stored in lower case without a leading dot, the form partsOf() gives hosts
 * in, so the two compare byte by byte.
 */
#include "engine/network/CookieJar.h"

#include "engine/base/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>

namespace engine {

namespace {

constexpr const char* kHttpOnlyPrefix = "#HttpOnly_";

// Changes ASCII letters only, so the result does not depend on the process locale.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string text) {
    for (char& c : text) c = lower(c);
    return text;
}

// A text shorter than the prefix fails at the first missing character, so text[i] is not read past
// its end.
bool startsWithNoCase(const std::string& text, const char* prefix) {
    for (std::size_t i = 0; prefix[i]; ++i)
        if (i >= text.size() || lower(text[i]) != lower(prefix[i])) return false;
    return true;
}

// Strips spaces and tabs at both ends; a text of nothing else gives an empty string, since there
// is no first character to cut from.
std::string trimmed(const std::string& text) {
    const std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return {};
    const std::size_t end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

// What a cookie needs of a URL: whether it is https, its host (lower case,
// without port or brackets) and its path (without query).
struct UrlParts {
    bool https = false;
    std::string host;
    std::string path = "/";
};

UrlParts partsOf(const std::string& url) {
    UrlParts parts;
    std::size_t pos = 0;
    const std::size_t scheme = url.find("://");
    if (scheme != std::string::npos) {
        parts.https = lowered(url.substr(0, scheme)) == "https";
        pos = scheme + 3;
    }
    const std::size_t authorityEnd = url.find_first_of("/?#", pos);
    std::string authority = url.substr(pos, authorityEnd == std::string::npos ? std::string::npos : authorityEnd - pos);
    // User information ends at the last "@" of the authority; what follows is host and port.
    const std::size_t at = authority.rfind('@');
    if (at != std::string::npos) authority = authority.substr(at + 1);
    // An IPv6 host holds colons itself, so it is cut at the bracket and not at the first colon:
    // "[::1]:80" gives "::1".
    if (!authority.empty() && authority[0] == '[') {
        const std::size_t close = authority.find(']');
        parts.host = authority.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    } else {
        parts.host = authority.substr(0, authority.find(':'));
    }
    parts.host = lowered(parts.host);
    // With no path, or a query straight after the host, path keeps its default "/".
    if (authorityEnd != std::string::npos && url[authorityEnd] == '/') {
        const std::size_t pathEnd = url.find_first_of("?#", authorityEnd);
        parts.path = url.substr(authorityEnd, pathEnd == std::string::npos ? std::string::npos : pathEnd - authorityEnd);
    }
    return parts;
}

// A subdomain must end in the domain with a dot just before it. For the domain "example.com" the
// host "shop.example.com" has '.' at index 16 - 11 - 1 = 4 and matches; "badexample.com" has 'd'
// at index 2 and does not.
bool domainMatches(const std::string& host, const std::string& domain, bool includeSubdomains) {
    if (host == domain) return true;
    if (!includeSubdomains || host.size() <= domain.size()) return false;
    return host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
           host[host.size() - domain.size() - 1] == '.';
}

// The prefix must end at a path boundary: "/a" covers "/a" and "/a/b" but not "/ab". cookiePath
// must not be empty, as back() is called on it; load() and setCookie() put "/" where there is no
// usable path.
bool pathMatches(const std::string& requestPath, const std::string& cookiePath) {
    if (requestPath.compare(0, cookiePath.size(), cookiePath) != 0) return false;
    return requestPath.size() == cookiePath.size() || cookiePath.back() == '/' || requestPath[cookiePath.size()] == '/';
}

// A name or value that would break a line of the file or a header.
bool fitsOneField(const std::string& text) {
    // Read as unsigned, so that bytes of non-ASCII letters count as 0x80 and above and pass. Tab
    // and line ends lie below 0x20 and are refused: they separate the fields and lines of the
    // file.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

// The cookie lines of a cookie file, in order: each without its line end,
// without the "#HttpOnly_" mark (given as httpOnly), blank lines and
// comments left out. f returns false to stop.
template <class F>
void forEachCookieLine(const std::string& text, F&& f) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // For a last line without a line end this is one past the size, which ends the loop.
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        bool httpOnly = false;
        // This test has to come before the one for '#', or every HttpOnly cookie would be passed
        // over as a comment.
        if (line.rfind(kHttpOnlyPrefix, 0) == 0) {
            httpOnly = true;
            line = line.substr(std::strlen(kHttpOnlyPrefix));
        } else if (line.empty() || line[0] == '#') {
            continue;
        }
        if (!f(line, httpOnly)) return;
    }
}

// True when every line of a cookie file is blank, a comment or a cookie of
// the Netscape format (six or seven tab-separated fields).
bool cookieFileIsSound(const std::string& text) {
    // A zero byte marks the whole text as damaged, whatever its lines look like.
    if (text.find('\0') != std::string::npos) return false;
    bool sound = true;
    forEachCookieLine(text, [&sound](const std::string& line, bool) {
        // Fields are one more than tabs: six tabs make seven fields. Returning false at the first
        // bad line ends the walk with sound still false.
        const std::size_t fields = static_cast<std::size_t>(std::count(line.begin(), line.end(), '\t')) + 1;
        sound = fields == 6 || fields == 7;
        return sound;
    });
    return sound;
}

// Empty fields are kept, so positions stay fixed: "a", two tabs and "b" give three fields, the
// middle one empty. An empty line gives one empty field.
std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

// An HTTP date ("Wed, 21 Oct 2026 07:28:00 GMT"); 0 when it cannot be read.
std::int64_t httpDate(const std::string& text) {
    std::tm tm{};
    for (const char* format : {"%a, %d %b %Y %H:%M:%S", "%a, %d-%b-%Y %H:%M:%S", "%a, %d-%b-%y %H:%M:%S"}) {
        // Cleared for each format, because a failed attempt may have filled in part of the fields.
        // timegm() then reads them as UTC and not as local time.
        tm = std::tm{};
        if (::strptime(text.c_str(), format, &tm)) return static_cast<std::int64_t>(::timegm(&tm));
    }
    return 0;
}

std::int64_t now() { return static_cast<std::int64_t>(std::time(nullptr)); }

// "cookies.txt" gives ".", "/cookies.txt" gives "/" and "/data/cookies.txt" gives "/data".
std::string folderOf(const std::string& file) {
    const std::size_t slash = file.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
}

}  // namespace

// Naming the current file again must change nothing: HttpClient::send() does so before each
// exchange that keeps cookies, and a reload would drop cookies that could not be written. A new
// file starts with an empty list and may log its own folder warning.
void CookieJar::useFile(const std::string& file) {
    if (file == _file) return;
    _file = file;
    _cookies.clear();
    _readOnlyNoted = false;
    load();
}

void CookieJar::load() {
    // After a link has been set aside nothing is left under the name, so the open below fails and
    // the jar starts empty.
    if (_file.empty() || !setAsideLink()) return;
    std::ifstream in(_file, std::ios::binary);
    if (!in) return;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const bool damaged = !cookieFileIsSound(text);
    // The copy is made from the text already read, before any save() can replace the file.
    const bool copyKept = damaged && keepDamagedCopy(text);
    const std::int64_t time = now();
    // Returning true for a line that cannot be used skips that line only; the rest of the file is
    // still read.
    forEachCookieLine(text, [&](const std::string& line, bool httpOnly) {
        Cookie c;
        c.httpOnly = httpOnly;
        std::vector<std::string> f = splitTabs(line);
        if (f.size() == 6) f.emplace_back();  // a cookie without a value
        // Seven fields are needed, with a name in the sixth. Fields 0 to 6 are domain, subdomain
        // flag, path, secure flag, expiry, name and value, the order save() writes.
        if (f.size() != 7 || f[5].empty() || !fitsOneField(f[6])) return true;
        c.domain = lowered(f[0]);
        // Exported files may write ".example.com"; without its dot it is the same domain as one
        // setCookie() stores.
        if (!c.domain.empty() && c.domain[0] == '.') c.domain.erase(0, 1);
        c.includeSubdomains = f[1] == "TRUE";
        c.path = f[2].empty() || f[2][0] != '/' ? "/" : f[2];
        c.secure = f[3] == "TRUE";
        char* rest = nullptr;
        c.expires = std::strtoll(f[4].c_str(), &rest, 10);
        c.name = f[5];
        c.value = f[6];
        // rest points at the first character that is no part of the number, so "12x" drops the
        // line. An expiry of 0 is no date and passes; any other that is not in the future is
        // dropped.
        if (c.domain.empty() || (rest && *rest) || (c.expires != 0 && c.expires <= time)) return true;
        _cookies.push_back(std::move(c));
        return true;
    });
    // Its readable part is written back at once (the whole is in the copy),
    // so the next start finds a sound file.
    if (copyKept) save();
}

// Renames a symbolic link found under the file's name. True means that no link is in the way,
// which includes a file that does not exist yet.
bool CookieJar::setAsideLink() {
    struct stat st {};
    // lstat() reports on the link itself, where stat() would report on its target.
    if (::lstat(_file.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    std::string aside = _file + ".link";
    // Looks for a free name, as rename() would replace a link set aside earlier: ".link" is tried
    // first, then ".link-2", ".link-3" and so on.
    for (int n = 2; ::lstat(aside.c_str(), &st) == 0; ++n) aside = _file + ".link-" + std::to_string(n);
    if (::rename(_file.c_str(), aside.c_str()) != 0) {
        logWarning("HttpClient: the cookie file %s is a symbolic link and cannot be set aside (%s); cookies are not kept",
                   _file.c_str(), std::strerror(errno));
        return false;
    }
    logWarning("HttpClient: the cookie file %s is a symbolic link; set it aside as %s", _file.c_str(), aside.c_str());
    return true;
}

// Lines that cannot be read would be lost at the next write: a copy is kept
// beside the file first, with one line.
bool CookieJar::keepDamagedCopy(const std::string& text) {
    const std::string copy = _file + ".bad";
    // O_NOFOLLOW makes the open fail when a link stands under the copy's name. The mode given here
    // applies only to a new file, so fchmod() below also narrows a copy left from before.
    int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    const bool kept = fd >= 0 && ::fchmod(fd, 0600) == 0 &&
                      ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (fd >= 0) ::close(fd);
    if (kept)
        logWarning("HttpClient: the cookie file %s could not be read in full; kept a copy as %s", _file.c_str(),
                   copy.c_str());
    else
        logWarning("HttpClient: the cookie file %s could not be read in full, nor a copy kept as %s", _file.c_str(),
                   copy.c_str());
    return kept;
}

void CookieJar::save() {
    if (_file.empty() || !setAsideLink()) return;
    // In a folder that cannot be written the file cannot be replaced: it
    // stays as it is and the cookies live in memory for the run (said once).
    const std::string folder = folderOf(_file);
    // Creating the temporary file and renaming it both change the folder, so its permissions
    // decide here and not those of the cookie file.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        if (!_readOnlyNoted) {
            _readOnlyNoted = true;
            logWarning("HttpClient: the folder of the cookie file %s cannot be written; the file is left as it is and "
                       "this run's cookies are not kept",
                       _file.c_str());
        }
        return;
    }
    std::string text = "# Netscape HTTP Cookie File\n# Written by the game's HTTP client; one cookie a line.\n\n";
    for (const Cookie& c : _cookies) {
        // One line in the field order load() reads, for example example.com, TRUE, /, FALSE, 0,
        // id, 42 with a tab between each two.
        text += (c.httpOnly ? kHttpOnlyPrefix : "") + c.domain + "\t" + (c.includeSubdomains ? "TRUE" : "FALSE") +
                "\t" + c.path + "\t" + (c.secure ? "TRUE" : "FALSE") + "\t" + std::to_string(c.expires) + "\t" +
                c.name + "\t" + c.value + "\n";
    }
    // Written whole under another name (owner-only from the start), then
    // renamed into place: a reader never sees half a file.
    std::string temporary = _file + ".XXXXXX";
    // mkstemp() replaces the six X in place, so temporary then holds the real name for rename()
    // and unlink(). Being in the same folder keeps the rename within one file system.
    int fd = ::mkstemp(temporary.data());
    bool written = fd >= 0 && ::fchmod(fd, 0600) == 0 &&
                   ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // A write error may show only at close, so a failed close must also keep the old file in
    // place.
    if (fd >= 0 && ::close(fd) != 0) written = false;
    if (written && ::rename(temporary.c_str(), _file.c_str()) == 0) return;
    // Taken before unlink(), which may set errno itself.
    const int why = errno;
    if (fd >= 0) ::unlink(temporary.c_str());
    logWarning("HttpClient: cannot write the cookie file %s (%s)", _file.c_str(), std::strerror(why));
}

std::string CookieJar::headerFor(const std::string& url) const {
    const UrlParts parts = partsOf(url);
    const std::int64_t time = now();
    std::vector<const Cookie*> matching;
    for (const Cookie& c : _cookies) {
        // load() drops only what had expired by then; a cookie that runs out later stays in the
        // list, so it has to be passed over here.
        if (c.expires != 0 && c.expires <= time) continue;
        if (c.secure && !parts.https) continue;
        if (!domainMatches(parts.host, c.domain, c.includeSubdomains) || !pathMatches(parts.path, c.path)) continue;
        // Pointers into _cookies are enough, since this method leaves the list as it is.
        matching.push_back(&c);
    }
    // The more specific paths first.
    std::stable_sort(matching.begin(), matching.end(),
                     [](const Cookie* a, const Cookie* b) { return a->path.size() > b->path.size(); });
    std::string header;
    // Joins the pairs as "a=1; b=2", with no separator before the first.
    for (const Cookie* c : matching) header += (header.empty() ? "" : "; ") + c->name + "=" + c->value;
    return header;
}

void CookieJar::takeReplyHeaders(const std::string& url, const std::vector<std::string>& headerLines) {
    const UrlParts parts = partsOf(url);
    bool changed = false;
    // setCookie() stands left of the "||" so that it runs for every cookie line, even after one
    // has changed the list. "set-cookie:" is 11 characters, and substr(11) leaves the value.
    for (const std::string& line : headerLines)
        if (startsWithNoCase(line, "set-cookie:"))
            changed = setCookie(parts.host, parts.path, parts.https, line.substr(11)) || changed;
    if (changed) save();
}

// Applies one Set-Cookie value to the list and returns whether the list changed. Nothing is stored
// until all attributes are read, so a refusal on the way leaves the list untouched.
bool CookieJar::setCookie(const std::string& host, const std::string& requestPath, bool https,
                          const std::string& value) {
    std::vector<std::string> pieces;
    for (std::size_t start = 0;;) {
        const std::size_t semi = value.find(';', start);
        // At least one piece is added even for an empty value, so pieces[0] below exists.
        pieces.push_back(trimmed(value.substr(start, semi == std::string::npos ? std::string::npos : semi - start)));
        if (semi == std::string::npos) break;
        start = semi + 1;
    }
    // Only the first "=" separates: "a=b=c" is the name "a" with the value "b=c".
    const std::size_t eq = pieces[0].find('=');
    if (eq == std::string::npos) return false;
    Cookie c;
    c.name = trimmed(pieces[0].substr(0, eq));
    c.value = trimmed(pieces[0].substr(eq + 1));
    if (c.name.empty() || !fitsOneField(c.name) || !fitsOneField(c.value) ||
        c.name.find_first_of(" =") != std::string::npos)
        return false;
    c.domain = host;
    // The default path: the request's, up to its last slash.
    const std::size_t lastSlash = requestPath.rfind('/');
    // "/shop/cart" gives "/shop", and "/cart" gives "/".
    c.path = lastSlash == std::string::npos || lastSlash == 0 ? "/" : requestPath.substr(0, lastSlash);
    bool hasMaxAge = false;
    bool remove = false;
    std::int64_t expiresAt = 0;  // from Expires, which Max-Age overrides
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        const std::size_t e = pieces[i].find('=');
        // With no "=", e is npos and substr() takes the whole piece, which is how flags such as
        // "Secure" get their key.
        const std::string key = lowered(trimmed(pieces[i].substr(0, e)));
        const std::string arg = e == std::string::npos ? std::string() : trimmed(pieces[i].substr(e + 1));
        if (key == "path") {
            if (!arg.empty() && arg[0] == '/' && fitsOneField(arg)) c.path = arg;
        } else if (key == "domain") {
            std::string domain = lowered(arg);
            if (!domain.empty() && domain[0] == '.') domain.erase(0, 1);
            // An empty domain is ignored, and the cookie stays with the exact host.
            if (domain.empty()) continue;
            // A cookie only for the host itself or a domain it lies in.
            if (!domainMatches(host, domain, true) || !fitsOneField(domain)) return false;
            c.domain = domain;
            c.includeSubdomains = true;
        } else if (key == "max-age") {
            char* rest = nullptr;
            const long long seconds = std::strtoll(arg.c_str(), &rest, 10);
            // A value that is not a whole number is ignored as if Max-Age were absent, so an
            // Expires attribute still counts.
            if (arg.empty() || (rest && *rest)) continue;
            hasMaxAge = true;
            if (seconds <= 0) remove = true;
            else c.expires = now() + seconds;
        } else if (key == "expires") {
            expiresAt = httpDate(arg);
        } else if (key == "secure") {
            c.secure = true;
        } else if (key == "httponly") {
            c.httpOnly = true;
        }
    }
    // Decided after the loop, because Max-Age wins wherever it stands among the attributes. A date
    // that could not be read is 0 and counts as none.
    if (!hasMaxAge && expiresAt != 0) {
        c.expires = expiresAt;
        if (expiresAt <= now()) remove = true;
    }
    // Only a secure connection may set a secure cookie.
    if (c.secure && !https) return false;
    // Name, domain and path together identify a cookie; the same name under another path is a
    // separate one.
    auto same = std::find_if(_cookies.begin(), _cookies.end(), [&](const Cookie& k) {
        return k.name == c.name && k.domain == c.domain && k.path == c.path;
    });
    if (remove) {
        // Removing a cookie the jar does not hold is no change, so it causes no write of the file.
        if (same == _cookies.end()) return false;
        _cookies.erase(same);
        return true;
    }
    // Replacing in place keeps the cookie's position, and with it its order among equally long
    // paths in headerFor().
    if (same != _cookies.end()) *same = std::move(c);
    else _cookies.push_back(std::move(c));
    return true;
}

}  // namespace engine
