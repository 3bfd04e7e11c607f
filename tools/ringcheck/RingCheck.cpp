// ringcheck: reads every #include of the engine, the services, the game, the
// game's JNI half and the bots, and fails, naming file and line, where a ring reaches
// outward: to a ring outside it, to a host, or to a third-party library that
// is not its own. Headers of the repository are followed, so a game file that
// includes an engine header which pulls in SDL is caught too.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The folders a repository include can name; everything but the first five is a host.
const std::vector<std::string> kFolders = {"engine", "services", "Classes", "jni",    "bots",
                                           "desktop", "tests",   "bench",   "tools",  "server", "fuzz"};
const std::string kJniAccess = "engine/platform/jni";  // the engine's JNI access, for jni/ only
const std::string kBuildSettings = "zk";                // the generated build settings header

struct Library {
    const char* name;
    std::vector<std::string> prefixes;  // an include naming one of these belongs to the library
};
const std::vector<Library> kLibraries = {
    {"SDL", {"SDL.h", "SDL_", "SDL2/"}},
    {"libcurl", {"curl/"}},
    {"SQLite", {"sqlite3.h", "sqlite3ext.h"}},
    {"pugixml", {"pugixml.hpp", "pugiconfig.hpp"}},
    {"FreeType", {"ft2build.h", "freetype/", "freetype2/"}},
    {"HarfBuzz", {"hb.h", "hb-", "harfbuzz/"}},
    {"JNI", {"jni.h", "jni_md.h"}},
    {"RapidJSON", {"rapidjson/"}},
    {"cpp-httplib", {"httplib.h"}},
    {"GoogleTest", {"gtest/", "gmock/"}},
    {"Google Benchmark", {"benchmark/"}},
    {"OpenSSL", {"openssl/"}},
};

// What the files of one ring may include: repository units and libraries.
struct Ring {
    std::string unit;  // "engine", "engine/platform/jni", "services", "Classes", "jni", "bots"
    std::set<std::string> units;
    std::set<std::string> libraries;
};
const std::vector<Ring> kRings = {
    {"engine", {"engine"}, {"SDL", "libcurl", "SQLite", "pugixml", "FreeType", "HarfBuzz"}},
    {kJniAccess, {"engine", kJniAccess}, {"JNI"}},
    {"services", {"engine", "services", kBuildSettings}, {"SQLite", "RapidJSON"}},
    {"Classes", {"engine", "services", "Classes", kBuildSettings}, {"RapidJSON"}},
    {"jni", {"engine", kJniAccess, "services", "Classes", "jni", kBuildSettings}, {"JNI", "RapidJSON"}},
    // The bots press what a player sees: they know the game, never the host that runs them.
    {"bots", {"engine", "services", "Classes", "bots", kBuildSettings}, {"RapidJSON"}},
};

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// The unit a repository path belongs to ("engine/platform/jni/X.h" -> kJniAccess).
std::string unitOf(const std::string& path) {
    if (startsWith(path, kJniAccess + "/")) return kJniAccess;
    auto slash = path.find('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

const Ring* ringOf(const std::string& path) {
    std::string unit = unitOf(path);
    for (const Ring& ring : kRings)
        if (ring.unit == unit) return &ring;
    return nullptr;
}

const char* libraryOf(const std::string& name) {
    for (const Library& library : kLibraries)
        for (const std::string& prefix : library.prefixes)
            if (startsWith(name, prefix)) return library.name;
    return nullptr;  // the C++ or C library, or the system's
}

struct Include {
    int line;
    bool quoted;
    std::string name;
};

std::vector<Include> readIncludes(const fs::path& file) {
    static const std::regex kInclude(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    std::vector<Include> out;
    std::ifstream in(file);
    std::string text;
    int line = 0;
    std::smatch m;
    while (std::getline(in, text)) {
        ++line;
        if (std::regex_search(text, m, kInclude)) out.push_back({line, m[1] == "\"", m[2]});
    }
    return out;
}

struct Target {
    enum Kind { Repository, Generated, Library, System, Unknown } kind;
    std::string name;  // repository path, library name or the include as written
};

class Checker {
public:
    explicit Checker(fs::path root) : _root(std::move(root)) {}

    // Repository path (with forward slashes) relative to the root.
    std::string relative(const fs::path& file) const {
        return fs::relative(file, _root).generic_string();
    }

    Target resolve(const std::string& from, const Include& inc) const {
        if (!inc.quoted) {
            if (const char* library = libraryOf(inc.name)) return {Target::Library, library};
            return {Target::System, inc.name};
        }
        std::string first = inc.name.substr(0, inc.name.find('/'));
        if (first == kBuildSettings && inc.name.find('/') != std::string::npos) return {Target::Generated, inc.name};
        if (std::find(kFolders.begin(), kFolders.end(), first) != kFolders.end() &&
            inc.name.find('/') != std::string::npos)
            return {Target::Repository, inc.name};
        // A name relative to the including file.
        fs::path beside = (_root / from).parent_path() / inc.name;
        if (fs::exists(beside)) return {Target::Repository, relative(fs::weakly_canonical(beside))};
        if (const char* library = libraryOf(inc.name)) return {Target::Library, library};
        return {Target::Unknown, inc.name};
    }

    // The libraries a repository header brings in, each with where it first does.
    const std::map<std::string, std::string>& librariesOf(const std::string& header) {
        auto it = _libraries.find(header);
        if (it != _libraries.end()) return it->second;
        auto& out = _libraries[header];  // empty while visiting: include cycles end here
        fs::path file = _root / header;
        if (!fs::is_regular_file(file)) return out;
        std::map<std::string, std::string> found;
        for (const Include& inc : readIncludes(file)) {
            Target t = resolve(header, inc);
            if (t.kind == Target::Library)
                found.emplace(t.name, header + ":" + std::to_string(inc.line));
            else if (t.kind == Target::Repository)
                for (const auto& [library, where] : librariesOf(t.name)) found.emplace(library, where);
        }
        _libraries[header] = found;
        return _libraries[header];
    }

    // Checks one file of a ring; returns its findings as "path:line: message".
    std::vector<std::string> check(const std::string& path, const Ring& ring, int* includes) {
        std::vector<std::string> findings;
        for (const Include& inc : readIncludes(_root / path)) {
            ++*includes;
            std::string at = path + ":" + std::to_string(inc.line) + ": ";
            std::string written = (inc.quoted ? "\"" : "<") + inc.name + (inc.quoted ? "\"" : ">");
            Target t = resolve(path, inc);
            switch (t.kind) {
            case Target::System:
                break;
            case Target::Library:
                if (!ring.libraries.count(t.name))
                    findings.push_back(at + ring.unit + "/ includes " + written + ": " + t.name + " is not one of " +
                                       ring.unit + "/'s libraries");
                break;
            case Target::Generated:
                if (!ring.units.count(kBuildSettings))
                    findings.push_back(at + ring.unit + "/ includes " + written +
                                       ": the build settings are not on this ring's path");
                break;
            case Target::Unknown:
                findings.push_back(at + "includes " + written + ", which names no file of the repository");
                break;
            case Target::Repository: {
                std::string unit = unitOf(t.name);
                if (!ring.units.count(unit)) {
                    findings.push_back(at + ring.unit + "/ includes " + written + ": " + ring.unit +
                                       "/ must not reach " + unit + "/");
                    break;
                }
                // Libraries that come from this ring's own files are reported where they are included.
                for (const auto& [library, where] : librariesOf(t.name))
                    if (!ring.libraries.count(library) && unitOf(where) != ring.unit)
                        findings.push_back(at + ring.unit + "/ includes " + written + ", which brings in " + library +
                                           " (" + where + ")");
                break;
            }
            }
        }
        return findings;
    }

private:
    fs::path _root;
    std::map<std::string, std::map<std::string, std::string>> _libraries;
};

void usage(FILE* to) {
    std::fprintf(to,
                 "usage: ringcheck [--help] SOURCE_DIR\n"
                 "Reads every #include of engine/, services/, Classes/, jni/ and bots/ below SOURCE_DIR and\n"
                 "fails (exit status 1) naming file and line where a ring reaches outward:\n"
                 "  engine/    may use SDL, libcurl, SQLite, pugixml, FreeType, HarfBuzz; never services/,\n"
                 "             the game or a host\n"
                 "             (engine/platform/jni/ alone may use JNI)\n"
                 "  services/  may use engine/, SQLite, RapidJSON; never the game or a host\n"
                 "  Classes/   may use engine/, services/, RapidJSON; never SDL, libcurl, SQLite, pugixml,\n"
                 "             FreeType, HarfBuzz, JNI or a host\n"
                 "  jni/       as Classes/, plus JNI and engine/platform/jni/\n"
                 "  bots/      as Classes/, plus bots/; never a host\n"
                 "Hosts are desktop/, tests/, bench/, tools/, server/ and fuzz/. Repository headers are\n"
                 "followed, so a library an included header brings in counts as well.\n");
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<fs::path> root;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            usage(stdout);
            return 0;
        }
        if (argv[i][0] == '-' || root) {
            std::fprintf(stderr, "ringcheck: unexpected argument \"%s\"\n", argv[i]);
            usage(stderr);
            return 2;
        }
        root = argv[i];
    }
    if (!root || !fs::is_directory(*root)) {
        std::fprintf(stderr, "ringcheck: %s\n", root ? "the source folder does not exist" : "no source folder given");
        usage(stderr);
        return 2;
    }
    fs::path base = fs::canonical(*root);
    Checker checker(base);

    std::vector<std::string> files;
    for (const char* folder : {"engine", "services", "Classes", "jni", "bots"}) {
        if (!fs::is_directory(base / folder)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(base / folder)) {
            if (!entry.is_regular_file()) continue;
            std::string ext = entry.path().extension().string();
            if (ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".cc") files.push_back(checker.relative(entry.path()));
        }
    }
    std::sort(files.begin(), files.end());

    int includes = 0;
    int findings = 0;
    for (const std::string& file : files) {
        const Ring* ring = ringOf(file);
        if (!ring) continue;
        for (const std::string& finding : checker.check(file, *ring, &includes)) {
            std::printf("%s\n", finding.c_str());
            ++findings;
        }
    }
    if (findings) {
        std::printf("ringcheck: %d include%s reach outward (of %d in %zu files)\n", findings, findings == 1 ? "" : "s",
                    includes, files.size());
        return 1;
    }
    std::printf("ringcheck: the rings hold (%d includes in %zu files)\n", includes, files.size());
    return 0;
}
