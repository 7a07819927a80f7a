// rcembed: compiles a resource manifest (string lists, TEXT and DATA files) into a C++ resource table.
//
// Manifest lines: "TYPE ID PATH" with TYPE one of STR#, TEXT, DATA; '#' starts a comment line; PATH is relative
// to the manifest and may use ${NAME} for a --define. A string-list file (.str) holds lines "N \"text\"" with
// C escapes (\r \n \t \\ \" \xHH); its blob is a count, then (index, length, bytes) per item, little-endian.
// TEXT and DATA blocks are stored as a 32-bit little-endian length followed by the file's bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(const std::string& what) {
    std::cerr << "rcembed: " << what << "\n";
    std::exit(1);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        Fail("cannot read " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void PutLe32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(char((v >> (8 * i)) & 0xFF));
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string CompileStringList(const std::string& path) {
    std::istringstream in(ReadFile(path));
    std::string line;
    std::map<uint32_t, std::string> items;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        size_t p = line.find_first_not_of(" \t");
        if (p == std::string::npos || line[p] == '#')
            continue;
        auto where = [&] { return path + ":" + std::to_string(lineNo); };
        size_t q = p;
        while (q < line.size() && line[q] >= '0' && line[q] <= '9')
            ++q;
        if (q == p)
            Fail(where() + ": item number expected");
        uint32_t index = uint32_t(std::stoul(line.substr(p, q - p)));
        p = line.find('"', q);
        if (p == std::string::npos)
            Fail(where() + ": quoted text expected");
        std::string text;
        size_t i = p + 1;
        bool closed = false;
        for (; i < line.size(); ++i) {
            char c = line[i];
            if (c == '"') {
                closed = true;
                break;
            }
            if (c != '\\') {
                text.push_back(c);
                continue;
            }
            if (++i >= line.size())
                Fail(where() + ": dangling escape");
            switch (line[i]) {
            case 'r': text.push_back('\r'); break;
            case 'n': text.push_back('\n'); break;
            case 't': text.push_back('\t'); break;
            case '\\': text.push_back('\\'); break;
            case '"': text.push_back('"'); break;
            case 'x': {
                int hi = i + 1 < line.size() ? HexValue(line[i + 1]) : -1;
                int lo = i + 2 < line.size() ? HexValue(line[i + 2]) : -1;
                if (hi < 0 || lo < 0)
                    Fail(where() + ": \\x needs two hexadecimal digits");
                text.push_back(char(hi * 16 + lo));
                i += 2;
                break;
            }
            default: Fail(where() + ": unknown escape");
            }
        }
        if (!closed)
            Fail(where() + ": unterminated text");
        if (!items.emplace(index, text).second)
            Fail(where() + ": item " + std::to_string(index) + " given twice");
    }
    std::string blob;
    PutLe32(blob, uint32_t(items.size()));
    for (const auto& [index, text] : items) {
        PutLe32(blob, index);
        PutLe32(blob, uint32_t(text.size()));
        blob += text;
    }
    return blob;
}

std::string Expand(const std::string& s, const std::map<std::string, std::string>& defines) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '$' && i + 1 < s.size() && s[i + 1] == '{') {
            size_t end = s.find('}', i);
            if (end == std::string::npos)
                Fail("unterminated ${ in " + s);
            std::string name = s.substr(i + 2, end - i - 2);
            auto it = defines.find(name);
            if (it == defines.end())
                Fail("undefined ${" + name + "}");
            out += it->second;
            i = end;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    std::string manifest, output, depfile, symbol = "g_resources", module = "module";
    std::map<std::string, std::string> defines;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc)
                Fail(a + " needs a value");
            return argv[++i];
        };
        if (a == "--manifest")
            manifest = next();
        else if (a == "--output")
            output = next();
        else if (a == "--depfile")
            depfile = next();
        else if (a == "--symbol")
            symbol = next();
        else if (a == "--module")
            module = next();
        else if (a == "--define") {
            std::string d = next();
            size_t eq = d.find('=');
            if (eq == std::string::npos)
                Fail("--define wants NAME=VALUE");
            defines[d.substr(0, eq)] = d.substr(eq + 1);
        } else
            Fail("unknown argument " + a);
    }
    if (manifest.empty() || output.empty())
        Fail("usage: rcembed --manifest FILE --output FILE.cpp [--depfile FILE] [--symbol NAME] [--module NAME]");

    std::string base = manifest.substr(0, manifest.find_last_of('/') + 1);
    std::istringstream in(ReadFile(manifest));
    struct Entry {
        std::string type;
        long id;
        std::string path;
    };
    std::vector<Entry> entries;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        std::istringstream ls(line);
        Entry e;
        if (!(ls >> e.type) || e.type[0] == '#')
            continue;
        if (!(ls >> e.id >> e.path))
            Fail(manifest + ":" + std::to_string(lineNo) + ": TYPE ID PATH expected");
        if (e.type.size() != 4)
            Fail(manifest + ":" + std::to_string(lineNo) + ": resource type must have four characters");
        e.path = Expand(e.path, defines);
        if (e.path.empty() || e.path[0] != '/')
            e.path = base + e.path;
        entries.push_back(e);
    }

    std::map<std::string, size_t> blobIndex; // one array per distinct (kind, path)
    std::vector<std::string> blobs;
    std::vector<size_t> entryBlob;
    for (const Entry& e : entries) {
        std::string key = (e.type == "STR#" ? "S:" : "B:") + e.path;
        auto it = blobIndex.find(key);
        if (it == blobIndex.end()) {
            std::string blob;
            if (e.type == "STR#") {
                blob = CompileStringList(e.path);
            } else {
                std::string bytes = ReadFile(e.path);
                PutLe32(blob, uint32_t(bytes.size()));
                blob += bytes;
            }
            it = blobIndex.emplace(key, blobs.size()).first;
            blobs.push_back(std::move(blob));
        }
        entryBlob.push_back(it->second);
    }

    std::ostringstream out;
    out << "// Resources of " << module << " from " << manifest << ": generated by rcembed, do not edit.\n"
        << "#include \"win/Resources.h\"\n\nnamespace {\n";
    for (size_t b = 0; b < blobs.size(); ++b) {
        out << "alignas(4) const unsigned char blob" << b << "[] = {";
        const std::string& s = blobs[b];
        for (size_t i = 0; i < s.size(); ++i) {
            if (i % 24 == 0)
                out << "\n";
            out << unsigned(uint8_t(s[i])) << ",";
        }
        out << "0};\n";
    }
    out << "const win::ResourceEntry entries[] = {\n";
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        out << "    {win::MakeResType(\"" << e.type << "\"), " << e.id << ", blob" << entryBlob[i] << ", "
            << blobs[entryBlob[i]].size() << "u},\n";
    }
    if (entries.empty())
        out << "    {0, 0, nullptr, 0},\n";
    out << "};\n} // namespace\n\nextern const win::ResourceTable " << symbol << ";\n"
        << "const win::ResourceTable " << symbol << " = {\"" << module << "\", entries, " << entries.size()
        << "};\n";

    std::ofstream o(output, std::ios::binary);
    if (!(o << out.str()))
        Fail("cannot write " + output);
    if (!depfile.empty()) {
        std::ofstream d(depfile);
        d << output << ":";
        for (const Entry& e : entries)
            d << " \\\n  " << e.path;
        d << "\n";
    }
    return 0;
}
