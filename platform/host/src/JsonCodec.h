// Private to the host: the pieces shared by the project and library-part file codecs — checked reading
// with a place for every error, base64, UTF-16 texts, record fields by table, library-part parameters.
#pragma once

#include "host/Project.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace host::codec {

using nlohmann::ordered_json;
using Json = ordered_json;

struct FieldDesc;

// A malformed value: where it is ("elements[3]") and what is wrong with which field.
struct FormatError {
    std::string place;
    std::string message;
};

[[noreturn]] void Fail(const std::string& place, const std::string& message);

// Checked access. `place` names the object; the field name is added to the message.
const Json& Need(const Json& obj, const char* key, const std::string& place);
double NumberField(const Json& obj, const char* key, const std::string& place, double fallback);
int64_t IntField(const Json& obj, const char* key, const std::string& place, int64_t fallback, int64_t lo,
                 int64_t hi);
std::string TextField(const Json& obj, const char* key, const std::string& place, const std::string& fallback);
bool BoolField(const Json& obj, const char* key, const std::string& place, bool fallback);
void RequireObject(const Json& value, const std::string& place);
void RequireArray(const Json& value, const std::string& place, const char* key);
// Rejects keys outside the allowed list (typos must not pass silently).
void OnlyKeys(const Json& obj, const std::string& place, const std::vector<std::string>& allowed);
void OnlyKeys(const Json& obj, const std::string& place, std::initializer_list<std::string_view> allowed);
// The keys allowed are those of the list and the names of the record's fields.
void OnlyKeys(const Json& obj, const std::string& place, std::initializer_list<std::string_view> allowed,
              const std::vector<FieldDesc>& fields);

std::string Base64Encode(std::string_view bytes);
// The same text appended to `out`.
void Base64Append(std::string_view bytes, std::string& out);
bool Base64Decode(const std::string& text, std::string& bytes);
std::string BytesField(const Json& obj, const char* key, const std::string& place);

std::string Utf16ToUtf8(const char16_t* text, size_t maxUnits);
std::u16string Utf8ToUtf16(const std::string& text);

hostkit::HostGuid GuidField(const Json& obj, const char* key, const std::string& place);
std::string CodeToText(hostkit::HostCode code);
hostkit::HostCode CodeFromText(const std::string& text, const std::string& place, const char* key);

// One field of a fixed record: its JSON name, offset, kind and element count.
enum class FieldKind { F64, I32, I16, U8, Text, Guid };
struct FieldDesc {
    const char* name;
    size_t offset;
    FieldKind kind;
    size_t count; // elements (arrays); bytes for Text
};

template <typename T>
constexpr FieldDesc MakeField(const char* name, size_t offset) {
    using E = std::remove_all_extents_t<T>;
    constexpr size_t n = std::is_array_v<T> ? sizeof(T) / sizeof(E) : 1;
    if constexpr (std::is_same_v<E, char>)
        return FieldDesc{name, offset, FieldKind::Text, n};
    else if constexpr (std::is_same_v<E, double>)
        return FieldDesc{name, offset, FieldKind::F64, n};
    else if constexpr (std::is_same_v<E, hostkit::HostColor>)
        return FieldDesc{name, offset, FieldKind::F64, 3 * n};
    else if constexpr (std::is_same_v<E, int32_t> || std::is_same_v<E, uint32_t>)
        return FieldDesc{name, offset, FieldKind::I32, n};
    else if constexpr (std::is_same_v<E, int16_t> || std::is_same_v<E, uint16_t>)
        return FieldDesc{name, offset, FieldKind::I16, n};
    else if constexpr (std::is_same_v<E, uint8_t>)
        return FieldDesc{name, offset, FieldKind::U8, n};
    else if constexpr (std::is_same_v<E, hostkit::HostGuid>)
        return FieldDesc{name, offset, FieldKind::Guid, n};
    else
        static_assert(sizeof(T) == 0, "no field kind for this type");
}

size_t FieldBytes(const FieldDesc& f);

// Writes JSON text in the layout of Pretty straight from the values, without a document in between: the
// same bytes Pretty writes for the document the same calls would have built. Objects are opened, given their
// members one Key at a time and closed; a list of documents (objects, lists) takes one a line, a line list
// plain values on one line. An empty object or list is "{}" or "[]". `depth` is the nesting the first value
// is written at (as Pretty writes a member of an object that deep).
class PrettyText {
public:
    PrettyText(std::string& out, int depth);
    ~PrettyText();
    PrettyText(const PrettyText&) = delete;
    PrettyText& operator=(const PrettyText&) = delete;

    void BeginObject();
    void EndObject();
    void Key(std::string_view key);
    void BeginList();
    void EndList();
    void BeginLine();
    void EndLine();

    // A number that is not finite has no JSON form: it throws std::runtime_error naming the last key.
    void Number(double v);
    void Integer(int64_t v);
    void Unsigned(uint64_t v);
    void Text(std::string_view v);
    // A text that needs no escaping (printable ASCII without quote or backslash, as base64 is), unchecked.
    void PlainText(std::string_view v);
    void Bool(bool v);
    // Whether a text is printable ASCII without quote or backslash (written as it stands).
    static bool Plain(std::string_view v);
    // Any arithmetic value, written as the document would hold it (floating point as a number, else an integer).
    template <typename T>
    void Value(T v) {
        if constexpr (std::is_same_v<T, bool>)
            Bool(v);
        else if constexpr (std::is_floating_point_v<T>)
            Number(double(v));
        else if constexpr (std::is_unsigned_v<T>)
            Unsigned(uint64_t(v));
        else
            Integer(int64_t(v));
    }

private:
    struct Level {
        char kind; // 'o' object, 'l' list of documents, 'p' line of plain values
        size_t count;
    };
    void BeforeValue();
    void WriteText(std::string_view v);
    void Indent(size_t depth) { out_.append(depth * 2, ' '); }

    std::string& out_;
    int depth_;
    std::vector<Level> levels_;
    char lastKey_[64]; // the last key (its first 64 bytes), for the message of a number that is not finite
    size_t lastKeySize_ = 0;
    struct Escaper;
    std::unique_ptr<Escaper> escaper_; // for texts that need escaping, made when first needed
};

// Writes the fields whose bytes differ from the reference record into obj; when a byte outside every field
// is not zero (and differs from the reference), the whole record goes into "raw" so nothing is lost.
void WriteFields(Json& obj, const std::vector<FieldDesc>& fields, const void* record, const void* reference,
                 size_t size, size_t skipPrefix);
// The same members written as members of the object open in `out`.
void WriteFields(PrettyText& out, const std::vector<FieldDesc>& fields, const void* record, const void* reference,
                 size_t size, size_t skipPrefix);
// Reads the fields present in obj into the record (and "raw" first when present); the keys it took are
// appended to `taken`.
void ReadFields(const Json& obj, const std::vector<FieldDesc>& fields, void* record, size_t size, size_t skipPrefix,
                const std::string& place, std::vector<std::string>& taken);
// The same without the list of keys taken.
void ReadFields(const Json& obj, const std::vector<FieldDesc>& fields, void* record, size_t size, size_t skipPrefix,
                const std::string& place);

// Library-part parameters.
Json ParamToJson(const StoredParam& param);
// The document ParamToJson makes, written as the next value of `out`.
void WriteParam(PrettyText& out, const StoredParam& param);
// A GUID as its 36-character text (hexadecimal digits and dashes: plain, written as it stands).
void WriteGuid(PrettyText& out, const hostkit::HostGuid& guid);
StoredParam ParamFromJson(const Json& value, const std::string& place);

// A binary value that stands for `size` bytes at `data` without holding them (a module's data block, which may be
// the model tree of a large project): the pretty writers below write the base64 text of those bytes, the text a
// binary value holding them gives. The bytes must stay where they are until the document is written; any other
// use of the value sees only the reference.
Json BorrowedBytes(const void* data, size_t size);

// JSON text indented by two spaces, with lists of plain values (points, colours) kept on one line. `room`: the
// bytes the text is expected to take, held from the start so that a long text is not copied as it grows.
std::string Pretty(const Json& value, size_t room = 0);
// Writes the object `value` as Pretty does, except that the value of its member `streamed` is not taken from
// `value` but is the array of the documents that `next` gives one at a time (false when none is left), so that
// no more than one of them needs to exist at once. The text is the same as Pretty's of the object with that
// array in place. `flush` receives the text in pieces (of about a megabyte, the last one shorter).
void PrettyStreamed(const Json& value, const std::string& streamed, const std::function<bool(Json&)>& next,
                    const std::function<void(const std::string&)>& flush);

// As PrettyStreamed, with `next` writing the next document into the list (as its next value) when there is one.
// With `kept`, an empty binary value with a subtype stands for the bytes at that place of `kept` (a document that
// refers to large blocks instead of holding copies of them).
void PrettyStreamedText(const Json& value, const std::string& streamed, const std::function<bool(PrettyText&)>& next,
                        const std::function<void(const std::string&)>& flush,
                        const std::vector<std::string_view>* kept = nullptr);

// Line and column of a byte offset of a text (1-based), for parse errors.
std::string LineColumn(const std::string& text, size_t offset);

// Deepest nesting of objects and lists a host file may have.
inline constexpr size_t kMaxJsonDepth = 256;

// Parses a whole JSON text. Nothing it meets throws past it: text that is no JSON, a number that does not
// fit a double or nesting deeper than kMaxJsonDepth answers false with "FILE: line L, column C: ..." naming
// the field the value belongs to when there is one.
bool ParseJson(const std::string& text, const std::string& fileName, Json& out, std::string& error);

// The receiver of a streamed list's items (ParseJsonStreamed). Neither call may throw: a receiver keeps its own
// failures.
class StreamedItems {
public:
    virtual ~StreamedItems() = default;
    // The list begins; a later member of the same name begins it again (the last one counts, as in a document).
    virtual void Begin() = 0;
    // The next item, as a document of its own, with its index in the list; the receiver may take its value.
    virtual void Item(Json& value, size_t index) = 0;
};

// As ParseJson, except that the items of the list that is the member `streamedKey` of the top-level object are
// not kept in `out` (the list is there, empty) but handed to `items` one at a time as soon as each is read, so
// that no document of the whole list is ever built.
bool ParseJsonStreamed(const std::string& text, const std::string& fileName, const char* streamedKey,
                       StreamedItems& items, Json& out, std::string& error);

} // namespace host::codec
